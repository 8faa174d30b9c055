#include "menus/mainmenu.h"

#include "core/ostrel.h"
#include "platform/color.h"
#include "present/draw.h"

// The title menu arrives with its own work; until then an empty frame.
int menu() {
    buffer_clear_to_color(makecol(0, 0, 0));
    return SCREEN_MENU;
}
