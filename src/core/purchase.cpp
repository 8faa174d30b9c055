/*
 * Decides whether a unit may be bought and carries the purchase out. purchase_check_at() holds the
 * rule for one building, and purchase_check() applies it to the buildings around the target tile.
 * buy_unit() repeats none of these tests, so a check has to come first.
 */
#include "core/purchase.h"

#include <cstdlib>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/units.h"

namespace {

bool known_type(int t) { return t >= 0 && t < NUM_UNITS && t < MAX_UNIT_TYPES; }

}  // namespace

int base_type_built_at(int building) {
    switch (building) {
    case BUILDING_FACTORY: return 0;   // land
    case BUILDING_AIRFIELD: return 1;  // air
    case BUILDING_SHIPYARD: return 2;  // sea
    default: return -1;
    }
}

bool buildable_at(int type, int building, int plyr) {
    if (type < 0 || type >= NUM_UNITS || plyr < 0 || plyr > 3) return false;
    const int army = player[plyr].number;
    if (army < 0 || army > 2) return false;
    const unitprops& t = unitstats[type];
    // This reads the running game's tech level, so game must be set by the time a valid player and
    // type get here.
    return t.basetype == base_type_built_at(building) && t.isarmy[army] && t.techlevel <= game->techlevel;
}

int buy_unit(int plyr, int type, int x, int y) {
    _player& p = player[plyr];
    const int price = unit_price(type, p.number);
    // The slot is claimed before anything is charged, so a full army loses no cash. Cash isn't
    // compared with the price here and would simply go negative.
    const int slot = p.create_unit(type, x, y, plyr);
    if (slot < 0) return -1;
    p.cash -= price;
    p.stats.produced += 1;
    p.stats.spent += price;
    return slot;
}

bool unit_placeable(int type, int x, int y, int plyr) {
    return known_type(type) && worldmap.in_bounds(x, y) && any_unit_here(x, y) == -1 &&
           moves_needed(unitstats[type].movetype, x, y, plyr) < IMPASSABLE;
}

purchase_verdict purchase_check_at(int plyr, int type, int building, int bx, int by, int x, int y) {
    if (plyr < 0 || plyr > 3) return PURCHASE_NOT_BUILDABLE;
    const _player& p = player[plyr];
    if (p.units_in_play() > 49) return PURCHASE_TOO_MANY_UNITS;
    // The type must be known before unit_price() and unitstats are asked about it.
    if (!known_type(type)) return PURCHASE_NOT_BUILDABLE;
    if (p.cash < unit_price(type, p.number)) return PURCHASE_TOO_LITTLE_CASH;
    if (!worldmap.in_bounds(x, y)) return PURCHASE_OFF_MAP;
    // The menu opens only on a building no unit stands on, and places around it.
    const bool beside = std::abs(x - bx) <= 1 && std::abs(y - by) <= 1;
    if (!beside || !worldmap.in_bounds(bx, by) || any_unit_here(bx, by) != -1 || !buildable_at(type, building, plyr) ||
        moves_needed(unitstats[type].movetype, x, y, plyr) >= IMPASSABLE)
        return PURCHASE_NOT_BUILDABLE;
    if (any_unit_here(x, y) != -1) return PURCHASE_TILE_TAKEN;
    return PURCHASE_OK;
}

purchase_verdict purchase_check(int plyr, int type, int x, int y) {
    // What no building changes first; then what the most willing building of the buyer's says.
    purchase_verdict v = purchase_check_at(plyr, type, -1, x, y, x, y);
    for (int bx = x - 1; bx <= x + 1; ++bx)
        for (int by = y - 1; by <= y + 1; ++by) {
            if (!worldmap.in_bounds(bx, by)) continue;
            const _tile& t = worldmap.tile[bx][by];
            if (!t.is_unit_producing() || !t.owned_by(plyr)) continue;
            const purchase_verdict b = purchase_check_at(plyr, type, t.number, bx, by, x, y);
            if (b == PURCHASE_OK) return b;
            // A taken tile is reported only after the building itself has passed, so it tells the
            // buyer more than the general refusal and replaces it. The search goes on, since
            // another building may still allow the purchase.
            if (b == PURCHASE_TILE_TAKEN) v = b;
        }
    return v;
}
