// Movement costs and the route being chosen; the path maps are members of _map.
#pragma once

#include <vector>

struct _unit;

constexpr int MOVE_TYPES = 7;
constexpr int LAND_CLASSES = 10;
constexpr int IMPASSABLE = 99;
constexpr int UNREACHED = 999;

// Cost of entering a tile of each land class, per move type.
extern const int movegrid[LAND_CLASSES][MOVE_TYPES];

// The route being chosen: directions 1 +x, 2 +y, 3 -y, 4 -x from the unit's tile.
extern std::vector<int> movelist;

// Land class of a tile; a tile off the grid is of the class nobody enters.
int get_ltype(int tx, int ty);
// Cost for a unit of move type mtype of player plyr to enter (tx, ty); 99 impassable.
int moves_needed(int mtype, int tx, int ty, int plyr);

// The tile one step from (x, y) in direction dir.
void step_direction(int dir, int& x, int& y);
// Total cost of the route in movelist from u's tile.
int list_distance(const _unit* u);
// Whether the route in movelist enters some tile twice.
bool move_overlap(const _unit* u);
