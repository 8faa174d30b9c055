/*
 * Plays a battle as a state machine that advances one step per do_battle call. The first call
 * fixes the outcome, either computed by get_battlestats or, on a network client, copied from
 * netparams; later calls only act it out. After scrolling, the battle either applies everything in
 * one tick or goes through rotating, firing and a possible counter-attack, and a last tick lights
 * the trees and returns 0. Progress lives in three records shared by the functions here, so the
 * caller must pass the same two units until that 0 comes back.
 */
#include <cmath>
#include <cstdlib>

#include "core/battle.h"
#include "core/hooks.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

battleparams netparams;

namespace {

enum battlesteps : short {
    SCROLL_TO_BATTLE = -2,
    SKIPPING_ANIMATION = -1,
    UNITS_ROTATING = 0,
    ATTACKER_FIRING = 1,
    DEFENDER_FIRING = 2,
    FINISHED = 3,
};

constexpr int ATTACK_DIRECT = 1;
constexpr double TURN = 256.0;
constexpr double PI = 3.14159265358979323846;

int facing(int fromx, int fromy, int tox, int toy) {
    // A full turn is 256 steps, with 0 along +x and 64 along +y. For a target straight toward -y,
    // atan2 gives a negative quarter turn, -64, which the loops below bring to 192.
    int r = int(std::atan2(double(toy - fromy), double(tox - fromx)) * TURN / (2 * PI));
    while (r < 0) r += 256;
    while (r > 255) r -= 256;
    return r;
}

// One step of u toward angle t the shorter way; true when within speed of it.
bool turn_toward(_unit* u, int t, int speed) {
    int& c = u->rotation;
    // The rotation is not snapped to t, so a unit may stop up to speed steps short of it.
    if (std::abs(t - c) <= speed) return true;
    // More than half a turn apart, the way through 0 is shorter. From 250 to 5 at speed 5, the
    // unit goes to 255, then 260, which becomes 4 and counts as arrived.
    const bool wraps = std::abs(c - t) > 128;
    if (c < t)
        c += wraps ? -speed : speed;
    else
        c += wraps ? speed : -speed;
    // Drawing brings rotations back into one turn, but a battle must end
    // without a screen too.
    if (c < 0) c += 256;
    if (c > 255) c -= 256;
    return false;
}

void set_delay(_unit* u, uint32_t delay) { u->attackdelay = short(delay); }

// Trees outside the map are refused; the others start burning.
void light_trees(const std::vector<_loc>& trees) {
    for (const _loc& l : trees) {
        if (!worldmap.in_bounds(l.x, l.y)) {
            ostdebug("Error: treesburned location not on the map");
            ostdebug(l.x);
            ostdebug(l.y);
            continue;
        }
        worldmap.tile[l.x][l.y].burning = true;
        worldmap.tile[l.x][l.y].burnedfor = 0;
    }
}

}  // namespace

void apply_healths(const std::vector<std::pair<_loc, float>>& list, int c) {
    for (const auto& [l, health] : list) {
        _unit* u = unit_of_reference(any_unit_here(l.x, l.y));
        if (!u) {
            ostdebug("Error: no unit on a radialhealths-specified tile");
            ostdebug(l.x);
            ostdebug(l.y);
            continue;
        }
        // Both blasts may name a unit the first list already killed: it
        // dies, is counted and explodes once.
        if (!u->exists) continue;
        set_unit_health(u, health);
        // The unit existed a moment ago, so a cleared exists means this health killed it. Losses
        // among c's own units, as from its own blast, are not counted.
        if (!u->exists && u->owner != c && c >= 0 && c <= 3) ++player[c].stats.killed;
    }
}

namespace {

// The battle in progress, carried from tick to tick: only one runs at a time.
struct rotation_state {
    // In all three records first means that nothing is under way and the next call must set up its
    // values.
    bool first = true;
    int arotate = 0, drotate = 0;
};
struct firing_state {
    bool first = true;
    bool createdparticles = false;
    int btype = 0;
};
struct battle_state {
    bool first = true;
    short battlestatus = SCROLL_TO_BATTLE;
    battleparams result;
};
rotation_state rotation;
firing_state firing;
battle_state fight;

}  // namespace

bool battle_under_way() { return !fight.first; }

void forget_battle() {
    // All three go together: a battle dropped in mid-firing would otherwise leave firing.first
    // false, and the next battle_attack would skip its setup and fire no shots.
    rotation = rotation_state();
    firing = firing_state();
    fight = battle_state();
}

bool rotate_units(_unit* a, _unit* d, int rotationspeed) {
    bool& first = rotation.first;
    int &arotate = rotation.arotate, &drotate = rotation.drotate;
    // The target angles are taken once and kept until both units have arrived.
    if (first) {
        arotate = facing(a->tilex, a->tiley, d->tilex, d->tiley);
        drotate = facing(d->tilex, d->tiley, a->tilex, a->tiley);
        first = false;
    }
    const bool adone = turn_toward(a, arotate, rotationspeed);
    // The defender turns only against a direct attacker; otherwise it counts as done. The
    // attacker's step is taken on the line before, so both can turn in the same tick.
    const bool ddone = unitstats[a->type].attacktype != ATTACK_DIRECT || turn_toward(d, drotate, rotationspeed);
    if (!adone || !ddone) return false;
    first = true;
    return true;
}

bool battle_attack(_unit* a, _unit* d) {
    bool& first = firing.first;
    bool& createdparticles = firing.createdparticles;
    int& btype = firing.btype;
    if (first) {
        btype = unitstats[a->type].attackparticle;
        a->attackdelay = unitstats[a->type].attackdelay;  // the reload starts
        createdparticles = false;
        first = false;
    }
    // Fires once per phase, while hook_shots below is asked on every tick until the shots are
    // gone.
    if (!createdparticles) {
        hook_fire(a, d, btype);
        createdparticles = true;
    }
    const bool gone = hook_shots();
    if (gone) first = true;
    return gone;
}

int do_battle(_unit* a, _unit* d) {
    bool& first = fight.first;
    short& battlestatus = fight.battlestatus;
    battleparams& result = fight.result;
    if (first) {
        battlestatus = SCROLL_TO_BATTLE;
        const bool client = global.netgame && hook_network_client();
        if (client) {
            result = netparams;
        } else {
            get_battlestats(a, d, &result);
            // Only the machine that worked out the outcome sends it, before any of it is played.
            if (global.netgame) hook_broadcast_battle(result);
        }
        first = false;
    }
    switch (battlestatus) {
    case SCROLL_TO_BATTLE:
        if (hook_scroll_to(a->tilex, a->tiley) == 1)
            battlestatus = global.battle_animation == 1 ? UNITS_ROTATING : SKIPPING_ANIMATION;
        break;
    case SKIPPING_ANIMATION:
        ostdebug("Skipping battle animation");
        // Does in one tick what the firing phases spread over many. Without a counter-attack,
        // get_battlestats leaves d_attackdelay at the defender's current delay and healths[1]
        // empty, so the defender's two lines change nothing.
        set_delay(a, result.a_attackdelay);
        set_delay(d, result.d_attackdelay);
        apply_healths(result.healths[0], a->owner);
        apply_healths(result.healths[1], d->owner);
        battlestatus = FINISHED;
        break;
    case UNITS_ROTATING:
        // A coarse turn, then a fine one. A unit 7 steps off moves to 2 on the first tick; on the
        // second the coarse call passes and the fine one moves it to 1; on the third both pass.
        if (rotate_units(a, d, 5) && rotate_units(a, d, 1)) battlestatus = ATTACKER_FIRING;
        break;
    case ATTACKER_FIRING:
        if (battle_attack(a, d)) {
            apply_healths(result.healths[0], a->owner);
            battlestatus = result.counter ? DEFENDER_FIRING : FINISHED;
        }
        break;
    case DEFENDER_FIRING:
        // The roles are swapped: the defender fires, and its kills count for its owner.
        if (battle_attack(d, a)) {
            apply_healths(result.healths[1], d->owner);
            battlestatus = FINISHED;
        }
        break;
    default:
        // Reached on the tick after FINISHED is set. Trees catch fire only here, after the healths
        // have been applied on either path.
        light_trees(result.treesburned);
        a->ready = 0;  // the attacker has acted this turn
        // Makes battle_under_way false and lets the next call begin a new battle.
        first = true;
        return 0;
    }
    return 1;
}
