// Selecting, moving and ordering units with the mouse.
#include "app/unit_orders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/logic.h"
#include "app/logic_handlers.h"
#include "core/attackables.h"
#include "core/battle.h"
#include "core/capture.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/units.h"
#include "core/unloadables.h"
#include "net/networking.h"
#include "net/netcodec.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/draw_stats.h"
#include "present/mouse.h"
#include "present/ranges.h"
#include "present/route_draw.h"
#include "present/scrolling.h"
#include "present/sound.h"

namespace {

// Integer division truncates toward zero, so a pointer one pixel left of offset gives (-1) /
// MAP_TILE_SIZE = 0, the first column of the view. The decrement turns that into scroll - 1, the
// tile before it. With scroll at 0 the result is -1, so a caller must check the bounds before it
// indexes the map.
int pointer_tile(int m, int offset, int scroll) {
    int t = scroll + (m - offset) / MAP_TILE_SIZE;
    if (m < offset) --t;
    return t;
}

bool valid_type(int t) { return t >= 0 && t < NUM_UNITS; }

// Null for a type outside the table. Unit types are looked up through this rather than by indexing
// unitstats, so callers test the result first.
const unitprops* type_of(const _unit* u) { return valid_type(u->type) ? &unitstats[u->type] : nullptr; }

// The unit a tile names, if it names one that exists.
_unit* unit_at(int x, int y) {
    _unit* u = unit_of_reference(any_unit_here(x, y));
    return u && u->exists == 1 ? u : nullptr;
}

// The bounds test has to come first, as the pointer's tile can be negative or past the map's edge.
bool own_producer(int x, int y, int plyr) {
    if (!worldmap.in_bounds(x, y)) return false;
    const _tile& t = worldmap.tile[x][y];
    return t.is_unit_producing() && t.owned_by(plyr);
}

// The range test guards the index into player. Controller 0 is the one that may give orders by
// mouse; nothing_happening hands 1 to the AI state and shows a wait icon for 2 and 3.
bool human_here(int plyr) { return plyr >= 0 && plyr <= 3 && player[plyr].controller == 0; }

// Both go together: unit_selected and unit_moving work on game->unitselected and fall back to
// NOTHING_HAPPENING when it is null.
void deselect() {
    game->unitselected = nullptr;
    game->state = NOTHING_HAPPENING;
}

// The tile a route from u's tile ends on.
_loc route_end(const _unit* u, const std::vector<int>& steps) {
    _loc at{u->tilex, u->tiley};
    for (int d : steps) step_direction(d, at.x, at.y);
    return at;
}

// A client changes nothing on the map itself: it sends the route to the host and waits. The host,
// or a game without a network, starts the move here. The message names the unit by the tile it
// stands on, so it is packed before start_move sets the unit going.
void order_move(_unit* u) {
    if (global.netgame && !net.server) {
        CvBytes m;
        pack_moveunit(m, NET_CLIENT_MOVEUNIT, u->tilex, u->tiley, movelist);
        net_send_to_host(m);
        game->unitselected = nullptr;
        game->state = NET_WAITING_FOR_RESPONSE;
        return;
    }
    CvBytes m;
    if (global.netgame) pack_moveunit(m, NET_MOVEUNIT, u->tilex, u->tiley, movelist);
    start_move(u, movelist);
    if (global.netgame) net_broadcast(m);
}

// Like order_move, a client merely asks. Otherwise the two units are handed to the IN_BATTLE state
// through game->attacker and game->defender, so the caller may clear the selection right after.
void order_attack(_unit* u, _unit* d) {
    if (global.netgame && !net.server) {
        CvBytes m;
        pack_attack(m, u->tilex, u->tiley, d->tilex, d->tiley);
        net_send_to_host(m);
        game->state = NET_WAITING_FOR_RESPONSE;
        return;
    }
    game->state = IN_BATTLE;
    game->attacker = u;
    game->defender = d;
}

// The black text, one pixel up and left, outlines the white one. Near the lower edge both are
// lifted by 30: with my = 580 the white text starts at y = 565 instead of 595.
void draw_merge_hint(int mx, int my) {
    const int dy = my > 579 ? -30 : 0;
    buffer_textout_ex(med, "MERGE", mx + 14, my + 14 + dy, makecol(0, 0, 0), 1.0f);
    buffer_textout_ex(med, "MERGE", mx + 15, my + 15 + dy, makecol(255, 255, 255), 1.0f);
}

// The damage is cut to a whole number and shown in tenths: 37.8 becomes 37 and reads "3.70".
void draw_damage_preview(_unit* u, _unit* d, int mx, int my) {
    char text[32];
    std::snprintf(text, sizeof text, "%#.2f", double(int(total_damage(u, d))) / 10.0);
    const int px = mx - worldmap.offset_x + 14, py = my - worldmap.offset_y + 14;
    const int w = normal.Width(text);
    buffer_rectfill(px - 1, py, px + w, py + 10, makecol(0, 0, 0), 0.5f);
    buffer_textout_ex(normal, text, px, py, makecol(255, 255, 255), 1.0f);
    buffer_rect(px - 1, py, px + w, py + 10, makecol(64, 64, 64), 1.0f);
}

// Whether a left click on (x, y), holding t (or nothing), orders u's move.
bool move_click_accepted(const _unit* u, int x, int y, const _unit* t) {
    if (x == u->tilex && y == u->tiley) return false;
    if (!t) return worldmap.in_bounds(x, y) && worldmap.tile[x][y].step <= u->move;
    return t->owner == game->pturn &&
           (movelist.empty() || t->can_load_unit(u) || (t->type == u->type && can_merge(u, t)));
}

// The unit whose range the held right button is showing. It lets nothing_happening build the path
// map once per unit instead of each tick, and is cleared on release.
_unit* mechanicmoves = nullptr;

}  // namespace

int pointer_tile_x() { return pointer_tile(input::mouse_x(), worldmap.offset_x, worldmap.scroll_x); }
int pointer_tile_y() { return pointer_tile(input::mouse_y(), worldmap.offset_y, worldmap.scroll_y); }
bool in_map_view(int x, int y) { return x < worldmap.scroll_x + XTILES && y < worldmap.scroll_y + YTILES; }

void play_moving_sound(int utype) {
    if (valid_type(utype)) play_sound(unitstats[utype].movesound);
}

// unit_moving takes its unit from game->unitselected, so it is set here even when the move was not
// made by mouse. Clearing canmove means that a unit still selected after its move can attack but
// not move again.
void start_move(_unit* u, const std::vector<int>& steps) {
    game->unitselected = u;
    u->canmove = false;
    play_moving_sound(u->type);
    u->set_moves(steps);
    game->state = UNIT_MOVING;
}

// The whole route is walked so that a bad direction or a step off the map fails before any tile is
// looked up there. An empty route ends on u's own tile and is accepted. Step costs are not judged
// here; for a click, move_click_accepted does that.
bool move_end_acceptable(const _unit* u, const std::vector<int>& steps) {
    _loc at{u->tilex, u->tiley};
    for (int d : steps) {
        if (d < 1 || d > 4) return false;
        step_direction(d, at.x, at.y);
        if (!worldmap.in_bounds(at.x, at.y)) return false;
    }
    const _unit* t = unit_at(at.x, at.y);
    return !t || t == u || (t->owner == u->owner && (t->can_load_unit(u) || can_merge(u, t)));
}

// One idle tick. Scrolling comes first, so that the pointer's tile is worked out from the scroll
// position that will be drawn. An AI turn leaves before any mouse button is read, and a held right
// button returns before the left click is looked at, so a preview and a selection can't happen in
// the same tick.
void nothing_happening() {
    check_scrolling();
    const int mx = input::mouse_x(), my = input::mouse_y();
    const int x = pointer_tile_x(), y = pointer_tile_y();
    const bool over = in_map_view(x, y);
    const int p = game->pturn;
    _unit* u = over ? unit_at(x, y) : nullptr;

    if (!u) {
        if (human_here(p) && over && own_producer(x, y, p)) mousetype = 1;
    } else {
        // The figures go beside the pointer, but switch to its left beyond column 15 of the view
        // and above it beyond row 14, so that they stay on the screen.
        draw_unitstats(u, x - worldmap.scroll_x > 15 ? mx - 110 : mx + 10, y - worldmap.scroll_y > 14 ? my - 60 : my + 10);
    }
    if (p >= 0 && p <= 3 && player[p].controller == 1) {
        game->state = AI_TURN;
        return;
    }
    if (global.netgame) {
        netplayer();
        if (player[p].controller == 2 || player[p].controller == 3) draw_wait_icon(560, 0);
    }

    if ((input::mouse_b() & 2) == 0) {
        translucent_units = false;
        mechanicmoves = nullptr;
    } else {
        // Holding the right button over a tile without a unit makes the units translucent; over a
        // unit it shows that unit's ranges instead.
        if (!u) {
            translucent_units = true;
            return;
        }
        const unitprops* t = type_of(u);
        if (!t) return;
        // Built again only when the pointer comes to another unit. The path map is shared, so this
        // overwrites whatever distances it held.
        if (mechanicmoves != u) {
            mechanicmoves = u;
            worldmap.create_limited_pathmap(u->owner, t->movetype, u->tilex, u->tiley, u->move);
        }
        show_movable_tiles(u, 0.4f);
        // An attacktype of -1 means no attack, yet the Mechanic has a range worth showing, hence
        // the test by name.
        if (t->attacktype != -1 || t->name == "Mechanic") draw_attackrange(u);
        if (t->name == "Shield Generator") draw_shieldrange(u);
        translucent_units = false;
        return;
    }

    if (!mouse_clicked() || !human_here(p)) return;
    if (u && u->owner == p && u->ready == 1) {
        const unitprops* t = type_of(u);
        if (!t) return;
        game->unitselected = u;
        // The preview may have left another unit's distances in the shared path map, so it is
        // built anew for this one. The limit is one more than the unit's move, but the tests in
        // unit_selected and move_click_accepted still admit no step above u->move.
        worldmap.create_limited_pathmap(p, t->movetype, u->tilex, u->tiley, u->move + 1);
        game->state = UNIT_SELECTED;
    } else if (!u && over && own_producer(x, y, p)) {
        game->build_menu_factory_type = worldmap.tile[x][y].number;
        game->build_menu_factory_tile = _loc{x, y};
        game->old_mouse_location = _loc{mx, my};
        game->state = IN_UNIT_BUILD_MENU;
    }
}

namespace {
// The selection in progress: the targets are found once per selection.
struct selection_state {
    bool first = true;
    float sel = 0.5f, seldir = 0.02f;
    std::vector<_loc> attackables;
};
selection_state selection;
}  // namespace

void forget_selection() { selection = selection_state(); }

// One tick with a unit selected: set up if new, draw the frame and targets, follow the pointer
// with the route, then take a click. Each way out of the selection below sets selection.first, or
// the next unit would be shown this one's targets.
void unit_selected() {
    _unit* u = game->unitselected;
    if (!u) {
        game->state = NOTHING_HAPPENING;
        return;
    }
    const int mx = input::mouse_x(), my = input::mouse_y();
    const int x = pointer_tile_x(), y = pointer_tile_y();
    const bool over = in_map_view(x, y);

    if (selection.first) {
        selection.attackables = find_attackables(u);
        // Drops the route left by an earlier selection, which a click could otherwise order for
        // this unit.
        do_moveselect(-1, -1, -1, -1);
        selection.sel = 0.5f;
        selection.seldir = 0.02f;
        selection.first = false;
    }
    const int sx = tile_screen_x(u->tilex), sy = tile_screen_y(u->tiley);
    buffer_rect(sx, sy, sx + MAP_TILE_SIZE, sy + MAP_TILE_SIZE, makecol(255, 255, 255), selection.sel);
    selection.sel += selection.seldir;
    if (selection.sel >= 1.0f || selection.sel <= 0.5f) selection.seldir = -selection.seldir;
    draw_attackables(selection.attackables);

    if (over) {
        if (u->canmove) {
            do_moveselect(game->pturn, u->number, x, y);
            const _unit* t = unit_at(x, y);
            if (t && worldmap.tile[x][y].step <= u->move && can_merge(u, t)) draw_merge_hint(mx, my);
        }
        if (gameoptions.show_damage && worldmap.in_bounds(x, y)) {
            if (_unit* d = unit_of_reference(attackable_unit_here(u, x, y, true))) draw_damage_preview(u, d, mx, my);
        }
    } else if (u->canmove) {
        show_movable_tiles(u, 0.66f);
        draw_path(u);
        u->draw(false);
    }
    check_scrolling();

    if (mouse_clicked() && over) {
        _unit* t = unit_at(x, y);
        // An empty tile or a unit of the same team is taken as a move, anything else as an attack.
        // A click on an enemy out of reach does nothing and keeps the selection, while a refused
        // move ends it.
        if (!t || (t->owner >= 0 && player[t->owner].team == player[u->owner].team)) {
            if (!u->canmove) {
                deselect();
            } else if (!move_click_accepted(u, x, y, t)) {
                deselect();
            } else if (!movelist.empty()) {
                // Only a route that leads to the clicked tile is taken.
                const _loc end = route_end(u, movelist);
                if (end.x == x && end.y == y && move_end_acceptable(u, movelist))
                    order_move(u);
                else
                    deselect();
            }
            selection.first = true;
        } else if (worldmap.in_bounds(x, y)) {
            if (_unit* d = unit_of_reference(attackable_unit_here(u, x, y, true))) {
                order_attack(u, d);
                game->unitselected = nullptr;
                selection.first = true;
            }
        }
    }
    if (mouse_rclicked()) {
        selection.first = true;
        deselect();
    }
}

// One tick of a move, then its outcome once the last step is done. The order of the cases matters:
// a unit that boards or merges is settled first, a ranged unit stops before the capture, and what
// is left may capture and stay selected.
void unit_moving() {
    _unit* u = game->unitselected;
    if (!u) {
        game->state = NOTHING_HAPPENING;
        return;
    }
    u->do_movement();
    u->draw();
    if (u->is_moving()) return;

    game->old_mouse_location = _loc{input::mouse_x(), input::mouse_y()};
    const int p = game->pturn;
    // u already stands on this tile, so its own number is passed along to look for somebody else
    // there. The result is an index into the player's units, -1 for none.
    const int s = unit_here_thorough(p, u->tilex, u->tiley, u->number);
    const unitprops* type = type_of(u);
    if (s != -1) {
        _unit* t = &player[p].unit[s];
        // Deselecting comes first; a merge below may then select the merged unit again.
        deselect();
        if (t->can_load_unit(u)) {
            t->load_unit(u);
            // u had taken over the tile on arriving, so the tile is given back to the carrier. u
            // is loaded before its exists and health are cleared.
            worldmap.tile[u->tilex][u->tiley].set_unit(t->owner, t->number);
            u->exists = 0;
            u->health = 0;
        } else if (can_merge(u, t)) {
            merge_units(u, u->tilex, u->tiley);
            // u is the unit that lives on after a merge. If it is still ready and a human at this
            // machine owns it, it stays selected for an attack.
            if (u->ready == 1 && human_here(u->owner)) {
                game->unitselected = u;
                game->state = UNIT_SELECTED;
            }
        } else {
            ostdebug("ERROR!  A move ended on a unit it can neither board nor merge with");
        }
        return;
    }
    if (type && type->attacktype == 0) {
        // A ranged unit can't fire after moving.
        u->ready = 0;
        deselect();
        return;
    }
    bool took_hq = false;
    const _tile& here = worldmap.tile[u->tilex][u->tiley];
    if (type && type->cancapture && (here.is_HQ() || here.is_unit_producing()) && here.owner != u->owner) {
        // Read before the capture, as here refers to the live tile, which capture_building may
        // change.
        took_hq = here.is_HQ();
        capture_building(u);
    }
    if (!human_here(u->owner) || took_hq)
        deselect();
    else
        game->state = UNIT_SELECTED;
}

// Covers the tiles up to three steps away, counted along rows and columns, without u's own: (2, 1)
// away is in, (2, 2) is four steps and out. Away from the map's edges that makes 24 tiles. The
// opacity is shared by all calls and moves once per call, so drawing two ranges in a tick would
// double its pace.
void draw_shieldrange(const _unit* u) {
    static float alpha = 0.3f, alphachange = 0.007f;
    for (int y = std::max(u->tiley - 3, 0); y <= u->tiley + 3 && y < worldmap.h; ++y)
        for (int x = std::max(u->tilex - 3, 0); x <= u->tilex + 3 && x < worldmap.l; ++x) {
            if (std::abs(x - u->tilex) + std::abs(y - u->tiley) > 3 || (x == u->tilex && y == u->tiley)) continue;
            const int sx = tile_screen_x(x), sy = tile_screen_y(y);
            buffer_rectfill(sx, sy, sx + MAP_TILE_SIZE, sy + MAP_TILE_SIZE, makecol(0, 0, 255), alpha);
        }
    alpha += alphachange;
    if (alpha >= 0.66f || alpha <= 0.3f) alphachange = -alphachange;
}

namespace {

// One step of an opacity that swings between 0 and top, held at either end.
float pulse(float& a, float& av, float top) {
    a += av;
    if (a >= top || a <= 0) {
        a = a >= top ? top : 0.0f;
        av = -av;
    }
    return a;
}

}  // namespace

void draw_net_icon(int x, int y) {
    static float a = 0, av = 0.04f;
    buffer_draw_sprite(glb.bmp(41), x, y, pulse(a, av, 1.0f));
}

void draw_wait_icon(int x, int y) {
    static float a = 0, av = 0.01f;
    buffer_draw_sprite(glb.bmp(50), x, y, pulse(a, av, 0.75f));
}
