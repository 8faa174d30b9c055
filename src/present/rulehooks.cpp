/*
 * Fills the rulehooks table with functions that pass each event on to particles, music, minimap or
 * scrolling, so the rules can cause effects without calling the presentation directly.
 */
#include "present/rulehooks.h"

#include "core/hooks.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "present/minimap.h"
#include "present/particle.h"
#include "present/scrolling.h"
#include "present/sound.h"

void install_present_hooks() {
    rulehooks.particle = [](int x, int y, int kind) { create_particle(x, y, kind); };
    rulehooks.banner = [](int y, int color, const std::string& text) {
        // Kind 6 is PARTICLE_SCREEN_TEXT, so the position is in screen pixels and ignores
        // scrolling.
        create_particle(320 - normal.Width(text) / 2, y, 6, color, text);
    };
    rulehooks.clear_particles = [] { clear_particles(); };
    rulehooks.army_music = [](int army) {
        stop_music();
        play_song(ingame_music[army]);
    };
    rulehooks.minimap_changed = [] { minimap.create(false); };
    rulehooks.turn_view = [](bool draw_map) {
        if (draw_map) worldmap.draw_tiles(true);
        // Jumping to the current position leaves the tile unchanged but clears any partial-tile
        // offset.
        check_scrolling(worldmap.scroll_x, worldmap.scroll_y);
    };
}
