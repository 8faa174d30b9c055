#pragma once
// Screen 4: the game-over screen.
int show_winner();
