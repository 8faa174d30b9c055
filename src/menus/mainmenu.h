// Screen 0, the front end: the title menu and the screens reached from it
// (hotseat set-up, options, load game), and reading saved games back.
#pragma once

#include <string>
#include <vector>

#include "core/player.h"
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

// A saved game as read from its file and checked, before it touches the world.
struct _savedgame {
    struct tile {
        int value = 0, owner = -1;
        bool burning = false;
        short burnedfor = 0, turnsused = 0;
    };
    struct unit {
        short type = 0, tilex = 0, tiley = 0, ready = 0, attackdelay = 0;
        float health = 0;
        bool canmove = false;
        _loadedunit load[2];
    };
    struct seat {
        bool playing = false, everplaying = false;
        int number = 0, cash = 0, controller = 0, team = 0, tookturn = 0, tintcolor = 0;
        _uselessstats stats;
        std::vector<unit> units;
    };
    std::string name;
    int l = 0, h = 0;
    tile tiles[50][50];
    seat seats[4];
    int pturn = 0, funding = 0, time = 0, turntime = 0, techlevel = 0, cashturns = 0;
    bool show_damage = false;
    std::string mapname;
};

// Reads and checks a whole saved game; false with the reason when the file
// can't be opened or any word or value is not what the format allows. `out`
// is then unchanged.
bool read_saved_game(const std::string& path, _savedgame& out, std::string& why);
// Puts a checked saved game into the world, the players, the options and the
// turn state.
void commit_saved_game(const _savedgame& s);
// Reads the file and, when it is whole and valid, continues it: the world is
// replaced and the game marked as loaded. False (the world untouched) else.
bool load_saved_game(const std::string& path, std::string& why);
// The saved name of a slot file, or the empty-slot label.
std::string slot_label(int slot);
