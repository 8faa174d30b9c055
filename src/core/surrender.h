// Players leaving the game: surrender, and the two ways their units go.
#pragma once

// Player from gives up, to player to or to nobody (-1).
void do_surrender(int from, int to);
// Every unit of from becomes to's; those that find no free slot are paid to
// to at their value and destroyed.
void convert_theplayers_units(int from, int to);
// Every unit of theplayer is killed (and explodes).
void destroy_player_units(int theplayer);
// Every HQ and unit-producing building of plyr passes to plyr2 (-1 nobody),
// each HQ turned into a derrick.
void transform_buildings(int plyr, int plyr2);
