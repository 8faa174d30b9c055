// The Mechanic's takeover, unloading and teleporting: the states a selected
// unit's side-panel commands open.
#include <cstdlib>
#include <vector>

#include "app/logic.h"
#include "app/unit_orders.h"
#include "core/capture.h"
#include "core/fire.h"
#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/transport.h"
#include "core/units.h"
#include "core/unloadables.h"
#include "net/networking.h"
#include "net/netcodec.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/route_draw.h"
#include "present/scrolling.h"
#include "present/sound.h"

namespace {

// Both this and host() are false in a game without a network. The handlers therefore carry a
// command out themselves unless client() holds, and broadcast it only if host() does.
bool client() { return global.netgame && !net.server; }
bool host() { return global.netgame && net.server; }

// The bounds test guards the lookup, as the drawing loop and the pointer may both name tiles off
// the map.
bool teleport_tile(int x, int y) { return worldmap.in_bounds(x, y) && worldmap.tile[x][y].same_type(6, 0); }

void mark(int x, int y, float alpha, bool filled) {
    const int sx = tile_screen_x(x), sy = tile_screen_y(y);
    if (filled)
        buffer_rectfill(sx, sy, sx + MAP_TILE_SIZE, sy + MAP_TILE_SIZE, makecol(255, 255, 255), alpha);
    else
        buffer_rect(sx, sy, sx + MAP_TILE_SIZE, sy + MAP_TILE_SIZE, makecol(255, 255, 255), alpha);
}

// The four neighbours in the order right, left, below, above. mechanic_choice::good uses the same
// index.
const int nbx[4] = {1, -1, 0, 0}, nby[4] = {0, 0, 1, -1};

// What the handlers keep while their choice lasts; begun anew each time
// their state is entered (forget_command_choices).
struct mechanic_choice {
    bool first = true;
    bool good[4] = {false, false, false, false};
};
struct unload_choice {
    bool first = true;
    std::vector<_loc> locations;
};
// selecting holds until a tile is picked, with destx and desty at -1 until then. The opacity a of
// the marks changes by inc each tick.
struct teleport_choice {
    bool first = true, selecting = true;
    int destx = -1, desty = -1;
    float a = 0.5f, inc = 0.02f;
};
mechanic_choice mech;
unload_choice drop;
teleport_choice tel;

}  // namespace

void forget_command_choices() {
    mech = mechanic_choice();
    drop = unload_choice();
    tel = teleport_choice();
}

// The Mechanic's targets are worked out once on entry and stay marked until the choice ends. A
// left click on a marked neighbour gives the order, a click elsewhere is ignored, and a right
// click ends the state.
void mechanic_capping() {
    bool& first = mech.first;
    bool* good = mech.good;
    _unit* c = game->unitselected;
    if (!c || c->exists != 1) {
        first = true;
        game->state = NOTHING_HAPPENING;
        return;
    }
    if (first) {
        for (int k = 0; k < 4; ++k) good[k] = mechanic_target(game->pturn, c->tilex + nbx[k], c->tiley + nby[k]);
        first = false;
    }
    for (int k = 0; k < 4; ++k)
        if (good[k]) mark(c->tilex + nbx[k], c->tiley + nby[k], 0.66f, true);

    if (mouse_clicked()) {
        const int x = pointer_tile_x(), y = pointer_tile_y();
        for (int k = 0; k < 4; ++k) {
            if (!good[k] || x != c->tilex + nbx[k] || y != c->tiley + nby[k]) continue;
            CvBytes m;
            if (client()) {
                // A client leaves the player as -1 and sends just the unit's slot and the tile;
                // the host's own message names the player whose turn it is.
                pack_slot_command(m, NET_CLIENT_MECHCAP, -1, c->number, x, y);
                game->state = NET_WAITING_FOR_RESPONSE;
                net_send_to_host(m);
            } else {
                pack_slot_command(m, NET_MECHANIC_CAPTURE, game->pturn, c->number, x, y);
                // The capture is tried before anything is sent, so the clients hear only of one
                // that took place. A refused one leaves the state and its marks as they were. The
                // message is packed beforehand, from the Mechanic as it was before the capture.
                if (!mechanic_capture(c, x, y)) break;  // the target is no longer one
                game->state = NOTHING_HAPPENING;
                if (host()) net_broadcast(m);
            }
            game->unitselected = nullptr;
            first = true;
            break;
        }
    }
    if (mouse_rclicked()) {
        first = true;
        game->state = NOTHING_HAPPENING;
    }
    check_scrolling();
}

// Lets the player put down the unit in game->unload_slot, 0 or 1, of the selected carrier. The
// list of tiles is found once and serves for drawing; a click is judged afresh by
// unit_unloadable_here, so a tile that has since become unfit is refused even while it is marked.
void unit_unloading() {
    bool& first = drop.first;
    std::vector<_loc>& locations = drop.locations;
    _unit* c = game->unitselected;
    const int k = game->unload_slot;
    if (!c || c->exists != 1 || k < 0 || k > 1) {
        first = true;
        game->unload_slot = -1;
        game->state = NOTHING_HAPPENING;
        return;
    }
    // Read before unload_unit can change the slot.
    const int type = c->load[k].type;
    if (first) {
        first = false;
        locations = find_unload_locations(c, type);
    }
    show_unload_locations(locations);

    if (mouse_clicked()) {
        const int x = pointer_tile_x(), y = pointer_tile_y();
        if (c->load[k].loaded == 1 && unit_unloadable_here(c->tilex, c->tiley, x, y, type, c->owner)) {
            CvBytes m;
            pack_unload(m, client() ? NET_CLIENT_UNLOAD : NET_UNLOAD, c->tilex, c->tiley, k, x, y);
            if (client()) {
                net_send_to_host(m);
                game->state = NET_WAITING_FOR_RESPONSE;
            } else {
                c->unload_unit(k, x, y);
                if (host()) net_broadcast(m);
                // When something is about to explode the carrier is deselected. Otherwise it is
                // selected again, ready for its next command.
                if (check_explodes()) {
                    game->unitselected = nullptr;
                    game->state = NOTHING_HAPPENING;
                } else {
                    game->state = UNIT_SELECTED;
                }
            }
            first = true;
        }
    }
    if (mouse_rclicked()) {
        first = true;
        game->unload_slot = -1;
        game->state = NOTHING_HAPPENING;
    }
    check_scrolling();
}

// Runs in two stages: while selecting, each tick draws the possible tiles and waits for a click;
// the tick after the choice checks it and gives the order. v is looked up anew each tick, so a
// unit that is gone ends the state.
void unit_teleporting() {
    bool &first = tel.first, &selecting = tel.selecting;
    int &destx = tel.destx, &desty = tel.desty;
    float &a = tel.a, &inc = tel.inc;
    _unit* v = game->unitselected;
    if (!v || v->exists != 1) {
        first = true;
        game->state = NOTHING_HAPPENING;
        return;
    }
    if (first) {
        selecting = true;
        destx = desty = -1;
        a = 0.5f;
        inc = 0.02f;
        first = false;
    }
    if (selecting) {
        const _map& w = worldmap;
        // One tile beyond the view is included at the left and top, clamped to the map.
        for (int y = std::max(w.scroll_y - 1, 0); y < w.scroll_y + 19 && y < w.h; ++y)
            for (int x = std::max(w.scroll_x - 1, 0); x < w.scroll_x + 21 && x < w.l; ++x)
                if (teleport_tile(x, y)) mark(x, y, a, false);
        // The marks and the title share this opacity. It starts at 0.5, rises to 1.0, then swings
        // between there and 0.25.
        a += inc;
        if (a >= 1.0f) {
            a = 1.0f;
            inc = -0.02f;
        } else if (a <= 0.25f) {
            inc = 0.02f;
        }
        buffer_textout_centre_ex(big, "Select Destination", 320, 0, makecol(255, 255, 255), a);
        if (mouse_clicked()) {
            const int x = w.scroll_x + (input::mouse_x() - w.offset_x) / MAP_TILE_SIZE;
            const int y = w.scroll_y + (input::mouse_y() - w.offset_y) / MAP_TILE_SIZE;
            if (teleport_tile(x, y) && !(x == v->tilex && y == v->tiley)) {
                destx = x;
                desty = y;
                selecting = false;
            }
        } else if (mouse_rclicked()) {
            first = true;
            // Cancelling here goes back to the selected unit, unlike the other two commands, which
            // end in NOTHING_HAPPENING.
            game->state = UNIT_SELECTED;
        }
        check_scrolling();
        return;
    }
    // The rule every machine applies decides; a choice it refuses is no order.
    if (!unit_can_teleport(v, destx, desty)) {
        first = true;
        game->state = UNIT_SELECTED;
        return;
    }
    CvBytes m;
    if (client()) {
        pack_slot_command(m, NET_CLIENT_TELEPORT, -1, v->number, destx, desty);
        net_send_to_host(m);
        game->state = NET_WAITING_FOR_RESPONSE;
    } else {
        pack_slot_command(m, NET_TELEPORT, game->pturn, v->number, destx, desty);
        start_teleport_animation(v, destx, desty);
        if (host()) net_broadcast(m);
    }
    // On the host the animation keeps its own pointer to the unit, so the selection can go at
    // once.
    game->unitselected = nullptr;
    first = true;
}

// The first step runs right here and the state is set after it. Should that step find nothing to
// animate, it has cleared its unit, and the next tick ends the state.
void start_teleport_animation(_unit* u, int tx, int ty) {
    teleport_animation(u, tx, ty);
    game->state = TELEPORT_ANIMATION;
}

namespace {

// Particles are placed in map pixels, tile times MAP_TILE_SIZE, not in screen positions.
void teleport_flash(int tx, int ty) {
    create_particle(tx * MAP_TILE_SIZE + 16, ty * MAP_TILE_SIZE + 16, 7);
    create_particle(tx * MAP_TILE_SIZE, ty * MAP_TILE_SIZE, 8);
    play_sound(20);
}

}  // namespace

// A unit passed in starts the animation from time 0; later ticks must pass null to go on, or it
// would begin again each time. The clock moves at the end of a tick, so a step that returns early
// is repeated: steps 0 and 25 hold until the scrolling has arrived. The unit vanishes at 9,
// changes place at 26, is back at 34 without being ready, and the state ends at 51.
void teleport_animation(_unit* initunit, int tx, int ty) {
    static int time = 0, destx = -1, desty = -1;
    static _unit* u = nullptr;
    if (initunit) {
        u = initunit;
        destx = tx;
        desty = ty;
        time = 0;
    }
    // Nothing to animate, or nowhere to go: the state ends.
    if (!u || !worldmap.in_bounds(destx, desty) || !worldmap.in_bounds(u->tilex, u->tiley)) {
        u = nullptr;
        game->state = NOTHING_HAPPENING;
        return;
    }
    switch (time) {
    case 0:
        if (scroll_to_location(u->tilex, u->tiley) != 1) return;
        break;
    case 1: teleport_flash(u->tilex, u->tiley); break;
    // From here to step 34 the unit doesn't exist for the rest of the game, which is why the check
    // above looks at its tile and not at exists.
    case 9: u->exists = 0; break;
    case 25:
        if (scroll_to_location(destx, desty) != 1) return;
        break;
    case 26: {
        // Whoever stands on the destination is killed. The loss counts for its owner in each case,
        // the kill only when it belonged to another player.
        _unit* w = unit_of_reference(any_unit_here(destx, desty));
        if (w && w != u && w->exists == 1) {
            if (w->owner != u->owner) ++player[u->owner].stats.killed;
            ++player[w->owner].stats.lost;
            w->kill();
        }
        // Returning without moving the clock repeats this step until nothing is left to explode;
        // only then does the unit take the tile. The exists test above keeps a unit already gone
        // from being counted again.
        if (check_explodes()) {
            do_explodes();
            return;
        }
        u->set_tiles(destx, desty);
        teleport_flash(destx, desty);
        break;
    }
    case 34:
        u->exists = 1;
        u->ready = 0;
        break;
    default:
        if (time > 50) {
            game->state = NOTHING_HAPPENING;
            u = nullptr;
            return;
        }
    }
    ++time;
}
