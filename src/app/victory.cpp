#include "app/victory.h"

#include "core/ostrel.h"
#include "platform/color.h"
#include "present/draw.h"

int show_winner() {
    buffer_clear_to_color(makecol(0, 0, 0));
    return SCREEN_WINNER;
}
