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

// Whether a new unit of that type may be set down on (x, y): on the map,
// free, and ground it can stand on.
bool unit_placeable(int type, int x, int y, int plyr);

// The rule of a purchase, in the order the host tells a refusal.
enum purchase_verdict {
    PURCHASE_OK,
    PURCHASE_TOO_MANY_UNITS,
    PURCHASE_NOT_BUILDABLE,  // no such type, no building of the buyer for it there, or ground it can't stand on
    PURCHASE_TOO_LITTLE_CASH,
    PURCHASE_OFF_MAP,
    PURCHASE_TILE_TAKEN,
};
// The build menu's rule: player plyr buying a unit of that type at its
// building of that kind on (bx, by), placed on (x, y). The menu opens only on
// a building of the player's own; it and the host decide by this alone.
purchase_verdict purchase_check_at(int plyr, int type, int building, int bx, int by, int x, int y);
// The same where the building is not named (a client's request): allowed when
// one of the buyer's buildings around (x, y) allows it.
purchase_verdict purchase_check(int plyr, int type, int x, int y);
