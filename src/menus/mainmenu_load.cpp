// The load-game screen and the reader of saved games.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/savegame.h"
#include "menus/confirm_box.h"
#include "menus/mainmenu.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "present/draw.h"
#include "platform/input.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/particle.h"

namespace {

// A save of the largest map with every unit is some 200 KB; anything far
// beyond that is no saved game.
constexpr std::streamoff kMaxSaveBytes = 4 << 20;
constexpr size_t kMaxMapName = 200;

// Words of the file in order; every read says what it expected when it fails.
class save_reader {
public:
    explicit save_reader(std::string text) : in_(std::move(text)) {}

    bool word(std::string& w, const char* what) {
        if (in_ >> w) return true;
        return fail(std::string("the file ends before ") + what);
    }
    bool key(const char* k) {
        std::string w;
        if (!word(w, k)) return false;
        return w == k || fail("\"" + w + "\" where \"" + k + "\" belongs");
    }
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
        out = T(v);
        return true;
    }
    template <class T>
    bool keyed(const char* k, long lo, long hi, T& out) {
        return key(k) && value(k, lo, hi, out);
    }
    bool keyed_float(const char* k, float lo, float hi, float& out) {
        std::string w;
        if (!key(k) || !word(w, k)) return false;
        char* end = nullptr;
        const float f = std::strtof(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0' || !std::isfinite(f) || f < lo || f > hi)
            return fail(std::string(k) + " \"" + w + "\" is out of range");
        out = f;
        return true;
    }
    // The rest of the current line is dropped, the next one is the map name.
    bool last_line(std::string& line) {
        std::string rest;
        std::getline(in_, rest);
        if (!std::getline(in_, line) && line.empty()) return fail("the map name is missing");
        return true;
    }
    bool fail(const std::string& why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    const std::string& why() const { return why_; }

private:
    std::istringstream in_;
    std::string why_;
};

bool valid_type(int t) { return t >= 0 && t < NUM_UNITS; }
int capacity(int t) { return valid_type(t) ? unitstats[t].loadcapacity : 0; }

bool read_tiles(save_reader& r, _savedgame& s) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.l; ++x) {
            _savedgame::tile& t = s.tiles[x][y];
            if (!r.value("a tile", 0, 699, t.value) || !r.value("a tile owner", -1, 3, t.owner) ||
                !r.value("a fire flag", 0, 1, t.burning) || !r.value("a fire age", 0, 32767, t.burnedfor) ||
                !r.value("a derrick age", 0, 32767, t.turnsused))
                return false;
            if (!valid_tile_value(t.value)) return r.fail("tile " + std::to_string(t.value) + " is no tile");
        }
    return true;
}

// One cargo slot and its two sub-slots; loaded slots need a real unit type
// that its carrier can hold.
bool read_cargo(save_reader& r, _loadedunit& l, int k, int carrier) {
    const std::string slot = "unitload" + std::to_string(k);
    if (!r.keyed((slot + "loaded").c_str(), 0, 1, l.loaded) ||
        !r.keyed((slot + "type").c_str(), -1, NUM_UNITS - 1, l.type) ||
        !r.keyed_float((slot + "health").c_str(), -1, 10, l.health))
        return false;
    if (l.loaded && (k >= capacity(carrier) || !valid_type(l.type) || l.health <= 0))
        return r.fail(slot + " holds cargo the carrier can't take");
    for (int m = 0; m < 2; ++m) {
        _subload& sl = l.subload[m];
        const std::string n = std::to_string(m);
        if (!r.keyed((slot + "subloaded" + n).c_str(), 0, 1, sl.loaded) ||
            !r.keyed((slot + "subtype" + n).c_str(), -1, NUM_UNITS - 1, sl.type) ||
            !r.keyed_float((slot + "subhealth" + n).c_str(), -1, 10, sl.health))
            return false;
        if (sl.loaded && (!l.loaded || m >= capacity(l.type) || !valid_type(sl.type) || sl.health <= 0))
            return r.fail(slot + " sub-cargo " + n + " can't be carried");
    }
    return true;
}

bool read_unit(save_reader& r, _savedgame& s, _savedgame::unit& u, bool taken[50][50]) {
    if (!r.keyed("unittype", 0, NUM_UNITS - 1, u.type) || !r.keyed("unittilex", 0, s.l - 1, u.tilex) ||
        !r.keyed("unittiley", 0, s.h - 1, u.tiley) || !r.keyed_float("unithealth", 0, 10, u.health) ||
        !r.keyed("unitready", 0, 1, u.ready) || !r.keyed("unitattackdelay", 0, 32767, u.attackdelay) ||
        !r.keyed("unitcanmove", 0, 1, u.canmove))
        return false;
    if (u.health <= 0) return r.fail("a unit has no health");
    if (taken[u.tilex][u.tiley])
        return r.fail("two units stand on tile " + std::to_string(u.tilex) + "," + std::to_string(u.tiley));
    taken[u.tilex][u.tiley] = true;
    return read_cargo(r, u.load[0], 0, u.type) && read_cargo(r, u.load[1], 1, u.type);
}

bool read_seat(save_reader& r, _savedgame& s, _savedgame::seat& p, bool taken[50][50]) {
    if (!r.keyed("playing", 0, 1, p.playing) || !r.keyed("everplaying", 0, 1, p.everplaying)) return false;
    if (p.playing && !p.everplaying) return r.fail("a player plays who never played");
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
    if (s.time != -999 && s.time <= 0) return r.fail("the time limit is out of range");
    if (s.time != -999 && (s.turntime < 0 || s.turntime > s.time)) return r.fail("the turn time is out of range");
    if (!s.seats[s.pturn].playing) return r.fail("the player whose turn it is doesn't play");
    // The name later becomes a file name: a map label of a plain name only.
    const std::string name = s.mapname.size() > 5 ? s.mapname.substr(5) : "";
    const bool label = s.mapname.size() > 5 && s.mapname[0] == '(' && s.mapname[1] >= '2' && s.mapname[1] <= '4' &&
                       s.mapname.compare(2, 3, "P) ") == 0;
    bool plain = label && s.mapname.size() <= kMaxMapName && name[0] != '.' && name.find("..") == std::string::npos;
    for (unsigned char c : name) plain = plain && c >= 32 && c != 127 && c != '/' && c != '\\';
    return plain || r.fail("the map name \"" + s.mapname + "\" is no map label");
}

bool read_whole(const std::string& text, _savedgame& s, std::string& why) {
    save_reader r(text);
    bool taken[50][50] = {};
    bool ok = r.word(s.name, "the name") && r.value("the width", XTILES, MAP_MAX_L, s.l) &&
              r.value("the height", YTILES, MAP_MAX_H, s.h) && read_tiles(r, s);
    if (ok && s.name.size() > size_t(SAVE_NAME_MAX)) ok = r.fail("the name is too long");
    for (int p = 0; ok && p < 4; ++p) ok = read_seat(r, s, s.seats[p], taken);
    ok = ok && read_trailer(r, s);
    if (!ok) why = r.why();
    return ok;
}

void commit_unit(_player& p, int owner, const _savedgame::unit& u) {
    const int slot = p.create_unit(u.type, u.tilex, u.tiley, owner);
    if (slot < 0) return;  // the count is checked: 50 at most
    _unit& n = p.unit[slot];
    n.health = u.health;
    n.ready = u.ready;
    n.attackdelay = u.attackdelay;
    n.canmove = u.canmove;
    n.load[0] = u.load[0];
    n.load[1] = u.load[1];
}

}  // namespace

bool read_saved_game(const std::string& path, _savedgame& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "can't be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxSaveBytes) {
        why = "is too large to be a saved game";
        return false;
    }
    in.seekg(0);
    std::string text(size_t(size), '\0');
    in.read(&text[0], size);
    auto scratch = std::make_unique<_savedgame>();
    if (!in || !read_whole(text, *scratch, why)) {
        if (!in) why = "can't be read";
        return false;
    }
    out = *scratch;
    return true;
}

void commit_saved_game(const _savedgame& s) {
    worldmap.reset();
    worldmap.l = s.l;
    worldmap.h = s.h;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.l; ++x) {
            const _savedgame::tile& st = s.tiles[x][y];
            _tile& t = worldmap.tile[x][y];
            t.change_type(st.value / 100, st.value % 100);
            t.change_owner(st.owner);
            t.burning = st.burning;
            t.burnedfor = st.burnedfor;
            t.turnsused = st.turnsused;
        }
    for (int p = 0; p < 4; ++p) {
        _player& pl = player[p];
        const _savedgame::seat& ss = s.seats[p];
        pl.clear_units();
        pl.playing = ss.playing;
        pl.everplaying = ss.everplaying;
        if (!ss.everplaying) continue;
        numplayers = p + 1;
        pl.number = ss.number;
        currentcharacter[p] = size_t(ss.number) < character.size() ? character[size_t(ss.number)] : nullptr;
        pl.cash = ss.cash;
        pl.controller = ss.controller;
        pl.team = ss.team;
        pl.tookturn = ss.tookturn;
        pl.tintcolor = ss.tintcolor;
        pl.stats = ss.stats;
        for (const _savedgame::unit& u : ss.units) commit_unit(pl, p, u);
    }
    game->pturn = s.pturn;
    gameoptions.funding = s.funding;
    gameoptions.show_damage = s.show_damage;
    gameoptions.time = s.time;
    loaded_time = s.turntime;
    game->techlevel = s.techlevel;
    game->cashturns = s.cashturns;
    worldmap.set_name(s.mapname);
}

bool load_saved_game(const std::string& path, std::string& why) {
    auto s = std::make_unique<_savedgame>();
    if (!read_saved_game(path, *s, why)) return false;
    commit_saved_game(*s);
    game->loaded_from_file = true;
    game->game_just_started = true;
    minimap.create(false);
    clear_particles();
    counter.store(0);
    return true;
}

std::string slot_label(int slot) {
    std::ifstream in(savegame_path(slot));
    std::string name;
    if (!in) return EMPTY_SLOT_LABEL;
    std::getline(in, name);
    name = name.substr(0, name.find_first_of(" \t\r"));
    if (name.size() > size_t(SAVE_NAME_MAX)) name.resize(size_t(SAVE_NAME_MAX));
    return name;
}

// ---------------------------------------------------------------------------
// The screen

namespace {

struct load_screen {
    _button choice[10];
    _button delsave[9];
    confirm_box question;
    int asking = -1;  // the slot whose Delete waits for an answer
    std::string message;
};

load_screen& screen() {
    static load_screen s;
    return s;
}

int white() { return makecol(255, 255, 255); }

void build_slot(int i) { screen().choice[i].init(260, 80 + 40 * i, 140, 25, slot_label(i), 5, white()); }

void build_screen() {
    load_screen& s = screen();
    for (int i = 0; i < SAVE_SLOTS; ++i) {
        build_slot(i);
        s.delsave[i].init(425, 82 + 40 * i, 80, 20, "Delete", 5, white());
    }
    s.choice[9].init(10, 575, 100, 20, "Back", 0, white());
    s.question.build("Delete it", "Keep it");
    s.asking = -1;
    s.message.clear();
    gameoptions.reset();
}

// Deleting asks first; nothing else reacts while the question is open.
void ask_delete() {
    load_screen& s = screen();
    const int answer = s.question.ask("Delete \"" + s.choice[s.asking].get_text() + "\"?");
    if (answer == 1) {
        alleg::delete_file(savegame_path(s.asking));
        build_slot(s.asking);
    }
    if (answer >= 0) s.asking = -1;
}

}  // namespace

int do_gameload() {
    static bool first = true;
    load_screen& s = screen();
    if (first) {
        build_screen();
        first = false;
    }
    glb.draw(8, 0, 0, 1.0f);
    glb.draw(9, 0, 0, 1.0f);
    if (s.asking >= 0) {
        for (_button& b : s.choice) b.draw();
        ask_delete();
        draw_mouse(0);
        return MENU_LOAD;
    }
    int chosen = -1;
    for (int i = 0; i < 10; ++i) {
        s.choice[i].check();
        if (s.choice[i].clicked() && s.choice[i].get_text() != EMPTY_SLOT_LABEL) chosen = i;
        if (i == 9) break;
        s.delsave[i].check();
        if (s.delsave[i].clicked() && s.choice[i].get_text() != EMPTY_SLOT_LABEL) s.asking = i;
    }
    const bool debug = input::key(KEY_Z);
    if ((chosen >= 0 && chosen < SAVE_SLOTS) || debug) {
        const std::string path = chosen >= 0 && chosen < SAVE_SLOTS ? savegame_path(chosen) : DEBUG_SAVE_PATH;
        std::string why;
        if (load_saved_game(path, why)) {
            first = true;
            return 1;
        }
        // A missing debug save while Z is held is no news.
        if (!(debug && chosen < 0 && !alleg::exists(path))) {
            ostdebug("Couldn't load " + path + ": " + why);
            s.message = "That saved game can't be loaded.";
        }
    } else if (chosen == 9) {
        first = true;
        return MENU_TITLE;
    }
    if (!s.message.empty()) buffer_textout_centre_ex(med, s.message, 400, 450, makecol(255, 80, 80), 1.0f);
    draw_mouse(0);
    return MENU_LOAD;
}
