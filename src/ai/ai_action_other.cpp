/*
 * Sends a damaged unit to repair or merge, a sturdy one to guard capital, and an idle one off a
 * building that makes units. Distances are read from the shared path map built from the unit's
 * tile, which the search for a better guard overwrites and has to give back. The health and HQ
 * checks yield to a choice already in slot 0; check_blocking_base does not look, so its caller
 * must test the slot first.
 */
#include "ai/ai_action_other.h"

#include "ai/ai_path.h"
#include "ai/ai_types.h"
#include "core/attackables.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

namespace {

int resist_sum(const _unit* u) { return u->resist[0] + u->resist[1] + u->resist[2]; }

bool is_lander(const _unit* u) { return unit_props(u).movetype == 6 && unit_props(u).loadcapacity > 0; }

}  // namespace

void check_low_health(_unit* u) {
    if (action[0].type != AI_NONE || u->health >= 6.5f) return;
    const _loc r = closest_free_building(u->owner, u->number, unit_props(u).movetype, u->move, unit_props(u).basetype,
                                         u->tilex, u->tiley);
    if (is_loc(r) && !stands_on(u, r)) set_action(0, AI_MOVE, r);
    // Between 5 and 6.5 a unit only seeks a building. Below 5 a merge partner nearby takes
    // precedence and overwrites the move just set.
    if (u->health >= 5.0f) return;
    const _loc m = unhealthy_unit_nearby(u, u->tilex, u->tiley);
    if (!is_loc(m)) return;
    set_action(0, AI_MOVE, m);
    set_action(1, AI_MERGE, m);
}

bool is_good_parking_unit(_unit* u) { return resist_sum(u) > 80; }

bool no_better_parking_alternatives(_unit* u) {
    if (!worldmap.in_bounds(capital.x, capital.y)) return true;
    // check_HQ_park goes on to plan u's move after this call and needs the path map of u's own
    // tile.
    pathmap_keeper keep;
    const int mine = resist_sum(u);
    for (_unit& o : player[u->owner].unit) {
        // Only a strictly higher sum counts, so two equally sturdy units don't both hold back for
        // each other.
        if (o.number == u->number || o.exists != 1 || !o.canmove || resist_sum(&o) <= mine) continue;
        if (o.type < 0 || o.type >= NUM_UNITS) continue;
        const int reach = 2 * o.move;
        // Every tile costs at least 1 to enter: one farther away can't make it.
        if (tile_distance(o.tilex, o.tiley, capital.x, capital.y) >= reach) continue;
        worldmap.create_limited_pathmap(o.owner, unit_props(&o).movetype, o.tilex, o.tiley, reach);
        // The bound is exclusive: with move 5 reach is 10, and a unit 9 steps away counts while
        // one 10 steps away doesn't.
        if (pathmap_step(capital) < reach) return false;
    }
    return true;
}

void check_HQ_park(_unit* u) {
    // Without an HQ there is nothing to guard.
    if (!worldmap.in_bounds(capital.x, capital.y) || action[0].type != AI_NONE) return;
    if (stands_on(u, capital)) {
        // A weaker unit on the HQ gets no action here and is left to the checks that follow.
        if (is_good_parking_unit(u)) set_action(0, AI_STAY, capital);
        return;
    }
    if (pathmap_step(capital) > 2 * u->move || any_unit_here(capital.x, capital.y) != -1) return;
    // The search for alternatives rebuilds path maps for other units, so it comes last and runs
    // only for a unit that isn't sturdy itself.
    const bool parks = unit_props(u).basetype != 2 && (is_good_parking_unit(u) || no_better_parking_alternatives(u));
    if (!parks) return;
    const _loc l = closest_move_to_destination(u->owner, u->number, unit_props(u).movetype, u->move, u->tilex,
                                               u->tiley, capital, 0);
    set_action(0, AI_MOVE, l, capital);
    set_action(1, AI_STAY, capital);
}

void check_blocking_base(_unit* u) {
    if (!friendly_unit_maker_here(u->tilex, u->tiley, u->owner)) return;
    const _loc t = is_lander(u) ? reachable_friendly_beach(u->owner, u->number, u->tilex, u->tiley, u->move)
                                : a_free_space(u, u->tilex, u->tiley);
    // When no place is found slot 0 stays empty and the unit remains on the building.
    if (is_loc(t)) set_action(0, AI_MOVE, t, t);
}
