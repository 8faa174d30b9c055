/*
 * Connects the core's hook table to the presentation, so core code can trigger sounds, particles,
 * redraws and music through core_hooks alone. The lambdas adapt the arguments where a hook and its
 * target differ.
 */
#include "present/core_hooks.h"

#include "core/hooks.h"
#include "core/map.h"
#include "core/units.h"
#include "present/draw.h"
#include "present/minimap.h"
#include "present/particle.h"
#include "present/scrolling.h"
#include "present/sound.h"

void install_core_hooks() {
    core_hooks.sound = play_sound;
    core_hooks.particle = [](int x, int y, int kind) { create_particle(x, y, kind); };
    core_hooks.redraw_tile = [](int tx, int ty) {
        // The hook receives map tiles, while drawing counts from the scrolled view: tile 12 with a
        // scroll of 5 is redrawn at 7.
        worldmap.draw_tiles(tx - worldmap.scroll_x, ty - worldmap.scroll_y, 1, 1, true);
    };
    core_hooks.redraw_unit = [](_unit& u) { u.draw(); };
    core_hooks.particle_text = [](int x, int y, int kind, int color, const std::string& text) {
        create_particle(x, y, kind, color, text);
    };
    core_hooks.banner = [](int y, int color, const std::string& text) {
        // Centres the text on x 320: a width of 100 starts at 270.
        create_particle(320 - normal.Width(text) / 2, y, 6, color, text);
    };
    core_hooks.clear_particles = [] { clear_particles(); };
    core_hooks.army_music = [](int army) {
        stop_music();
        // army indexes the table unchecked, so it must be a valid entry.
        play_song(ingame_music[army]);
    };
    core_hooks.minimap_changed = [] { minimap.create(false); };
    core_hooks.turn_view = [](bool draw_map) {
        if (draw_map) worldmap.draw_tiles(true);
        check_scrolling(worldmap.scroll_x, worldmap.scroll_y);
    };
}
