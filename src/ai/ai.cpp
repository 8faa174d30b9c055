/*
 * Chooses a unit's actions by running a fixed chain of checks over shared globals: the action
 * slots, targets, capital and the path map. ponder_action clears the slots, lists the targets and
 * lets the checks write into the slots; many of them act only while slot 0 is still AI_NONE, so
 * their order is their priority. The other functions answer questions about the map: where a
 * player's HQ is, whether an enemy can get near capital, which way a unit walks and whether it
 * captures where it stands.
 */
#include "ai/ai.h"

#include <string>
#include <vector>

#include "ai/ai_action_attack.h"
#include "ai/ai_action_other.h"
#include "ai/ai_action_transport.h"
#include "ai/ai_path.h"
#include "core/attackables.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

namespace {

// A check of the deliberation, logged right before it runs.
void run_check(const char* label, void (*check)(_unit*), _unit* u) {
    ostdebug(label);
    check(u);
}

void log_results() {
    ostdebug("Done thinking for this unit");
    ostdebug("Results:");
    for (int i = 0; i < 3; ++i) {
        ostdebug("action[" + std::to_string(i) + "]:");
        ostdebug(action[i].type);
        ostdebug(action[i].loc.x);
        ostdebug(action[i].loc.y);
    }
}

// The transport's own check, by its kind; none for other kinds.
void check_transport_options(_unit* u) {
    const unitprops& p = unit_props(u);
    if (p.basetype == 0 && p.loadtype == 1)
        run_check("Check APC options...", check_APC_options, u);
    else if (p.basetype == 1 && p.loadtype == 1)
        run_check("Check T_Copter options...", check_tcopter_options, u);
    else if (p.basetype == 2 && p.loadtype == 2)
        run_check("Check Lander options...", check_lander_options, u);
}

}  // namespace

_actionset ponder_action(_unit* u) {
    const _loc here{u->tilex, u->tiley};
    // A move that sets no goal of its own heads for nothing beyond itself.
    for (_action& a : action) {
        // The slots are global and still hold the previous unit's decision, which the checks would
        // take for this unit's own.
        a.type = AI_NONE;
        a.loc = NO_LOC;
        a.destination = here;
    }
    // Must come before check_attackable_units, which picks from this list through best_target.
    targets = list_targets(u);
    const unitprops& p = unit_props(u);
    ostdebug("AI thought:");
    ostdebug(p.name);
    ostdebug("Current location:");
    ostdebug(u->tilex);
    ostdebug(u->tiley);

    // Both checks give up once slot 0 is taken, so the one that runs first wins: guarding under
    // threat, capturing otherwise.
    if (HQ_threat) {
        run_check("Check HQ park...", check_HQ_park, u);
        run_check("Check capturing...", check_capturing, u);
    } else {
        run_check("Check capturing...", check_capturing, u);
        run_check("Check HQ park...", check_HQ_park, u);
    }
    // Runs even when slot 0 is filled, because it can add an attack in slot 1 from the tile where
    // the unit will be.
    run_check("Check attackable units...", check_attackable_units, u);
    run_check("Check low health...", check_low_health, u);
    if (action[0].type == AI_NONE) {
        if (p.cancapture) run_check("Check closest capturable building...", check_closest_capturable, u);
        // Units without an attack get the check for their kind of transport; the others look for
        // an enemy only if no building to capture gave them a move.
        if (p.attacktype == -1)
            check_transport_options(u);
        else if (action[0].type == AI_NONE)
            run_check("Check closest attackable unit...", check_closest_attackable, u);
    }
    // Also runs for a unit that already has a move, since it can redirect a long walk through a
    // teleport. The APC check below can likewise replace a walk with a ride.
    run_check("Check available teleports...", check_teleports, u);
    const bool foot = p.movetype == 0 || p.movetype == 4;
    if (foot) run_check("Check for a convenient APC...", check_convenient_APC, u);
    if (foot && action[0].type == AI_NONE) run_check("Check for an available T_Copter...", check_available_copter, u);
    if (action[0].type == AI_NONE) run_check("Check if there's an enemy base to cover...", check_enemy_bases, u);
    if (p.basetype == 0 && action[0].type == AI_NONE)
        run_check("Check for an available Lander...", check_available_lander, u);
    if (action[0].type == AI_NONE) run_check("Check to make sure it's not blocking a base...", check_blocking_base, u);

    // A ground unit that found nothing to do is queued here; empty copters and landers that
    // deliberate later choose their passengers from this list.
    if (p.loadtype == 0 && p.basetype == 0 && action[0].type == AI_NONE) need_transport.push_back(u);
    _actionset result;
    for (int i = 0; i < 3; ++i) result.action[i] = action[i];
    log_results();
    return result;
}

_loc find_capital(int plyr) {
    _loc found = NO_LOC;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x)
            if (worldmap.tile[x][y].is_HQ() && worldmap.tile[x][y].owned_by(plyr)) found = _loc{x, y};
    return found;
}

bool enemy_threat(int plyr) {
    if (!worldmap.in_bounds(capital.x, capital.y)) return false;
    // The loop overwrites the shared path map for every unit it tests, and the caller still needs
    // its own.
    pathmap_keeper keep;
    for (int p = 0; p < numplayers && p < 4; ++p) {
        if (p == plyr || !player[p].playing) continue;
        for (const _unit& e : player[p].unit) {
            if (e.exists != 1 || e.type < 0 || e.type >= NUM_UNITS) continue;
            // A unit with move 6 is tested up to 8. The distance test below spares building a path
            // map for units that are too far away in any case.
            const int reach = e.move + 2;
            // Every tile costs at least 1 to enter: one farther away can't make it.
            if (tile_distance(e.tilex, e.tiley, capital.x, capital.y) > reach) continue;
            worldmap.create_limited_pathmap(p, unit_props(&e).movetype, e.tilex, e.tiley, reach);
            if (pathmap_step(capital) <= 98) return true;
        }
    }
    return false;
}

std::vector<int> best_path_steps(_unit* u, int x, int y) {
    std::vector<int> dirs;
    if (u->type < 0 || u->type >= NUM_UNITS) return dirs;
    // An earlier move of the same set of actions left the path map behind.
    worldmap.create_pathmap(u->owner, unit_props(u).movetype, u->tilex, u->tiley);
    const std::vector<_aipath> path = best_aipath(u->owner, unit_props(u).movetype, u->tilex, u->tiley, x, y);
    dirs.reserve(10);
    for (const _aipath& s : path) {
        // One unusable direction voids the whole path, so a unit is never sent along just the
        // first part of it.
        if (s.dir < 1 || s.dir > 4) return {};
        dirs.push_back(s.dir);
    }
    return dirs;
}

bool set_best_path(_unit* u, int x, int y) {
    const std::vector<int> dirs = best_path_steps(u, x, y);
    if (dirs.empty()) return false;
    u->set_moves(dirs);
    return true;
}

bool captures_on_arrival(const _unit* u) {
    // The range of type is tested first because it indexes unitstats.
    if (u->type < 0 || u->type >= NUM_UNITS || !unitstats[u->type].cancapture) return false;
    if (u->exists != 1 || !worldmap.in_bounds(u->tilex, u->tiley)) return false;
    const _tile& t = worldmap.tile[u->tilex][u->tiley];
    // A tile refers to its unit as owner * 100 + number, so unit 7 of player 2 is 207. A unit that
    // has boarded or merged no longer matches its tile.
    if (t.unit != u->owner * 100 + u->number) return false;
    return (t.is_HQ() || t.is_unit_producing()) && t.owner != u->owner;
}
