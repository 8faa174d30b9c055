#include "core/purchase.h"

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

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
    return t.basetype == base_type_built_at(building) && t.isarmy[army] && t.techlevel <= game->techlevel;
}

int buy_unit(int plyr, int type, int x, int y) {
    _player& p = player[plyr];
    const int price = unit_price(type, p.number);
    const int slot = p.create_unit(type, x, y, plyr);
    if (slot < 0) return -1;
    p.cash -= price;
    p.stats.produced += 1;
    p.stats.spent += price;
    return slot;
}

bool producer_beside(int plyr, int type, int x, int y) {
    if (!worldmap.in_bounds(x, y)) return false;
    for (int bx = x - 1; bx <= x + 1; ++bx)
        for (int by = y - 1; by <= y + 1; ++by) {
            if (!worldmap.in_bounds(bx, by)) continue;
            const _tile& t = worldmap.tile[bx][by];
            if (t.is_unit_producing() && t.owned_by(plyr) && buildable_at(type, t.number, plyr)) return true;
        }
    return false;
}
