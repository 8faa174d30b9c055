// The computer player's paths over the current path map.
#pragma once

#include <vector>

// One step of a path: 1 +x, 2 +y, 3 -y, 4 -x; -1 for no path.
struct _aipath {
    int dir = -1;
    int total_moves = 0;
};

// The steps from (ox, oy) to (tx, ty), in walking order, found by walking the
// path map back from the target; the single step -1 when the target is off
// the map or out of reach. The move type is not consulted.
std::vector<_aipath> best_aipath(int plyr, int mtype, int ox, int oy, int tx, int ty);
