#include "menus/mapedit.h"

#include "core/ostrel.h"
#include "platform/color.h"
#include "present/draw.h"

// The editor arrives with its own work; until then an empty frame.
int mapedit() {
    buffer_clear_to_color(makecol(0, 0, 0));
    return SCREEN_MAPEDIT;
}
