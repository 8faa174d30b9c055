#include "app/logic.h"

#include "core/ostrel.h"
#include "platform/color.h"
#include "present/draw.h"

// The running game arrives with its own work; until then the screen keeps
// the loop alive with an empty frame.
int logic() {
    buffer_clear_to_color(makecol(0, 0, 0));
    return SCREEN_GAME;
}
