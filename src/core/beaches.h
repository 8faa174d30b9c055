// Lookup lists derived from the map at every game start: the groups of
// connected beach tiles (where ships take units on and set them down) and the
// teleport tiles. The computer player reads them.
#pragma once

#include <vector>

#include "core/structs.h"

struct _connectedlocs {
    std::vector<_loc> loc;  // in the order the tiles were found
};

extern std::vector<_connectedlocs> beaches;
extern std::vector<_loc> teleports;

void get_connected_beaches();
void get_teleports();
// A shoal tile numbered up to 24, or a shipyard.
int is_beach(int x, int y);
int beach_already_listed(int x, int y);
void add_surrounding_beaches(int bnum, int x, int y);
