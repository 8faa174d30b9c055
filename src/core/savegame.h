// Saved games: the plain-text file of a running game, written whole into a
// slot or into the debug save.
#pragma once

#include <ostream>
#include <string>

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

// Writes `text` to `path`: the bytes reach the disk under a temporary name
// first and only a complete file is renamed over `path`, so a failed write
// leaves the old file as it was. False with the reason in `why`.
bool replace_file(const std::string& path, const std::string& text, std::string& why);

// The body: the tiles, then the players with their units.
void save_map_and_players(std::ostream& out);

// The whole file (header, body, trailer) for `name`. It is written beside the
// slot and renamed over it only once it is complete on disk, so a failed or
// interrupted save leaves the old file as it was. False when nothing was
// saved (the reason is logged).
bool write_saved_game(const std::string& path, const std::string& name);

// "saves/gamedebug.sav", written at every turn start of a local game.
void debug_savegame();
