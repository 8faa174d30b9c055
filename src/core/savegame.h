// Saved games: the plain-text file of a running game, written whole into a
// slot or into the debug save.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/player.h"
#include "core/units.h"

constexpr int SAVE_SLOTS = 9;
constexpr int SAVE_NAME_MAX = 15;
// The caption of a slot without a save; no save may take it as its name.
extern const char* const EMPTY_SLOT_LABEL;
extern const char* const DEBUG_SAVE_PATH;
extern const char* const DEBUG_SAVE_NAME;

// "saves/game<slot>.sav".
std::string savegame_path(int slot);

// A name that reads back as the same single word: 1 to 15 printable
// characters without blanks, and not the empty-slot label.
bool valid_save_name(const std::string& name);

// Checks the text a file holds; false with the reason.
using file_check = std::function<bool(const std::string& text, std::string& why)>;

// Writes `text` to `path`: the bytes reach the disk under a temporary name
// first, are read back and passed through `check` when one is given, and only
// a complete file that passed is renamed over `path`, so a failed write
// leaves the old file as it was. False with the reason in `why`.
bool replace_file(const std::string& path, const std::string& text, std::string& why, const file_check& check = {});

// The body: the tiles, then the players with their units.
void save_map_and_players(std::ostream& out);

// The whole file (header, body, trailer) for `name`. It is written beside the
// slot and renamed over it only once it is complete on disk and the reader's
// checks accept it, so a failed or interrupted save, or one that would not
// load again, leaves the old file as it was. False when nothing was saved
// (the reason is logged).
bool write_saved_game(const std::string& path, const std::string& name);

// "saves/gamedebug.sav", written at every turn start of a local game.
void debug_savegame();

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
// The same checks on a saved game's text.
bool check_saved_text(const std::string& text, _savedgame& out, std::string& why);
