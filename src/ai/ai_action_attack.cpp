/*
 * Weighs attacks and captures for one unit and turns the best into slots: a move or stay in slot 0
 * with an attack in slot 1, or an attack alone in slot 0 when the unit need not move. list_targets
 * produces the candidates and best_target reads them from the global targets, so that list has to
 * belong to the unit being decided. The steps stored in the tiles must likewise come from a path
 * map built from the unit's tile. The closest-target checks look beyond this turn and set a first
 * leg together with its final destination.
 */
#include "ai/ai_action_attack.h"

#include <algorithm>

#include "ai/ai_path.h"
#include "core/attackables.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

namespace {

constexpr int RANGED = 0;
constexpr int DIRECT = 1;
constexpr int NO_ATTACK = -1;

}  // namespace

std::vector<_aitarget> list_targets(_unit* u) {
    std::vector<_aitarget> out;
    const int at = unit_props(u).attacktype;
    if (at == DIRECT) {
        // A direct attacker strikes from a neighbouring tile, so with move 3 a target 4 tiles away
        // is still worth testing.
        const int r = u->move + 1;
        for (int y = std::max(0, u->tiley - r); y <= std::min(u->tiley + r, worldmap.h - 1); ++y)
            for (int x = std::max(0, u->tilex - r); x <= std::min(u->tilex + r, worldmap.l - 1); ++x) {
                if (!ai_attackable(u, x, y)) continue;
                _aitarget t;
                t.loc = _loc{x, y};
                // Reach first: the estimates are only worth making for a target it gets to.
                if (can_get_to_aitarget(u, t)) out.push_back(aitarget_here(u, x, y));
            }
    } else if (at == RANGED) {
        const int r = u->rangemax;
        for (int y = std::max(0, u->tiley - r); y <= std::min(u->tiley + r, worldmap.h - 1); ++y)
            for (int x = std::max(0, u->tilex - r); x <= std::min(u->tilex + r, worldmap.l - 1); ++x) {
                const int d = tile_distance(u->tilex, u->tiley, x, y);
                // The square only bounds the scan. With a range of 2 to 3 this test drops the
                // adjacent tiles, which are too near to fire at.
                if (d < u->rangemin || d > u->rangemax || !ai_attackable(u, x, y)) continue;
                out.push_back(aitarget_here(u, x, y));
            }
    }
    return out;
}

_aitarget best_target() {
    _aitarget best;
    for (const _aitarget& t : targets) {
        // A trade must deal more than it costs. Among those the damage dealt decides, not the
        // margin: dealing 500 for 450 beats dealing 400 for 0. On a tie the first in the list
        // stays.
        if (t.attacker_cost >= t.damage_cost) continue;
        if (t.damage_cost > best.damage_cost) best = t;
    }
    return best;
}

bool can_get_to_aitarget(_unit* a, const _aitarget& t) { return is_loc(loc_to_attack(a, t)); }

_loc capturable_building(_unit* u) {
    const int team = player[u->owner].team;
    _loc found = NO_LOC;
    int best = 0;
    for (int y = std::max(0, u->tiley - u->move); y <= std::min(u->tiley + u->move, worldmap.h - 1); ++y)
        for (int x = std::max(0, u->tilex - u->move); x <= std::min(u->tilex + u->move, worldmap.l - 1); ++x) {
            const _tile& t = worldmap.tile[x][y];
            // An occupied tile is skipped, which includes the unit's own; check_capturing deals
            // with that one before it calls this.
            if (t.step > u->move || !t.is_building() || any_unit_here(x, y) != -1) continue;
            // Owner -1 is nobody, and testing it first keeps it from being used as an index into
            // player.
            if (t.owner != -1 && player[t.owner].team == team) continue;
            const int dist = tile_distance(u->tilex, u->tiley, x, y);
            const int bonus = t.is_HQ() ? 8 : t.is_unit_producing() ? 4 : 1;
            // With move 6 an HQ at distance 6 scores 8, a factory at distance 2 also 8, and
            // another building at distance 1 scores 6. Between equals the first in row order is
            // kept.
            const int priority = u->move - dist + bonus;
            if (priority > best) {
                best = priority;
                found = _loc{x, y};
            }
        }
    return found;
}

void check_capturing(_unit* u) {
    if (!unit_props(u).cancapture || action[0].type != AI_NONE) return;
    const _loc here{u->tilex, u->tiley};
    if (worldmap.tile[u->tilex][u->tiley].is_building(1)) {
        // A derrick belongs to whoever's capturer holds it.
        set_action(0, AI_STAY, here);
    } else {
        const _loc c = capturable_building(u);
        if (is_loc(c)) set_action(0, stands_on(u, c) ? AI_STAY : AI_MOVE, c);
    }
    // The goal is the tile itself, so the teleport and APC checks find no longer walk to shorten.
    action[0].destination = action[0].loc;
    action[1].destination = action[1].loc;
}

void check_attackable_units(_unit* u) {
    if (unit_props(u).attacktype == NO_ATTACK || u->attackdelay > 0) return;
    // Slot 0 already settles where the unit will be, so only an attack from that tile is
    // considered.
    if (action[0].type == AI_MOVE || action[0].type == AI_STAY) {
        check_attackable_units(u, action[0].loc);
        return;
    }
    const _aitarget t = best_target();
    if (t.type == -1) return;
    if (unit_props(u).attacktype == RANGED) {
        // The targets of a ranged unit were listed from where it stands, so it fires without
        // moving.
        set_action(0, AI_ATTACK, t.loc);
        return;
    }
    const _loc l = loc_to_attack(u, t);
    if (!is_loc(l)) return;
    if (stands_on(u, l)) {
        set_action(0, AI_ATTACK, t.loc);
        return;
    }
    set_action(0, AI_MOVE, l, l);
    set_action(1, AI_ATTACK, t.loc);
}

void check_attackable_units(_unit* u, _loc l) {
    // A ranged unit gets no attack on top of a move or stay in slot 0.
    if (unit_props(u).attacktype == RANGED) return;
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    _loc found = NO_LOC;
    int margin = 0;
    for (int k = 0; k < 4; ++k) {
        const _aitarget t = aitarget_here(u, l.x + dx[k], l.y + dy[k]);
        // Here the margin decides, unlike in best_target: 500 for 200 beats 600 for 400. Starting
        // from 0, it also refuses an even trade.
        if (t.type == -1 || t.damage_cost - t.attacker_cost <= margin) continue;
        margin = t.damage_cost - t.attacker_cost;
        found = t.loc;
    }
    if (is_loc(found)) set_action(1, AI_ATTACK, found);
}

void check_closest_capturable(_unit* u) {
    _loc dest = NO_LOC;
    const _loc l = closest_move_to_enemy_building(u->owner, u->number, unit_props(u).movetype, u->move, u->tilex, u->tiley,
                                                  1, &dest);
    // A move onto its own tile would fill slot 0 and keep the later checks from finding something
    // better.
    if (is_loc(l) && !stands_on(u, l)) set_action(0, AI_MOVE, l, dest);
}

void check_closest_attackable(_unit* u) {
    if (u->attackdelay > 0) return;
    const int mtype = unit_props(u).movetype;
    _loc dest = NO_LOC, l = NO_LOC;
    if (unit_props(u).attacktype == DIRECT) {
        l = closest_move_to_enemy_unit(u->owner, u->number, mtype, u->move, u->tilex, u->tiley, &dest);
        // Buildings are the fallback when no move towards an enemy unit exists.
        if (!is_loc(l))
            l = closest_move_to_enemy_building(u->owner, u->number, mtype, u->move, u->tilex, u->tiley, 0, &dest);
    } else {
        // A ranged unit looks first for a tile to fire from, and walks towards the enemy itself
        // only when there is none.
        const _loc r = loc_for_ranged_attack(u, u->tilex, u->tiley, u->rangemin, u->rangemax);
        if (!is_loc(r)) {
            l = closest_move_to_enemy_unit(u->owner, u->number, mtype, u->move, u->tilex, u->tiley, &dest);
        } else {
            dest = r;
            l = closest_move_to_destination(u->owner, u->number, mtype, u->move, u->tilex, u->tiley, r, 0);
        }
    }
    if (is_loc(l) && !stands_on(u, l)) set_action(0, AI_MOVE, l, dest);
}

// ponder_action calls this after the teleport and APC checks, so a move set here is not rerouted
// by them.
void check_enemy_bases(_unit* u) {
    if (unit_props(u).loadcapacity > 0) return;
    const int mtype = unit_props(u).movetype;
    const _loc d = reachable_enemy_building(u->owner, mtype, u->tilex, u->tiley, false, 1);
    if (!is_loc(d)) return;
    const _loc l = closest_move_to_destination(u->owner, u->number, mtype, u->move, u->tilex, u->tiley, d, 0);
    if (is_loc(l)) set_action(0, AI_MOVE, l, d);
}
