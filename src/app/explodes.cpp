/*
 * Plays the explosions queued in boom one after another, a step per call. do_explodes() takes the
 * first pending entry, scrolls the view to it, then advances its frame until it ends. Its progress
 * is kept in file-level variables between calls, so a caller repeats the call until it gets 1.
 */
#include "app/logic.h"

#include "core/fire.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/units.h"
#include "platform/random.h"
#include "present/draw.h"
#include "present/particle.h"
#include "present/scrolling.h"
#include "present/sound.h"

namespace {

void smoke(int x, int y, int count) {
    for (int i = 0; i < count; ++i) create_particle(x + qv_look_rand() % 32 - 16, y + qv_look_rand() % 32 - 16, PARTICLE_DUST);
}

int first_pending() {
    for (size_t i = 0; i < boom.size(); ++i)
        if (boom[i].exists == 1) return int(i);
    return -1;
}

bool on_grid(const _unitexplosion& e) { return e.tx >= 0 && e.ty >= 0 && e.tx < MAP_MAX_L && e.ty < MAP_MAX_H; }

// The progress of the explosion being played.
bool first = true, scrolling = false;
int n = 0, x = 0, y = 0;
// The boom_round under which n was picked; once the two differ, n may index another queue's entry.
unsigned round = 0;

}  // namespace

void reset_explodes() { first = true; }

int do_explodes() {
    // The queue may have been emptied, and filled again, since the last call.
    if (!first && (round != boom_round || n < 0 || size_t(n) >= boom.size() || boom[size_t(n)].exists != 1))
        first = true;
    if (first) {
        n = first_pending();
        if (n < 0) return 1;
        round = boom_round;
        scrolling = true;
        first = false;
    }
    _unitexplosion& e = boom[size_t(n)];
    const int cx = e.tx * MAP_TILE_SIZE + 16, cy = e.ty * MAP_TILE_SIZE + 16;
    if (scrolling) {
        // While the view is still moving the call ends here, so the set-up below runs once, when
        // the scroll has finished.
        if (scroll_to_location(e.tx, e.ty) == 0) return 0;
        scrolling = false;
        if (e.notaunit_oilderrick) {
            x = cx;
            y = cy;
            smoke(x, y, 15);
        } else {
            x = (e.tx - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x;
            y = (e.ty - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y;
            play_sound(17);
            // Only the dead leave: a unit standing there now keeps its tile.
            if (on_grid(e)) {
                _tile& t = worldmap.tile[e.tx][e.ty];
                const _unit* u = unit_of_reference(t.unit);
                if (!u || u->exists != 1) t.set_unit(-1, -1);
            }
        }
    }
    // Counted from frame 0, a unit's explosion ends on the 20th call (20 * 1.5 = 30) and a
    // derrick's smoke on the 21st (31.5).
    e.frame += 1.5f;
    if (e.notaunit_oilderrick) {
        smoke(x, y, 2);
        if (int(e.frame) < 31) return 0;
    } else if (int(e.frame) < 30) {
        create_particle(cx, cy, PARTICLE_SPARK);
        explode1.draw(int(e.frame), x, y, 1.0f);
        return 0;
    }
    // The entry stays in boom with exists cleared, so the next search passes over it.
    e.exists = 0;
    first = true;
    return 1;
}
