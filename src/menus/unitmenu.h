// The build menu of a factory, airfield or shipyard.
#pragma once

// One tick of the menu of the building of kind `type` on (tx, ty), for player
// pturn: 0 while open, 1 when a unit was bought (or asked for), -1 when closed.
int do_unitmenu(int type, int tx, int ty, int pturn);
// The next call builds the menu afresh, for whichever building it is then.
void reset_unitmenu();

// A cell 0..8 of the placement grid, chosen at random among the free cells
// around the building; 4, the building's own, when none is free.
int random_buildpos(const bool* buildarray);

// Carries out a purchase the menu has checked. The program sets it for a
// network game (a request to the host on a client, a broadcast on the host);
// unset, the unit is bought here.
extern void (*unit_purchase)(int plyr, int type, int x, int y);
