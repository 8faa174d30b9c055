// Players leaving the game.
#pragma once

// Every unit of theplayer is killed (and explodes).
void destroy_player_units(int theplayer);
// Every HQ and unit-producing building of plyr passes to plyr2 (-1 nobody),
// each HQ turned into a derrick.
void transform_buildings(int plyr, int plyr2);
