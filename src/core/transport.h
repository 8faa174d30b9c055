// Transport: where cargo may be set down. Loading and unloading themselves
// are members of _unit.
#pragma once

#include <vector>

#include "core/structs.h"

struct _unit;

// Whether a unit of that type, set down by player plyr's carrier on (ox, oy),
// may stand on (tx, ty): on the map, beside the carrier, free and passable.
bool unit_unloadable_here(int ox, int oy, int tx, int ty, int type, int plyr);
// u's neighbours where cargo of that type may be set down: -x, +x, -y, +y.
std::vector<_loc> find_unload_locations(const _unit* u, int type);
