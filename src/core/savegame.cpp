/*
 * Turns the running game into text and replaces a save file with it in one step. The text is built
 * in memory first: header, tiles, seats with their units, then the turn and option values with the
 * map name last. replace_file() puts it on disk under a temporary name, runs it through the
 * loader's own checks and renames it over the target. Keys, their order and the value ranges are
 * shared with that loader, so a change to the format has to be made on both sides.
 */
#include "core/savegame.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"

const char* const EMPTY_SLOT_LABEL = "Empty";
const char* const DEBUG_SAVE_PATH = "saves/gamedebug.sav";
const char* const DEBUG_SAVE_NAME = "Debuggery";

std::string savegame_path(int slot) { return "saves/game" + std::to_string(slot) + ".sav"; }

bool valid_save_name(const std::string& name) {
    if (name.empty() || name.size() > size_t(SAVE_NAME_MAX) || name == EMPTY_SLOT_LABEL) return false;
    // The loader takes the name as one blank-delimited word, so a blank would split it and shift
    // all that follows. The unsigned type keeps bytes above 127 from reaching isgraph() as
    // negative numbers.
    for (unsigned char c : name)
        if (!std::isgraph(c)) return false;
    return true;
}

namespace {

// printf's %g: 10 stays 10, 7.5 stays 7.5.
std::string float_text(float f) {
    char buf[32];
    // Six significant digits are kept, so a health of 3.3333333 is saved as 3.33333.
    std::snprintf(buf, sizeof buf, "%g", double(f));
    return buf;
}

// The key brings its own trailing blank; without it key and value would run together into one
// word.
void put(std::ostream& out, const char* key, int v) { out << key << v << "\n"; }
void put(std::ostream& out, const char* key, float v) { out << key << float_text(v) << "\n"; }

void save_tiles(std::ostream& out) {
    for (int y = 0; y < worldmap.h; ++y) {
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            if (x > 0) out << " ";
            // Set and number share one value: set 2 with number 14 is written as 214.
            out << t.set * 100 + t.number << " " << t.owner << " " << (t.burning ? 1 : 0) << " " << t.burnedfor
                << " " << t.turnsused;
        }
        out << "\n";
    }
}

void save_unit(std::ostream& out, const _unit& u) {
    put(out, "unittype ", u.type);
    put(out, "unittilex ", u.tilex);
    put(out, "unittiley ", u.tiley);
    put(out, "unithealth ", u.health);
    put(out, "unitready ", u.ready);
    put(out, "unitattackdelay ", u.attackdelay);
    put(out, "unitcanmove ", u.canmove ? 1 : 0);
    // Both cargo slots and their sub-slots are written even when empty, because the loader expects
    // the same keys for each unit. The flag of sub-slot 0 in slot 1 has the key
    // "unitload1subloaded0".
    for (int k = 0; k < 2; ++k) {
        const _loadedunit& l = u.load[k];
        const std::string slot = "unitload" + std::to_string(k);
        put(out, (slot + "loaded ").c_str(), l.loaded);
        put(out, (slot + "type ").c_str(), l.type);
        put(out, (slot + "health ").c_str(), l.health);
        for (int m = 0; m < 2; ++m) {
            const _subload& s = l.subload[m];
            const std::string n = std::to_string(m) + " ";
            put(out, (slot + "subloaded" + n).c_str(), s.loaded);
            put(out, (slot + "subtype" + n).c_str(), s.type);
            put(out, (slot + "subhealth" + n).c_str(), s.health);
        }
    }
}

void save_player(std::ostream& out, const _player& p) {
    put(out, "playing ", p.playing ? 1 : 0);
    put(out, "everplaying ", p.everplaying ? 1 : 0);
    if (p.everplaying) {
        put(out, "number ", p.number);
        put(out, "cash ", p.cash);
        put(out, "controller ", p.controller);
        // The count must equal the number of unit blocks written below, since the loader reads
        // exactly that many. A defeated player gets 0 and no blocks, whatever its slots hold.
        put(out, "units ", p.playing ? p.units_in_play() : 0);
        put(out, "team ", p.team);
        put(out, "tookturn ", p.tookturn);
        put(out, "tintcolor ", p.tintcolor);
        put(out, "stat_raised ", p.stats.raised);
        put(out, "stat_spent ", p.stats.spent);
        put(out, "stat_produced ", p.stats.produced);
        put(out, "stat_killed ", p.stats.killed);
        put(out, "stat_lost ", p.stats.lost);
    }
    if (!p.playing) return;
    for (const _unit& u : p.unit)
        if (u.exists == 1) save_unit(out, u);
}

std::string whole_file(const std::string& name) {
    std::ostringstream out;
    out << name << "\n" << worldmap.l << "\n" << worldmap.h << "\n";
    save_map_and_players(out);
    out << "pturn " << game->pturn << "\n"
        << gameoptions.funding << "\n"
        << (gameoptions.show_damage ? 1 : 0) << "\n"
        << gameoptions.time << "\n"
        << game->time << "\n"
        << game->techlevel << "\n"
        << game->cashturns << "\n"
        << worldmap.get_name();
    return out.str();
}

bool read_back(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return bool(in);
}

}  // namespace

bool replace_file(const std::string& path, const std::string& text, std::string& why, const file_check& check) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        why = "can't create " + temp;
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Each call stands before "&& ok" so that it runs even after an earlier failure; otherwise a
    // failed write would skip fclose() and leak the handle.
    ok = std::fflush(f) == 0 && ok;
    // The data is forced to disk before the rename, so that the new name can't outlive a crash
    // while its contents are lost.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        why = "can't write " + temp;
    } else if (check) {
        // What reached the disk, as a reader will find it.
        std::string written, refused;
        if (!read_back(temp, written)) {
            ok = false;
            why = "can't read back " + temp;
        } else if (!check(written, refused)) {
            ok = false;
            why = "it would not load again: " + refused;
        }
    }
    // The temporary file lies in the same directory as the target, so the rename stays within one
    // directory and replaces the old save in one go. Any failure falls through to removing the
    // temporary file.
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    if (ok) why = "can't rename " + temp;
    std::remove(temp.c_str());
    return false;
}

void save_map_and_players(std::ostream& out) {
    save_tiles(out);
    for (const _player& p : player) save_player(out, p);
}

bool write_saved_game(const std::string& path, const std::string& name) {
    std::string why;
    if (!valid_save_name(name)) {
        why = "the name \"" + name + "\" would not read back";
    } else if (game && replace_file(path, whole_file(name), why, [](const std::string& text, std::string& refused) {
                   auto scratch = std::make_unique<_savedgame>();
                   return check_saved_text(text, *scratch, refused);
               })) {
        return true;
    } else if (!game) {
        why = "no game is running";
    }
    ostdebug("Couldn't save the game to " + path + ": " + why);
    return false;
}

void debug_savegame() { write_saved_game(DEBUG_SAVE_PATH, DEBUG_SAVE_NAME); }
