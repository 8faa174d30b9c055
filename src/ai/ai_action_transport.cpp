/*
 * Plans rides: loaded transports head for the enemy and put cargo ashore, empty ones fetch
 * passengers, and other units walk to a transport or a teleport. A move goes into slot 0 and what
 * follows it into the next slot, so boarding, teleporting or unloading at the goal is added only
 * when this turn's move gets there. Empty copters and landers pick from need_transport, which
 * ponder_action fills with units left without an action. Distances come from the shared path map
 * of the deciding unit's tile, so a check that builds another map must restore it.
 */
#include "ai/ai_action_transport.h"

#include <vector>

#include "ai/ai_path.h"
#include "ai/ai_types.h"
#include "core/attackables.h"
#include "core/beaches.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/transport.h"
#include "core/unloadables.h"
#include "core/units.h"
#include "platform/random.h"

namespace {

bool loaded(const _unit* u, int slot) { return u->load[slot].loaded == 1; }

bool foot_type(int type) {
    const int m = unitstats[type].movetype;
    return m == 0 || m == 4;
}

// Cargo that climbs mountains goes ashore where move type 4 goes.
int mountains_for(int type) { return foot_type(type) ? 1 : 0; }

_loc tile_of(const _unit* u) { return _loc{u->tilex, u->tiley}; }

// A move of u to loc, heading for dest; and a boarding when another unit of
// the player, the transport, stands there.
void move_and_board(_unit* u, _loc l, _loc dest) {
    set_action(0, AI_MOVE, l, dest);
    if (unit_here_thorough(u->owner, l.x, l.y, u->number) != -1) set_action(1, AI_BOARD, l);
}

}  // namespace

void check_APC_options(_unit* u) {
    // An empty APC plans nothing here; units on foot come to it through check_convenient_APC.
    if (!loaded(u, 0)) return;
    const int plyr = u->owner, n = u->number, mtype = unit_props(u).movetype;
    _loc dest = NO_LOC;
    const _loc l = closest_move_to_enemy_building(plyr, n, mtype, u->move, u->tilex, u->tiley, 1, &dest);
    if (is_loc(l)) {
        const _loc m = closest_move_to_destination(plyr, n, mtype, u->move, u->tilex, u->tiley, l, 1);
        if (is_loc(m)) {
            set_action(0, AI_MOVE, m, dest);
            // The cargo gets out on the building itself only if the move ends right beside it and
            // nobody stands there. Otherwise slot 1 stays empty and the code after the branches
            // looks for another point.
            if (tile_distance(m.x, m.y, dest.x, dest.y) == 1 && any_unit_here(dest.x, dest.y) == -1)
                set_action(1, AI_UNLOAD0, dest);
        }
    } else {
        const _loc e = closest_move_to_enemy_unit(plyr, n, mtype, u->move, u->tilex, u->tiley, &dest);
        if (is_loc(e)) {
            const _loc m = closest_move_to_destination(plyr, n, mtype, u->move, u->tilex, u->tiley, e, 2);
            if (is_loc(m)) set_action(0, AI_MOVE, m, dest);
        }
    }
    if (action[1].type != AI_NONE) return;
    // Unloading happens after the move, so the point is sought around the tile where the APC will
    // be, not where it is now.
    const _loc from = action[0].type == AI_MOVE ? action[0].loc : tile_of(u);
    const _loc p = unloadable_point(plyr, from.x, from.y, 1);
    if (!is_loc(p)) return;
    // Without a move the unloading is the first action and takes slot 0.
    set_action(action[0].type == AI_NONE ? 0 : 1, AI_UNLOAD0, p);
}

void check_tcopter_options(_unit* u) {
    const int plyr = u->owner, n = u->number, mtype = unit_props(u).movetype;
    const bool cargo = loaded(u, 0);
    _loc t = NO_LOC;
    if (cargo) {
        t = nearest_enemy_building(plyr, u->tilex, u->tiley);
    } else {
        int best = 999;
        for (_unit* w : need_transport) {
            // Units stay in the list after they were queued, so each is tested again for whether
            // it still exists and fits.
            if (!w || w->exists != 1 || !foot_type(w->type) || !u->can_load_unit(w)) continue;
            const _loc s = best_copter_adjacent_space(plyr, w->tilex, w->tiley);
            // The passenger whose pick-up space is the fewest steps away wins; on a tie the one
            // queued first.
            if (is_loc(s) && pathmap_step(s) < best) {
                best = pathmap_step(s);
                t = s;
            }
        }
    }
    if (!is_loc(t)) return;
    // An occupied goal is replaced at most twice: if the second substitute is taken as well, the
    // copter gets no action here.
    for (int tries = 0; any_unit_here(t.x, t.y) != -1; ++tries) {
        if (tries == 2) return;
        t = a_free_space(u, t.x, t.y);
    }
    if (!is_loc(t)) return;

    const _loc m = closest_move_to_destination(plyr, n, mtype, u->move, u->tilex, u->tiley, t, cargo ? 1 : 0);
    // Describes real cargo only when slot 0 is loaded, so each use below tests cargo first.
    const int ctype = u->load[0].type;
    if (is_loc(m)) {
        set_action(0, AI_MOVE, m, t);
        if (cargo && unit_unloadable_here(m.x, m.y, t.x, t.y, ctype, plyr)) set_action(1, AI_UNLOAD0, t);
    } else if (cargo && unit_unloadable_here(u->tilex, u->tiley, t.x, t.y, ctype, plyr)) {
        // With no move to make, the cargo can still get out from where the copter stands, as its
        // first action.
        set_action(0, AI_UNLOAD0, t);
    }
}

void check_lander_options(_unit* u) {
    // Capped at 2 because check_unload handles only load slots 0 and 1.
    const int plyr = u->owner, capacity = unit_props(u).loadcapacity < 2 ? unit_props(u).loadcapacity : 2;
    int count = 0;
    bool capturer = false;
    for (int s = 0; s < capacity; ++s)
        if (loaded(u, s)) {
            ++count;
            capturer = capturer || unitstats[u->load[s].type].cancapture;
        }

    _loc b = NO_LOC;
    // A full lander heads for an enemy beach, an empty one fetches a passenger and a partly loaded
    // one is handled last. The test for capacity keeps a unit that carries nothing out of the
    // first case, where 0 == 0 would hold.
    if (capacity > 0 && count == capacity) {
        b = closest_enemy_beach(plyr, u->tilex, u->tiley, capturer);
    } else if (count == 0) {
        int best = 999;
        for (_unit* w : need_transport) {
            if (!w || w->exists != 1 || unitstats[w->type].basetype != 0 || !u->can_load_unit(w)) continue;
            const _loc s = closest_beach_for_lander(plyr, w->tilex, w->tiley, u);
            if (is_loc(s) && pathmap_step(s) < best) {
                best = pathmap_step(s);
                b = s;
            }
        }
    } else {
        // Partly loaded beside land that leads to an enemy: put the cargo ashore here.
        if (is_loc(reachable_enemy_building(plyr, capturer ? 4 : 2, u->tilex, u->tiley, capturer)))
            check_unload(u, tile_of(u));
        // No move is chosen for a partly loaded lander, whether or not it unloads.
        return;
    }
    if (!is_loc(b)) return;
    const _loc m = closest_move_to_destination(plyr, u->number, unit_props(u).movetype, u->move, u->tilex, u->tiley, b, 0);
    if (!is_loc(m)) return;
    set_action(0, AI_MOVE, m, b);
    // Unloading waits until the beach itself is reached; on a longer trip only this turn's leg is
    // set.
    if (same_loc(m, b)) check_unload(u, b);
}

void check_unload(_unit* u, _loc target) {
    int next = 1;
    _loc ignore = NO_LOC;
    if (loaded(u, 0)) {
        const _loc p = unloadable_point(u->owner, target.x, target.y, mountains_for(u->load[0].type));
        if (is_loc(p)) {
            set_action(1, AI_UNLOAD0, p);
            // The second cargo must not be put on the tile the first one is about to take.
            ignore = p;
            next = 2;
        }
    }
    if (loaded(u, 1)) {
        const _loc q = unloadable_point(u->owner, target.x, target.y, mountains_for(u->load[1].type), ignore);
        // Goes into slot 2 after a first unloading, or into slot 1 when that cargo was missing or
        // had no place, so no gap is left between them.
        if (is_loc(q)) set_action(next, AI_UNLOAD1, q);
    }
}

bool reachable_within_one_tile(_loc d) {
    if (!worldmap.in_bounds(d.x, d.y)) return false;
    // Steps up to 98 count as reached. The neighbours count as well, because the APC need not
    // enter the goal itself to bring its passenger beside it.
    if (pathmap_step(d) <= 98) return true;
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k)
        if (pathmap_step(d.x + dx[k], d.y + dy[k]) <= 98) return true;
    return false;
}

void check_convenient_APC(_unit* u) {
    const bool moving = action[0].type == AI_MOVE;
    // A unit that stays or attacks is left alone. One without any action boards a nearby APC with
    // no goal to compare.
    if (action[0].type != AI_NONE && !moving) return;
    const _loc goal = action[0].destination;
    int s = 0;
    if (moving) {
        if (!worldmap.in_bounds(goal.x, goal.y)) return;  // a move without a goal: nothing to shorten
        s = pathmap_step(goal);
        if (s <= u->move) return;  // it gets there alone this turn
    }
    const _loc a = empty_APC_nearby(u, u->move);
    if (!is_loc(a)) return;
    if (moving) {
        const _unit* apc = unit_of_reference(any_unit_here(a.x, a.y));
        // u->move divides below, so a unit that can't move ends here.
        if (!apc || u->move <= 0) return;
        pathmap_keeper keep;
        // As many turns as the unit needs alone, at the APC's pace.
        worldmap.create_limited_pathmap(u->owner, unitstats[apc->type].movetype, a.x, a.y, (s / u->move) * apc->move);
        // The limit rounds the turns down: a goal 14 steps away with move 3 is 14 / 3 = 4 turns,
        // which gives an APC with move 6 a limit of 24. If it can't get near the goal within that,
        // the walk stays as planned.
        if (!reachable_within_one_tile(goal)) return;
    }
    // Replaces the walk, and the APC's tile becomes the goal.
    set_action(0, AI_MOVE, a, a);
    set_action(1, AI_BOARD, a);
}

void check_available_copter(_unit* u) {
    _loc dest = NO_LOC;
    const _loc l = closest_move_to_empty_copter(u->owner, u->number, unit_props(u).movetype, u->move, u->tilex,
                                                u->tiley, &dest);
    // The boarding is added only if the copter's tile is reached this turn; otherwise the unit
    // just walks closer.
    if (is_loc(l)) move_and_board(u, l, dest);
}

void check_available_lander(_unit* u) {
    if (unit_props(u).basetype != 0) return;
    // A unit that carries others takes a lander only with cargo aboard, so an empty APC doesn't
    // fill a place.
    if (unit_props(u).loadcapacity > 0 && !loaded(u, 0) && !loaded(u, 1)) return;
    _loc dest = NO_LOC;
    const _loc l = closest_move_to_available_lander(u->owner, u->number, unit_props(u).movetype, u->move, u->tilex,
                                                    u->tiley, &dest);
    if (is_loc(l)) move_and_board(u, l, dest);
}

// The unit isn't needed: the path map already measures from its tile.
_loc closest_teleport(_unit* /*u*/) {
    _loc found = NO_LOC;
    // A teleport at 999 steps or more is never taken, so the result is NO_LOC when none can be
    // walked to.
    int best = 999;
    for (const _loc& t : teleports)
        if (pathmap_step(t) < best) {
            best = pathmap_step(t);
            found = t;
        }
    return found;
}

void check_teleports(_unit* u) {
    // Only units the teleport rule lets through walk towards a teleport.
    if (teleports.size() < 2 || !type_can_teleport(u->type)) return;
    const _loc c = closest_teleport(u);
    if (!is_loc(c)) return;
    const int plyr = u->owner, n = u->number, mtype = unit_props(u).movetype;

    if (action[0].type == AI_MOVE && is_loc(action[0].loc)) {
        const _loc goal = action[0].destination;
        if (!worldmap.in_bounds(goal.x, goal.y)) return;
        const int s = pathmap_step(goal) - 1;
        if (u->move >= s) return;  // it walks there this turn
        const _loc t = closest_teleport_to_destination(plyr, mtype, goal.x, goal.y, s);
        // Leaving by the teleport it would enter gains nothing.
        if (!is_loc(t) || same_loc(t, c)) return;
        // Only the tile for this turn changes. The destination stays the real goal, so the APC
        // check that follows still measures the whole way.
        action[0].loc = closest_move(plyr, n, mtype, u->tilex, u->tiley, c.x, c.y, -1);
        if (same_loc(action[0].loc, c)) set_action(1, AI_TELEPORT, t);
        return;
    }
    // What remains is for a unit with no action yet; one that stays or attacks is not sent
    // travelling.
    if (action[0].type != AI_NONE) return;

    // Teleports it can't walk to, from which an enemy building can be reached.
    std::vector<_loc> good;
    const bool cap = unit_props(u).cancapture;
    for (const _loc& t : teleports) {
        // Steps above 998 mean the unit can't walk there. c is below 999, so it is never among the
        // exits, and an occupied exit is left out.
        if (!worldmap.in_bounds(t.x, t.y) || pathmap_step(t) <= 998 || any_unit_here(t.x, t.y) != -1) continue;
        if (is_loc(reachable_enemy_building(plyr, mtype, t.x, t.y, cap, 0))) good.push_back(t);
    }
    if (good.empty()) return;
    const _loc l = closest_move(plyr, n, mtype, u->tilex, u->tiley, c.x, c.y, -1);
    set_action(0, AI_MOVE, l, c);
    // The random exit is drawn only when the entrance is reached this turn. good is not empty
    // here, so the remainder is a valid index.
    if (same_loc(l, c)) set_action(1, AI_TELEPORT, good[size_t(qv_rand()) % good.size()]);
}
