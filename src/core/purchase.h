// Buying a unit at a factory, airfield or shipyard.
#pragma once

// The building kinds that produce units, and the base type each one builds.
enum { BUILDING_FACTORY = 2, BUILDING_AIRFIELD = 3, BUILDING_SHIPYARD = 4 };
// -1 for a building that builds nothing.
int base_type_built_at(int building);

// Whether player plyr may buy units of that type at that kind of building:
// the building builds its base type, the player's army may have it and the
// game's tech level allows it.
bool buildable_at(int type, int building, int plyr);

// Player plyr pays for a unit of that type placed on (x, y), and it counts in
// the statistics. The caller has checked the purchase. The new unit's slot,
// or -1 (nothing changes) when the player has no free slot.
int buy_unit(int plyr, int type, int x, int y);

// Whether (x, y) lies on or beside a unit-producing building of player plyr
// that may build that type there: the build menu's own test of a purchase.
bool producer_beside(int plyr, int type, int x, int y);
