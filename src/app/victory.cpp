#include "app/victory.h"

#include "present/draw.h"
#include "platform/color.h"

int show_winner() {
    buffer_clear_to_color(makecol(0, 0, 0));
    return 4;
}
