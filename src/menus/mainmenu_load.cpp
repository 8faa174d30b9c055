// The load-game screen, and putting a checked saved game into the world.
#include <fstream>
#include <memory>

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

// Adds one saved unit to the player. create_unit picks the slot from type, place and owner, and
// the saved state is written over the new unit afterwards, so the order of the two steps matters.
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

// Nothing is checked again here: the sizes index the tile arrays as they come, so s must already
// have passed read_saved_game. The tiles are in place before the units are created on them.
void commit_saved_game(const _savedgame& s) {
    worldmap.reset();
    worldmap.l = s.l;
    worldmap.h = s.h;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.l; ++x) {
            const _savedgame::tile& st = s.tiles[x][y];
            _tile& t = worldmap.tile[x][y];
            // One number holds both parts of the tile type: 305 becomes change_type(3, 5).
            t.change_type(st.value / 100, st.value % 100);
            t.change_owner(st.owner);
            t.burning = st.burning;
            t.burnedfor = st.burnedfor;
            t.turnsused = st.turnsused;
        }
    for (int p = 0; p < 4; ++p) {
        _player& pl = player[p];
        const _savedgame::seat& ss = s.seats[p];
        // Units are cleared before the test for an unused seat, so a seat that takes no part in
        // the saved game doesn't keep units of the game before.
        pl.clear_units();
        pl.playing = ss.playing;
        pl.everplaying = ss.everplaying;
        if (!ss.everplaying) continue;
        // Ends as the highest seat ever played plus one, not as a count: seats 0 and 2 alone give
        // 3.
        numplayers = p + 1;
        pl.number = ss.number;
        // The cast turns a negative number into a huge one, so the single comparison catches both
        // ends of the range and leaves a null character.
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

// The file goes into a record of its own first, and a failed read returns before commit_saved_game
// runs.
bool load_saved_game(const std::string& path, std::string& why) {
    auto s = std::make_unique<_savedgame>();
    if (!read_saved_game(path, *s, why)) return false;
    commit_saved_game(*s);
    game->loaded_from_file = true;
    game->game_just_started = true;
    // Comes after the commit, because the minimap has to picture the tiles just loaded.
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
    // Keeps the first word of the first line: "Anna 3" gives "Anna". The \r in the set drops the
    // end of a Windows line, and without a match the whole line stays.
    name = name.substr(0, name.find_first_of(" \t\r"));
    if (name.size() > size_t(SAVE_NAME_MAX)) name.resize(size_t(SAVE_NAME_MAX));
    return name;
}

// ---------------------------------------------------------------------------
// The screen

namespace {

// choice[9] is Back, the entries before it are the slots; delsave has no tenth button because Back
// has nothing to delete.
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

// Reads the label from disk each time, so calling it again after a deletion brings the button up
// to date. Rows are 40 pixels apart: slot 3 sits at y = 200.
void build_slot(int i) { screen().choice[i].init(260, 80 + 40 * i, 140, 25, slot_label(i), 5, white()); }

// Runs once per visit, so the slot files are not opened on each tick.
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
    ostdebug("Entered the load game screen");
}

// Deleting asks first; nothing else reacts while the question is open.
void ask_delete() {
    load_screen& s = screen();
    const int answer = s.question.ask("Delete \"" + s.choice[s.asking].get_text() + "\"?");
    if (answer == 1) {
        alleg::delete_file(savegame_path(s.asking));
        build_slot(s.asking);
    }
    // A negative answer means the question is still open: asking stays set and the question is put
    // again on the next tick.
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
    // The slot buttons are drawn but not checked here, so a click meant for the question can't
    // load a game behind it.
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
        // The question itself opens on the next tick, since asking was tested above.
        if (s.delsave[i].clicked() && s.choice[i].get_text() != EMPTY_SLOT_LABEL) s.asking = i;
    }
    const bool debug = input::key(KEY_Z);
    if ((chosen >= 0 && chosen < SAVE_SLOTS) || debug) {
        // A clicked slot wins over the debug key; the debug path is taken when Z is held without
        // one.
        const std::string path = chosen >= 0 && chosen < SAVE_SLOTS ? savegame_path(chosen) : DEBUG_SAVE_PATH;
        std::string why;
        if (load_saved_game(path, why)) {
            // Makes the next visit build the screen again, with labels read afresh and the old
            // message gone.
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
    // The message stays up until the screen is built again.
    if (!s.message.empty()) buffer_textout_centre_ex(med, s.message, 400, 450, makecol(255, 80, 80), 1.0f);
    draw_mouse(0);
    return MENU_LOAD;
}
