// The program's entry, main loop, start-up and shutdown, settings, the debug
// log and dumps, and the intro, help and credits screens.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <semaphore.h>

#include "core/structs.h"
#include "present/draw.h"

class gamestate;
struct _minimap;

extern std::atomic<int> counter;
extern sem_t semaphore;
extern _globalsettings global;
extern gamestate* game;
extern int NUM_UNITS;
extern _armystats armystats[3];
extern unitprops unitstats[MAX_UNIT_TYPES];
extern bitmapdat land, river, sea, shoal, buildings, special, mouse, glb, statbmp, sidebarbmp, explode1, nukeboom,
    bigunits;
extern bitmapdat units[MAX_UNIT_TYPES];
extern ol::TextRenderer normal, med, big;
extern std::string title_music, victory_music, battlemenu_music;
extern std::string ingame_music[3];

// The main function: 1 when start-up fails, else 0 after an orderly shutdown.
int ostrel_main();

void timer_handler();
void close_button_handler();

// One run of due ticks (the rule of the main loop): runs `tick` while ticks are
// due and `running()` holds, stops early when a tick arrived during the one
// just run, and drops a backlog of more than 20. Returns the ticks run.
int run_due_ticks(std::atomic<int>& due, const std::function<bool()>& running, const std::function<void()>& tick);

// Calls the screen function of `status` and returns the next screen number.
int run_screen(int status);

// Start-up: "-" on success, else the reason.
std::string init_everything();
void init_tile_animations();
int player_color(int army, int tintnum);
void create_sidebars();
void shutdown_everything();

// Settings, armies and unit types in the configuration file.
void load_global_settings();
void save_global_settings();
void load_army_settings();
void load_unit_settings();
int load_characters();
std::string unit_name(int type);
int unit_type(const std::string& name);

// The debug log "ostdebug.txt", echoed to stderr; "-CLEAR-" empties it.
void ostdebug(const std::string& text);
void ostdebug(const char* text);
void ostdebug(int i);
void ostdebug(float f);
void save_debug_info();
void save_pathmap_info();
void save_unitmap_info();
void save_ownermap_info();

// Screens of the game core.
int intro();
int helpscreen();
int credits();
