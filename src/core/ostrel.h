// The game's shared state, settings, armies and unit types, and the debug
// log and dumps. The program shell that runs it all is app/ostrel.h.
#pragma once

#include <atomic>
#include <string>

#include "core/structs.h"

class gamestate;

// Ticks due: the 50 Hz timer adds them, the main loop runs them. Code with a
// loop of its own sets it to 0 afterwards so the time spent is not replayed.
extern std::atomic<int> counter;
extern _globalsettings global;
extern gamestate* game;
extern int NUM_UNITS;
extern _armystats armystats[3];
extern unitprops unitstats[MAX_UNIT_TYPES];

// The screen numbers kept in global.gamestatus; each screen function returns
// the one to show next.
enum screen_number {
    SCREEN_QUIT = -1,
    SCREEN_MENU = 0,
    SCREEN_GAME = 1,
    SCREEN_MAPEDIT = 2,
    SCREEN_WINNER = 4,
    SCREEN_INTRO = 5,
    SCREEN_HELP = 6,
    SCREEN_NETWORK = 7,
    SCREEN_CREDITS = 9,
};

// Settings, armies and unit types in the configuration file. use_settings_file
// checks the file and makes it the configuration; a file that is not valid
// text counts as missing (logged), and the settings are then not written over it.
void use_settings_file(const std::string& path);
void load_global_settings();
void save_global_settings();
void load_army_settings();
void load_unit_settings();
int load_characters();
// The picture of army n (1 to 3), which start-up decodes ahead.
std::string army_picture(int n);
// The printable characters of a typed or read name, at most NETNAME_MAX of
// them; "Default" when none are left.
std::string network_name(const std::string& typed);
std::string unit_name(int type);
int unit_type(const std::string& name);
// An army's tint: army 0..2, tint 0..2 (anything else the fourth).
int player_color(int army, int tintnum);

// The debug log "ostdebug.txt", echoed to stderr; "-CLEAR-" empties it.
void ostdebug(const std::string& text);
void ostdebug(const char* text);
void ostdebug(int i);
void ostdebug(float f);
void save_debug_info();
void save_pathmap_info();
void save_unitmap_info();
void save_ownermap_info();
