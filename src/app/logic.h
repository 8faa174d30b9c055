// Screen 1, the running game: one tick of the turn machine, and the handlers
// of the states that need no subsystem of their own.
#pragma once

#include <string>

// The pointer picture of this tick.
extern int mousetype;

// Screen 1, SCREEN_GAME: one tick of the running game; the next screen:
// SCREEN_GAME to stay, SCREEN_WINNER, SCREEN_MENU or SCREEN_NETWORK.
int logic();

void time_up();
void windelay();
// The battle state: the game's attacker against its defender.
void battle();
void ai();
void build_menu();
void general_menu();
// What a choice of the general menu does ("-" is no choice yet).
void apply_general_menu_choice(const std::string& choice);
bool help_screen();

// Plays the pending explosions one tick at a time: 1 when the one it was
// playing has ended or none is pending.
int do_explodes();
// Forgets the explosion being played (a new game).
void reset_explodes();

// The rules' sounds, particles, view and network messages, wired to this program.
void install_game_hooks();
