// What every road into a running game ends with: the hotseat Start, a loaded
// saved game and a network game.
#pragma once

// The map's computer-player profile, the side-panel pictures, the beach
// groups and teleports of the new map; no particle or explosion of the screen
// or world left behind.
void prepare_game_start();
