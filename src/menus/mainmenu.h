// Screen 0, the front end: the title menu and the screens reached from it
// (hotseat set-up, options, load game), and reading saved games back.
#pragma once

#include <string>
#include <vector>

#include "core/player.h"
#include "core/savegame.h"
#include "core/units.h"
#include "present/button.h"

// Sub-screens of the front end.
enum menuscreens { MENU_TITLE = 10, MENU_HOTSEAT = 11, MENU_OPTIONS = 13, MENU_LOAD = 14 };

// The title menu's buttons.
extern _button start[8];

// Screen 0: 0 to stay, -1 to quit, else the main screen to switch to.
int menu();
// The title menu: 10 to stay, or the choice.
int do_first();
// The load-game screen: 14 to stay, 10 back, 1 when a game was loaded.
int do_gameload();

// Puts a checked saved game into the world, the players, the options and the
// turn state.
void commit_saved_game(const _savedgame& s);
// Reads the file and, when it is whole and valid, continues it: the world is
// replaced and the game marked as loaded. False (the world untouched) else.
bool load_saved_game(const std::string& path, std::string& why);
// The saved name of a slot file, or the empty-slot label.
std::string slot_label(int slot);
