/*
 * Decides which tiles and units a unit can strike from where it stands. The two scans,
 * find_attackables and enemy_in_range, walk candidate tiles and put them to attackable_unit_here,
 * which looks up the occupant and applies the ownership, team, type and distance rules. Nothing is
 * changed here: the answers come from worldmap, player and unitstats, so they hold only until a
 * unit moves, dies or reloads.
 */
#include "core/attackables.h"

#include <algorithm>
#include <cstdlib>

#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

namespace {

constexpr int ATTACK_RANGED = 0;
constexpr int ATTACK_DIRECT = 1;

// canhit is a mask with one bit per basetype: a canhit of 5 reaches basetypes 0 and 2 but not 1.
// An unknown basetype gives 0, which no mask matches.
int basetype_bit(int basetype) {
    switch (basetype) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

bool in_range(const _unit* u, int tx, int ty) {
    const int dist = tile_distance(u->tilex, u->tiley, tx, ty);
    return dist >= u->rangemin && dist <= u->rangemax;
}

// Calls f(x, y) for the square of half-width r around (cx, cy), clipped to
// the map, row by row from the top.
template <typename F>
void for_square(int cx, int cy, int r, F f) {
    for (int y = std::max(0, cy - r); y <= cy + r && y < worldmap.h; ++y)
        for (int x = std::max(0, cx - r); x <= cx + r && x < worldmap.l; ++x) f(x, y);
}

}  // namespace

int tile_distance(int ax, int ay, int bx, int by) { return std::abs(bx - ax) + std::abs(by - ay); }

bool type_can_attack(const _unit* a, const _unit* d) {
    if (a->attackdelay > 0) return false;
    return (unitstats[a->type].canhit & basetype_bit(unitstats[d->type].basetype)) != 0;
}

int attackable_unit_here(const _unit* attacker, int tx, int ty, bool ignore_teams) {
    if (attacker->attackdelay > 0) return -1;
    const int ref = any_unit_here(tx, ty);
    const _unit* target = unit_of_reference(ref);
    if (!target) return -1;
    // The hundreds of a reference are the owner: 203 belongs to player 2. This test ignores
    // ignore_teams, so a player's own units are never targets.
    if (ref / 100 == attacker->owner) return -1;
    if (!ignore_teams && player[ref / 100].team == player[attacker->owner].team) return -1;
    // Must precede type_can_attack, which indexes unitstats by this type.
    if (target->type < 0 || target->type >= NUM_UNITS) return -1;
    if (!type_can_attack(attacker, target)) return -1;
    switch (unitstats[attacker->type].attacktype) {
    case ATTACK_DIRECT: return tile_distance(attacker->tilex, attacker->tiley, tx, ty) == 1 ? ref : -1;
    case ATTACK_RANGED: return in_range(attacker, tx, ty) ? ref : -1;
    default: return -1;
    }
}

int attackable_unit_here(const _unit* attacker, int tx, int ty) {
    return attackable_unit_here(attacker, tx, ty, false);
}

std::vector<_loc> find_attackables(const _unit* u) {
    std::vector<_loc> out;
    out.reserve(4);
    const int attacktype = unitstats[u->type].attacktype;
    if (attacktype == ATTACK_DIRECT) {
        const _loc next[4] = {{u->tilex + 1, u->tiley}, {u->tilex - 1, u->tiley},
                              {u->tilex, u->tiley - 1}, {u->tilex, u->tiley + 1}};
        for (const _loc& l : next)
            if (worldmap.in_bounds(l.x, l.y) && attackable_unit_here(u, l.x, l.y, true) != -1) out.push_back(l);
    } else if (attacktype == ATTACK_RANGED) {
        // The square encloses the diamond that tile distance describes, and in_range trims it:
        // with a rangemax of 3, the tile 2 across and 2 down is 4 away and drops out.
        for_square(u->tilex, u->tiley, u->rangemax, [&](int x, int y) {
            if (in_range(u, x, y) && attackable_unit_here(u, x, y, true) != -1) out.push_back(_loc{x, y});
        });
    }
    return out;
}

int enemy_in_range(const _unit* u) {
    int found = -1;
    for_square(u->tilex, u->tiley, u->rangemax, [&](int x, int y) {
        // for_square cannot be stopped early, so once a target is found the remaining calls return
        // at once. Only the minimum range is tested here; attackable_unit_here applies the upper
        // limit.
        if (found != -1 || tile_distance(u->tilex, u->tiley, x, y) < u->rangemin) return;
        found = attackable_unit_here(u, x, y, true);
    });
    return found;
}
