#include "present/core_hooks.h"

#include "core/hooks.h"
#include "core/map.h"
#include "core/units.h"
#include "present/particle.h"
#include "present/sound.h"

void install_core_hooks() {
    core_hooks.sound = play_sound;
    core_hooks.particle = [](int x, int y, int kind) { create_particle(x, y, kind); };
    core_hooks.redraw_tile = [](int tx, int ty) {
        worldmap.draw_tiles(tx - worldmap.scroll_x, ty - worldmap.scroll_y, 1, 1, true);
    };
    core_hooks.redraw_unit = [](_unit& u) { u.draw(); };
}
