// The computer player's paths, moves and searches over the current path map
// (each tile's step: the cost of reaching it from the unit being decided,
// 999 out of reach). Scans run rows top to bottom, tiles left to right, and
// of equal candidates the first found stays.
#pragma once

#include <vector>

#include "core/map.h"
#include "ai/ai_types.h"
#include "core/structs.h"

struct _unit;

// One step of a path: 1 +x, 2 +y, 3 -y, 4 -x; -1 for no path.
struct _aipath {
    int dir = -1;
    int total_moves = 0;
};

// Keeps the path map (every step and the limit) from its making to its end,
// so a what-if search may build path maps of its own.
class pathmap_keeper {
public:
    pathmap_keeper();
    ~pathmap_keeper();
    pathmap_keeper(const pathmap_keeper&) = delete;
    pathmap_keeper& operator=(const pathmap_keeper&) = delete;

private:
    short step_[MAP_MAX_L][MAP_MAX_H];
    _steps_left left_;  // what the kept steps left, for the next path map to clear
    int limit_;
};

// The step of (x, y), 999 off the map.
int pathmap_step(int x, int y);
inline int pathmap_step(_loc l) { return pathmap_step(l.x, l.y); }

// The steps from (ox, oy) to (tx, ty), in walking order, found by walking the
// path map back from the target; the single step -1 when the target is off
// the map or out of reach, or when the path map was not built from the
// origin. The move type is not consulted.
std::vector<_aipath> best_aipath(int plyr, int mtype, int ox, int oy, int tx, int ty);
// Whether best_aipath finds a way (none is needed to the origin itself).
bool has_aipath(int plyr, int ox, int oy, _loc target);

// Where unit slot u of plyr stops this turn on its way to (tx, ty): as far as
// its move takes it, or the nearest free tile it reaches around that; a tile
// held by the unit named by ignore counts as free. The origin when the target
// is out of reach or nothing is free.
_loc closest_move(int plyr, int u, int mtype, int ox, int oy, int tx, int ty, int ignore);
// closest_move towards the free tile at distance offset from dest with the
// lowest step; NO_LOC when there is none or no way there.
_loc closest_move_to_destination(int plyr, int u, int mtype, int moves, int ox, int oy, _loc dest, int offset);
// The reachable neighbour of (tx, ty) with the lowest step (-x, +x, -y, +y).
_loc best_pathmap_loc(int tx, int ty);
// The neighbour of t's tile (+x, -x, +y, -y) from which u attacks it this turn.
struct _aitarget;
_loc loc_to_attack(_unit* u, const _aitarget& t);
// A tile u reaches this turn from which a target lies within rmin..rmax.
_loc loc_for_ranged_attack(_unit* u, int ox, int oy, int rmin, int rmax);
// The first free tile u reaches this turn within its move of (tx, ty) that is
// not one of its owner's unit-producing buildings.
_loc a_free_space(_unit* u, int tx, int ty);
// Where a transport copter of plyr lands beside (tx, ty) to pick up a foot unit.
_loc best_copter_adjacent_space(int plyr, int tx, int ty);
// A free neighbour of (x, y) (-x, +x, -y, +y) other than ignore where plyr's
// cargo can stand: passable for climbers (move type 4) when mountains is 1,
// else for move type 2.
_loc unloadable_point(int plyr, int x, int y, int mountains, _loc ignore = NO_LOC);
bool can_unload_from_here(int plyr, int x, int y, int mountains);
_loc empty_adjacent_space(int tx, int ty);
bool check_ranged_attack_here(int plyr, int n, int x, int y);

// ---------------------------------------------------------------------------
// Searches: where to head for. The moves come from closest_move; dest, where
// given, receives the target itself and is written only when one is found.

// The nearest free own building that repairs units of the base type.
_loc closest_free_building(int plyr, int u, int mtype, int moves, int basetype, int ox, int oy);
// The nearest building not of plyr's team. capping 1: not one an own capturer
// already holds; otherwise owned buildings other than derricks only.
_loc closest_move_to_enemy_building(int plyr, int u, int mtype, int moves, int ox, int oy, int capping, _loc* dest);
// The nearest tile to attack from, beside an enemy unit worth attacking.
_loc closest_move_to_enemy_unit(int plyr, int u, int mtype, int moves, int ox, int oy, _loc* dest);
// The nearest own air transport that can take the unit; the move may end on it.
_loc closest_move_to_empty_copter(int plyr, int u, int mtype, int moves, int ox, int oy, _loc* dest);
// The nearest of the turn's landers that can take the unit.
_loc closest_move_to_available_lander(int plyr, int u, int mtype, int moves, int ox, int oy, _loc* dest);
// The own land transport within radius that can take u, by lowest step.
_loc empty_APC_nearby(_unit* u, int radius);
// The building not of plyr's team nearest to (tx, ty), by distance alone.
_loc nearest_enemy_building(int plyr, int tx, int ty);
// A damaged unit within u's move of (tx, ty) that u can merge with.
_loc unhealthy_unit_nearby(_unit* u, int tx, int ty);
// The shoal tile nearest to (tx, ty) that the lander of the current path map reaches.
_loc closest_beach_for_lander(int plyr, int tx, int ty, _unit* lander);
_loc closest_beach_for_lander(int plyr, int tx, int ty);
// The beach a loaded lander lands on: one from which its cargo can go ashore
// and reach an enemy building.
_loc closest_enemy_beach(int plyr, int ox, int oy, bool mountain_climber);
// A free beach tile within moves from which an own building can be reached.
_loc reachable_friendly_beach(int plyr, int u, int ox, int oy, int moves);
// Whether ground of the move type connects (sx, sy) with a building that
// enemy_building accepts (units ignored, no move limit); the first one met
// going +x, -x, -y, +y depth first, NO_LOC when none.
_loc reachable_enemy_building(int plyr, int mtype, int sx, int sy, bool cap, int non_city = 0);
_loc reachable_friendly_building(int plyr, int mtype, int sx, int sy);
// A building not owned by plyr: an unowned one only with cap, not one of its
// team's, and with non_city 1 not a derrick.
bool enemy_building(int plyr, int x, int y, bool cap, int non_city = 0);
bool friendly_building(int plyr, int x, int y);
// An own factory, airfield or shipyard.
bool friendly_unit_maker_here(int x, int y, int plyr);
// The free teleport within maxmoves of (destx, desty) for the move type.
_loc closest_teleport_to_destination(int plyr, int mtype, int destx, int desty, int maxmoves);
