// A computer player's unit decides what to do this turn.
#pragma once

#include <vector>

#include "ai/ai_types.h"

struct _unit;

// Up to three actions for u, by a fixed order of checks, each logged as it
// runs. Reads the path map built from u's tile and leaves it as it was.
_actionset ponder_action(_unit* u);

// The player's HQ: the last in row order, NO_LOC when it owns none.
_loc find_capital(int plyr);
// Whether a unit of any other playing player reaches capital within its move
// and two more; false when there is no capital. The path map is kept.
bool enemy_threat(int plyr);
// The directions of the way from u's tile to (x, y), over a path map freshly
// built from where it stands now; empty when there is no way.
std::vector<int> best_path_steps(_unit* u, int x, int y);
// Gives u those directions. False, with u's moves untouched, when there is no way.
bool set_best_path(_unit* u, int x, int y);
// Whether u, still standing on its tile (not boarded, not merged), can take
// the HQ, factory, airfield or shipyard there from another owner.
bool captures_on_arrival(const _unit* u);
