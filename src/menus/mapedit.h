// Screen 2: the map editor. Its start, new-map and load screens, painting,
// resizing and tile copying, the map check, map saving and the AI-profile
// screen.
#pragma once

#include <string>
#include <vector>

#include "present/button.h"

class bitmapdat;

// The editor's sub-screens, kept in mapedit's status.
enum editstatus {
    EDIT_START = 6,
    EDIT_LOAD = 7,
    EDIT_NEW = 8,
    EDIT_PAINT = 9,
    EDIT_LEAVE = 10,
    EDIT_CHECK = 11,
    EDIT_SAVE = 12,
};

// Palette categories of the painting screen: the tile sets, and the units.
constexpr int PALETTE_UNITS = 5;

// The buttons of the editor's screens; each screen sets up the ones it uses.
extern _button option[34];
// The palette of the painting screen.
extern _button selection[18];

// The map, its starting units or its AI profile differ from what was last
// loaded or saved. Leaving, loading and starting a new map ask first.
extern bool map_changed;

// The AI profile in force belongs to the computer player, which this layer
// may not include: the program fills this table at start-up. Without it the
// editor edits a profile of its own, and loads and saves no presets.
struct _editor_ai {
    int* weight;  // 30 entries each, by unit type
    int* limit;
    void (*load_for_map)(std::string mapname) = nullptr;  // "maps/<mapname>.ai"
    void (*load_from_file)(std::string path) = nullptr;
    void (*load_default)() = nullptr;
    void (*save_preset)(std::string name) = nullptr;  // "ai/<name>.ai"
};
extern _editor_ai editor_ai;

// Screen 2: 2 to stay, 0 for the title menu.
int mapedit();
// The editor as on the program's first visit: the start screen next, every
// screen built afresh, the map and the unit table emptied.
void reset_editor();
// The sub-screens; each returns the next status.
int mfirst();
int mload();
int mnew();
int medit();
int mcheck();
int save_map();

// Queues a preview of the map file at (x, y), read into a scratch model
// (never into the world); a file the map reader refuses shows its reason.
void draw_minimap(int x, int y, std::string file);

// Painting helpers.
void draw_selection(int set, int x);
bitmapdat* set_datafile(int set);
void draw_trans_tile(int set, int num, int x, int y);
void remove_previous_HQ(int player, int ignorex, int ignorey);

// Resizing and copying.
int resize_map();
void move_tiles(int x1, int y1, int x2, int y2, int column, int row);

// The map check and the message box it shares with saving: "CLEAR" empties
// the box, "-" queues it, any other text is a line of it.
void map_message(std::string message);
bool HQ_exists(int playernum);
bool base_exists(int playernum);

// Names that become file names: 1 to 64 letters, digits, blanks, _ and -.
bool plain_file_name(const std::string& name);

// Reads "maps/<name>.map" through the game's map reader and, when it passes,
// puts it into the world and the unit table with its AI profile. False (the
// editor unchanged) with the reason otherwise.
bool editor_load_map(const std::string& name, std::string& why);
// Drops the starting units that the map reader would refuse: those outside
// the map and those beyond fifty for a player. Returns a line for each kind.
std::vector<std::string> drop_unloadable_units();
// Writes the map and its AI profile to "maps/<name>.map" and ".ai", each
// through a temporary file. False with the reason when either failed.
bool write_map_files(const std::string& name, std::string& why);
// Removes "maps/<mapname>.map" and ".ai".
void delete_map(std::string mapname);

// The AI-profile screen: 1 while open, 0 when "Done" closes it.
int do_aiselect();
// A listing callback: adds "ai/<name>.ai" as <name> to the list box `param`.
int add_aifiles(const char* filename, int attrib, void* param);
