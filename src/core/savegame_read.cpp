// The reader of saved games: every word of the file is checked into a scratch
// record before anything of the world changes. The writer checks what it
// wrote with the same rules.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/savegame.h"
#include "core/units.h"

namespace {

// A save of the largest map with every unit is some 200 KB; anything far
// beyond that is no saved game.
constexpr std::streamoff kMaxSaveBytes = 4 << 20;
// Counts the whole label, including its five-character player prefix.
constexpr size_t kMaxMapName = 200;

// Words of the file in order; every read says what it expected when it fails.
class save_reader {
public:
    explicit save_reader(std::string text) : in_(std::move(text)) {}

    // Words are split at any blank or line end, so the line breaks in the file matter only to
    // last_line().
    bool word(std::string& w, const char* what) {
        if (in_ >> w) return true;
        return fail(std::string("the file ends before ") + what);
    }
    bool key(const char* k) {
        std::string w;
        if (!word(w, k)) return false;
        return w == k || fail("\"" + w + "\" where \"" + k + "\" belongs");
    }
    // The whole word must be a decimal number: "12x" stops strtol() at the x and is refused. errno
    // is cleared first because strtol() sets it on overflow but doesn't reset it on success.
    bool integer(const char* what, long lo, long hi, long& v) {
        std::string w;
        if (!word(w, what)) return false;
        errno = 0;
        char* end = nullptr;
        v = std::strtol(w.c_str(), &end, 10);
        if (errno != 0 || end == w.c_str() || *end != '\0') return fail(std::string(what) + " \"" + w + "\" is no number");
        if (v < lo || v > hi) return fail(std::string(what) + " " + w + " is out of range");
        return true;
    }
    template <class T>
    bool value(const char* what, long lo, long hi, T& out) {
        long v = 0;
        if (!integer(what, lo, hi, v)) return false;
        // The cast loses nothing as long as the caller's limits fit T, which is why fields held in
        // a short are read with 32767 as their upper limit. On failure out keeps its old value.
        out = T(v);
        return true;
    }
    template <class T>
    bool keyed(const char* k, long lo, long hi, T& out) {
        // The key doubles as the field's name in the error message.
        return key(k) && value(k, lo, hi, out);
    }
    bool keyed_float(const char* k, float lo, float hi, float& out) {
        std::string w;
        if (!key(k) || !word(w, k)) return false;
        char* end = nullptr;
        const float f = std::strtof(w.c_str(), &end);
        // isfinite() is needed besides the limits: a NaN compares false with both and would
        // otherwise pass.
        if (end == w.c_str() || *end != '\0' || !std::isfinite(f) || f < lo || f > hi)
            return fail(std::string(k) + " \"" + w + "\" is out of range");
        out = f;
        return true;
    }
    // The rest of the current line is dropped, the next one is the map name.
    bool last_line(std::string& line) {
        std::string rest;
        // Reading the last number leaves the stream just before its line end, so this first
        // getline() consumes that remainder. Without it the map name would come out empty.
        std::getline(in_, rest);
        if (!std::getline(in_, line) && line.empty()) return fail("the map name is missing");
        return true;
    }
    bool fail(const std::string& why) {
        // The first reason is kept, since later failures may only follow from it. Returning false
        // lets callers write "return fail(...)".
        if (why_.empty()) why_ = why;
        return false;
    }
    const std::string& why() const { return why_; }

private:
    std::istringstream in_;
    std::string why_;
};

bool valid_type(int t) { return t >= 0 && t < NUM_UNITS; }
// An invalid type has room for nothing, which also keeps it from indexing unitstats.
int capacity(int t) { return valid_type(t) ? unitstats[t].loadcapacity : 0; }

bool read_tiles(save_reader& r, _savedgame& s) {
    // Rows run outermost, as in the writer, although the array is indexed by x first.
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.l; ++x) {
            _savedgame::tile& t = s.tiles[x][y];
            if (!r.value("a tile", 0, 699, t.value) || !r.value("a tile owner", -1, 3, t.owner) ||
                !r.value("a fire flag", 0, 1, t.burning) || !r.value("a fire age", 0, 32767, t.burnedfor) ||
                !r.value("a derrick age", 0, 32767, t.turnsused))
                return false;
            // The limits above admit any value from 0 to 699; this rejects those among them that
            // stand for no tile.
            if (!valid_tile_value(t.value)) return r.fail("tile " + std::to_string(t.value) + " is no tile");
        }
    return true;
}

// One cargo slot and its two sub-slots; loaded slots need a real unit type
// that its carrier can hold.
bool read_cargo(save_reader& r, _loadedunit& l, int k, int carrier) {
    const std::string slot = "unitload" + std::to_string(k);
    // An empty slot may carry -1 as type and health, so the limits here are loose and the stricter
    // test applies to loaded slots.
    if (!r.keyed((slot + "loaded").c_str(), 0, 1, l.loaded) ||
        !r.keyed((slot + "type").c_str(), -1, NUM_UNITS - 1, l.type) ||
        !r.keyed_float((slot + "health").c_str(), -1, 10, l.health))
        return false;
    // Slot numbers start at 0, so a carrier with capacity 1 may fill slot 0, while slot 1 is
    // refused because 1 >= 1.
    if (l.loaded && (k >= capacity(carrier) || !valid_type(l.type) || l.health <= 0))
        return r.fail(slot + " holds cargo the carrier can't take");
    for (int m = 0; m < 2; ++m) {
        _subload& sl = l.subload[m];
        const std::string n = std::to_string(m);
        if (!r.keyed((slot + "subloaded" + n).c_str(), 0, 1, sl.loaded) ||
            !r.keyed((slot + "subtype" + n).c_str(), -1, NUM_UNITS - 1, sl.type) ||
            !r.keyed_float((slot + "subhealth" + n).c_str(), -1, 10, sl.health))
            return false;
        // Sub-cargo is measured against the capacity of the cargo unit, not of the outer carrier,
        // and needs that cargo to be present.
        if (sl.loaded && (!l.loaded || m >= capacity(l.type) || !valid_type(sl.type) || sl.health <= 0))
            return r.fail(slot + " sub-cargo " + n + " can't be carried");
    }
    return true;
}

// taken is shared by all four seats, so units of different players can't claim the same tile
// either. The coordinates are checked against the map size before they index it.
bool read_unit(save_reader& r, _savedgame& s, _savedgame::unit& u, bool taken[50][50]) {
    if (!r.keyed("unittype", 0, NUM_UNITS - 1, u.type) || !r.keyed("unittilex", 0, s.l - 1, u.tilex) ||
        !r.keyed("unittiley", 0, s.h - 1, u.tiley) || !r.keyed_float("unithealth", 0, 10, u.health) ||
        !r.keyed("unitready", 0, 1, u.ready) || !r.keyed("unitattackdelay", 0, 32767, u.attackdelay) ||
        !r.keyed("unitcanmove", 0, 1, u.canmove))
        return false;
    // The float limits include 0, so a unit with exactly zero health is caught here.
    if (u.health <= 0) return r.fail("a unit has no health");
    if (taken[u.tilex][u.tiley])
        return r.fail("two units stand on tile " + std::to_string(u.tilex) + "," + std::to_string(u.tiley));
    taken[u.tilex][u.tiley] = true;
    return read_cargo(r, u.load[0], 0, u.type) && read_cargo(r, u.load[1], 1, u.type);
}

bool read_seat(save_reader& r, _savedgame& s, _savedgame::seat& p, bool taken[50][50]) {
    if (!r.keyed("playing", 0, 1, p.playing) || !r.keyed("everplaying", 0, 1, p.everplaying)) return false;
    if (p.playing && !p.everplaying) return r.fail("a player plays who never played");
    // The writer stops after the two flags for a seat that never played, so reading on would
    // swallow the next seat's words.
    if (!p.everplaying) return true;
    int count = 0;
    _uselessstats& st = p.stats;
    if (!r.keyed("number", 0, 2, p.number) || !r.keyed("cash", 0, 1000000000, p.cash) ||
        !r.keyed("controller", 0, 3, p.controller) || !r.keyed("units", 0, 50, count) ||
        !r.keyed("team", 1, 4, p.team) || !r.keyed("tookturn", 0, 1000000000, p.tookturn) ||
        !r.keyed("tintcolor", 0, 0xffffff, p.tintcolor) || !r.keyed("stat_raised", 0, 2147483647L, st.raised) ||
        !r.keyed("stat_spent", 0, 2147483647L, st.spent) || !r.keyed("stat_produced", 0, 2147483647L, st.produced) ||
        !r.keyed("stat_killed", 0, 2147483647L, st.killed) || !r.keyed("stat_lost", 0, 2147483647L, st.lost))
        return false;
    // Units are written only for a player still in the game.
    if (!p.playing && count > 0) return r.fail("a defeated player has units");
    // The count was limited to 50 above, which matches the slots a player has.
    p.units.resize(size_t(count));
    for (_savedgame::unit& u : p.units)
        if (!read_unit(r, s, u, taken)) return false;
    return true;
}

bool read_trailer(save_reader& r, _savedgame& s) {
    if (!r.keyed("pturn", 0, 3, s.pturn) || !r.value("the funding", 0, 1000000, s.funding) ||
        !r.value("the damage flag", 0, 1, s.show_damage) || !r.value("the time limit", -999, 1000000, s.time) ||
        !r.value("the turn time", -1000000, 1000000, s.turntime) || !r.value("the tech level", 1, 3, s.techlevel) ||
        !r.value("the derrick lifetime", 0, 1000, s.cashturns) || !r.last_line(s.mapname))
        return false;
    // The limit was first read with a wide range so that -999, meaning none, could pass; the
    // values between it and 1 are ruled out here. With a limit of 600 the turn time must lie from
    // 0 to 600.
    if (s.time != -999 && s.time <= 0) return r.fail("the time limit is out of range");
    if (s.time != -999 && (s.turntime < 0 || s.turntime > s.time)) return r.fail("the turn time is out of range");
    // pturn was limited to 0 to 3 above, and the seats have been read by now, so this must stay
    // behind read_seat().
    if (!s.seats[s.pturn].playing) return r.fail("the player whose turn it is doesn't play");
    // The name later becomes a file name: a map label of a plain name only.
    const std::string name = s.mapname.size() > 5 ? s.mapname.substr(5) : "";
    const bool label = s.mapname.size() > 5 && s.mapname[0] == '(' && s.mapname[1] >= '2' && s.mapname[1] <= '4' &&
                       s.mapname.compare(2, 3, "P) ") == 0;
    // label implies more than five characters, so name[0] exists whenever it is looked at. A
    // leading dot, ".." and, below, both slashes and control characters are refused, so the name
    // can't lead into another directory.
    bool plain = label && s.mapname.size() <= kMaxMapName && name[0] != '.' && name.find("..") == std::string::npos;
    for (unsigned char c : name) plain = plain && c >= 32 && c != 127 && c != '/' && c != '\\';
    return plain || r.fail("the map name \"" + s.mapname + "\" is no map label");
}

bool read_whole(const std::string& text, _savedgame& s, std::string& why) {
    save_reader r(text);
    bool taken[50][50] = {};
    // Each step runs only if the one before succeeded. Width and height must come before the
    // tiles, because they bound the loops and the array indices.
    bool ok = r.word(s.name, "the name") && r.value("the width", XTILES, MAP_MAX_L, s.l) &&
              r.value("the height", YTILES, MAP_MAX_H, s.h) && read_tiles(r, s);
    if (ok && s.name.size() > size_t(SAVE_NAME_MAX)) ok = r.fail("the name is too long");
    for (int p = 0; ok && p < 4; ++p) ok = read_seat(r, s, s.seats[p], taken);
    ok = ok && read_trailer(r, s);
    if (!ok) why = r.why();
    return ok;
}

}  // namespace

bool check_saved_text(const std::string& text, _savedgame& out, std::string& why) {
    // Parsing fills a scratch record that is copied over once everything has passed, so a failure
    // halfway leaves out untouched.
    auto scratch = std::make_unique<_savedgame>();
    if (!read_whole(text, *scratch, why)) return false;
    out = *scratch;
    return true;
}

bool read_saved_game(const std::string& path, _savedgame& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "can't be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg() returns -1 on failure, which the first test catches. The size is limited before the
    // string is allocated, so a huge file costs no memory.
    if (size < 0 || size > kMaxSaveBytes) {
        why = "is too large to be a saved game";
        return false;
    }
    in.seekg(0);
    std::string text(size_t(size), '\0');
    in.read(&text[0], size);
    // A read that comes up short sets the fail state, so a file that shrank meanwhile is refused.
    // An empty file passes here and fails in the checks, where the name is expected.
    if (!in) {
        why = "can't be read";
        return false;
    }
    return check_saved_text(text, out, why);
}
