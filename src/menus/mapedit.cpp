/*
 * Runs the map editor one tick at a time: mapedit calls the function of the current sub-screen,
 * which draws itself, reads its buttons and returns the status for the next tick. The start,
 * new-map and load screens share the option buttons, so each sets them up when its first flag is
 * set, and sets that flag again on leaving. Editing works directly on worldmap and the unit table,
 * and map_changed decides whether the start screen asks before that work may go. Previews read
 * into a scratch map, so pointing at a list entry leaves the world alone.
 */
#include "menus/mapedit.h"

#include <memory>

#include "core/map.h"
#include "core/mapunit.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "menus/confirm_box.h"
#include "menus/mapedit_parts.h"
#include "menus/maplist.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/sound.h"

_button option[34];
bool map_changed = false;

namespace {

constexpr int kBackground = 13;  // picture of the misc set behind every editor screen
// Rows are 15 pixels high from y = 20, so 22 of them end at 350, the bottom of the list's frame.
constexpr int kListRows = 22;

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }

void background() { glb.draw(kBackground, 0, 0, 1.0f); }

std::string map_path(const std::string& name) { return "maps/" + name + ".map"; }

// ---------------------------------------------------------------------------
// Start screen

enum start_choice { CHOICE_NEW = 0, CHOICE_LOAD = 1, CHOICE_BACK = 2, CHOICE_CONTINUE = 3 };

// New and Load leave the map and map_changed as they are. The map is replaced when Create New is
// pressed or a load succeeds, so backing out of either screen still leaves it there to continue.
// Back empties the editor at once.
int act_on(int choice) {
    switch (choice) {
    case CHOICE_NEW: return EDIT_NEW;
    case CHOICE_LOAD: return EDIT_LOAD;
    case CHOICE_BACK:
        worldmap.reset();
        clear_all_units();
        map_changed = false;
        play_song(title_music);
        return EDIT_LEAVE;
    default: return EDIT_PAINT;
    }
}

// The question before unsaved work goes: Discard goes on, Keep stays.
struct discard_question {
    _button discard, keep;
    void build() {
        discard.init(260, 320, 120, 20, "Discard", 0, white());
        keep.init(420, 320, 120, 20, "Keep Editing", 0, white());
    }
    // 1 discard, 0 keep, -1 no answer yet.
    int ask() {
        buffer_rectfill(220, 250, 580, 355, makecol(128, 128, 128), 1.0f);
        buffer_rect(220, 250, 580, 355, white(), 1.0f);
        buffer_textout_centre_ex(normal, "This map has changes that are not saved.", 400, 270, black(), 1.0f);
        buffer_textout_centre_ex(normal, "Discard them?", 400, 290, black(), 1.0f);
        discard.check();
        keep.check();
        const bool d = discard.clicked(), k = keep.clicked();
        return d ? 1 : k ? 0 : -1;
    }
};

// ---------------------------------------------------------------------------
// Load screen and previews

// A map file read for a preview, kept while the pointer stays on its entry.
struct preview_state {
    std::string previous;
    bool readable = false;
    std::string why;
    _minimap picture;
    std::vector<_mapfile::record> units;
    int blink = 0;
};

preview_state& preview() {
    static preview_state p;
    return p;
}

void read_preview(preview_state& p, const std::string& file) {
    ostdebug("Recreating minimap...");
    ostdebug("  Reading data from file...");
    auto m = std::make_unique<_mapfile>();
    p.readable = read_map_file(file.c_str(), -1, *m, p.why);
    p.units.clear();
    // Dropped before the result is looked at, so a refused file doesn't keep the picture of the
    // one before.
    p.picture.destroy();
    if (p.readable) {
        auto scratch = std::make_unique<_map>();
        scratch->reset();
        scratch->l = m->l;
        scratch->h = m->h;
        for (int y = 0; y < m->h; ++y)
            for (int x = 0; x < m->l; ++x) {
                // The file's number holds both parts of the type: 412 becomes change_type(4, 12).
                scratch->tile[x][y].change_type(m->value[x][y] / 100, m->value[x][y] % 100);
                scratch->tile[x][y].change_owner(m->owner[x][y]);
            }
        p.units = m->units;
        ostdebug("  ...done.  Calling minimap.create()...");
        p.picture.create(*scratch, false);
        ostdebug("  Done");
    }
    p.picture.a = 1.0f;
    // Set for a refused file too; otherwise draw_minimap would read it again on every tick the
    // pointer rests on it.
    p.previous = file;
}

// The load screen's list as it was built.
struct load_state {
    bool first = true;
    int lscroll = 0;
    int mapnum = 0;
    std::string refused;  // the map whose refusal was logged last
    std::string asking;   // the map whose deletion waits for an answer
    confirm_box question;
};

load_state& loading() {
    static load_state s;
    return s;
}

// Has the next mload tick read the list again and start at its top. The refused name stays, so its
// refusal isn't logged again.
void rearm_load(load_state& s) {
    s.first = true;
    s.lscroll = 0;
}

void build_load_screen(load_state& s) {
    option[0].init(10, 575, 100, 20, "Back", 0, white());
    refresh_maplist();
    s.mapnum = int(mapnames.size());
    // Up and Down are set up only when the list doesn't fit. mload tests the same condition before
    // touching them, since option[1] and option[2] may otherwise still be another screen's
    // buttons.
    if (s.mapnum > kListRows) {
        option[1].init(195, 355, 85, 20, "Up", 0, white());
        option[2].init(285, 355, 85, 20, "Down", 0, white());
    }
    s.question.build("Delete it", "Keep it");
    s.asking.clear();
    s.first = false;
}

void draw_load_frame(const load_state& s) {
    background();
    // Two lines of the normal font with a margin: the second must not touch the frame.
    buffer_rectfill(195, 455, 370, 486, black(), 1.0f);
    buffer_rect(195, 455, 370, 486, makecol(192, 192, 192), 1.0f);
    buffer_textout_centre_ex(normal, "Left mouse: Select", 280, 458, white(), 1.0f);
    buffer_textout_centre_ex(normal, "Right mouse: Delete", 280, 471, makecol(255, 0, 0), 1.0f);
    buffer_rect(195, 15, 370, 350, makecol(192, 192, 192), 1.0f);
    buffer_rectfill(196, 16, 369, 349, black(), 1.0f);
    // mapnum counts mapnames while the text comes from maplist, so the row is held within both.
    for (int r = s.lscroll; r < s.mapnum && r < s.lscroll + kListRows && r < int(maplist.size()); ++r)
        buffer_textout_ex(normal, maplist[size_t(r)], 200, 20 + 15 * (r - s.lscroll), white(), 1.0f);
    if (s.mapnum == 0) buffer_textout_ex(normal, "No maps found", 200, 20, makecol(255, 0, 0), 1.0f);
}

// The entry under the pointer, or -1.
int hovered_entry(const load_state& s) {
    const int mx = input::mouse_x(), my = input::mouse_y();
    if (mx <= 200 || mx > 369 || my <= 15 || my > 349) return -1;
    // At y = 50 with lscroll 5 this is 30 / 15 + 5 = entry 7. The division cuts toward zero, so
    // the few pixels above the first line (y 16 to 19) still give the first row, and y = 349 gives
    // row 21, the last one shown.
    const int i = (my - 20) / 15 + s.lscroll;
    return i >= 0 && i < s.mapnum && i < int(mapnames.size()) ? i : -1;
}

// ---------------------------------------------------------------------------
// New-map screen

// A profile that differs from the one saved with the map is unsaved work.
void load_default_profile() {
    if (!editor_ai.load_default) return;
    // Weights first, limits behind them, so the limit of type i is found at MAX_UNIT_TYPES + i.
    // The copy is needed because load_default overwrites the tables in place.
    std::vector<int> before(editor_ai.weight, editor_ai.weight + MAX_UNIT_TYPES);
    before.insert(before.end(), editor_ai.limit, editor_ai.limit + MAX_UNIT_TYPES);
    editor_ai.load_default();
    for (int i = 0; i < MAX_UNIT_TYPES; ++i)
        if (editor_ai.weight[i] != before[size_t(i)] || editor_ai.limit[i] != before[size_t(MAX_UNIT_TYPES + i)])
            map_changed = true;
}

struct new_state {
    bool first = true;
    // Floats, because a held button moves them by quarter tiles. Display and creation cut the
    // fraction: 20.75 is still 20.
    float length = 20, height = 18;
};
new_state new_screen;

struct start_state {
    bool first = true;
    int asking = -1;  // the choice that waits for an answer
    discard_question question;
};
start_state start_screen;

struct editor_state {
    int status = EDIT_START;
    bool first = true;
};
editor_state editor;

}  // namespace

// Only the first flag and the pending choice of the start screen are reset, since mfirst builds
// its buttons and question again when first is set.
void reset_start_screens() {
    editor = editor_state();
    start_screen.first = true;
    start_screen.asking = -1;
    new_screen = new_state();
    loading() = load_state();
    // Cleared together with the picture: if the name stayed, draw_minimap would take the file as
    // already read and have no picture to draw.
    preview().previous.clear();
    preview().picture.destroy();
}

// Doesn't empty the map and units itself. The fresh editor state has first set, and the next
// mapedit tick does it.
void reset_editor() {
    reset_start_screens();
    reset_paint_screen();
    reset_tile_dialogs();
    reset_check_and_save();
    reset_ai_screen();
    map_changed = false;
}

// ---------------------------------------------------------------------------

bool plain_file_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        // Written as plain ranges so that the locale has no say and accented letters are refused.
        // Dots and slashes fail as well, which keeps a name inside the folder it is joined to.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != ' ' && c != '_' && c != '-') return false;
    }
    return true;
}

bool editor_load_map(const std::string& name, std::string& why) {
    auto m = std::make_unique<_mapfile>();
    // The whole file is read and judged before the world is touched, which is what leaves the
    // editor unchanged on a failure.
    if (!read_map_file(map_path(name).c_str(), MAX_MAP_UNITS, *m, why)) return false;
    // Fresh tiles: no unit reference or fire of an earlier game stays behind.
    worldmap.reset();
    worldmap.set_name(name);
    worldmap.l = m->l;
    worldmap.h = m->h;
    for (int y = 0; y < m->h; ++y)
        for (int x = 0; x < m->l; ++x) {
            worldmap.tile[x][y].change_type(m->value[x][y] / 100, m->value[x][y] % 100);
            worldmap.tile[x][y].change_owner(m->owner[x][y]);
        }
    // The unit table is separate from the tiles, so resetting the map isn't enough: old units must
    // go before the file's are added.
    clear_all_units();
    for (const _mapfile::record& r : m->units) new_unit(r.x, r.y, r.type, r.player, 0);
    if (editor_ai.load_for_map) editor_ai.load_for_map(name);
    minimap.create(false);
    // What is in the editor now equals the file, so there is nothing to ask about until the next
    // edit.
    map_changed = false;
    return true;
}

void delete_map(std::string mapname) {
    // An empty name would otherwise build the paths "maps/.map" and "maps/.ai".
    if (mapname.empty()) return;
    alleg::delete_file(map_path(mapname));
    alleg::delete_file("maps/" + mapname + ".ai");
}

void draw_minimap(int x, int y, std::string file) {
    preview_state& p = preview();
    // Reads the file only when the name changes. A file that was replaced under the same name
    // needs previous cleared, as mload does after a deletion.
    if (file != p.previous) {
        if (!alleg::exists(file)) return;
        read_preview(p, file);
    }
    buffer_rectfill(x, y, x + 150, y + 150, black(), 1.0f);
    if (!p.readable) {
        multiline_textout_ex(normal, "Can't be loaded: " + p.why, x + 5, y + 5, 140, makecol(255, 0, 0), 1.0f);
        return;
    }
    // Centres the picture in the 150-pixel box: one 60 pixels wide starts 45 pixels in.
    const int ix = x + (150 - p.picture.l) / 2, iy = y + (150 - p.picture.h) / 2;
    if (p.picture.bmp) buffer_draw_sprite(p.picture.bmp, ix, iy, 1.0f);
    // The unit dots blink as on the minimap of a game.
    if (++p.blink > 100) p.blink = 0;
    if (p.blink / 50 != 0) return;
    for (const _mapfile::record& u : p.units)
        buffer_mapblip(ix + 3 * u.x - 2, iy + 3 * u.y - 2, player[u.player].tintcolor, 1.0f);
}

int mapedit() {
    // A reference, so each assignment in the switch below is kept for the next tick.
    int& status = editor.status;
    const int was = status;
    if (editor.first) {
        worldmap.reset();
        clear_all_units();
        minimap.create(false);
        editor.first = false;
    }
    switch (status) {
    case EDIT_START: status = mfirst(); break;
    case EDIT_LOAD: status = mload(); break;
    case EDIT_NEW: status = mnew(); break;
    case EDIT_PAINT: status = medit(); break;
    case EDIT_CHECK: status = mcheck(); break;
    case EDIT_SAVE: status = save_map(); break;
    // Leaving takes two ticks: mfirst returns EDIT_LEAVE, and the next call lands here. The status
    // goes back to the start screen first, so that a later visit doesn't leave again at once.
    case EDIT_LEAVE: status = EDIT_START; return SCREEN_MENU;
    default: break;
    }
    // Buttons of successive screens can share a place, such as Back on the start and load screens,
    // so a press that changed the screen must not carry over to the next.
    if (status != was) input::forget_held();
    return SCREEN_MAPEDIT;
}

int mfirst() {
    bool& first = start_screen.first;
    int& asking = start_screen.asking;
    discard_question& question = start_screen.question;
    if (first) {
        clear_particles();
        play_song(battlemenu_music);
        option[0].init(230, 575, 100, 20, "New Map", 0, white());
        option[1].init(340, 575, 100, 20, "Load Map", 0, white());
        option[2].init(10, 575, 100, 20, "Back", 0, white());
        option[3].init(450, 575, 100, 20, "Continue Map", 0, white());
        question.build();
        asking = -1;
        first = false;
        ostdebug("Entered the map editor's start screen");
    }
    background();
    int choice = -1;
    if (asking >= 0) {
        // 1 takes up the stored choice below as if it had just been clicked, 0 closes the
        // question, and -1 keeps it open.
        const int answer = question.ask();
        draw_mouse(0);
        if (answer == 0) asking = -1;
        if (answer != 1) return EDIT_START;
        choice = asking;
    } else {
        bool c[4];
        // Checked in a loop of their own, because the loop that picks the choice stops at the
        // first hit and would skip the buttons after it.
        for (int i = 0; i < 4; ++i) option[i].check();
        for (int i = 0; i < 4; ++i) c[i] = option[i].clicked();
        draw_mouse(0);
        for (int i = 0; i < 4 && choice < 0; ++i)
            if (c[i] || (i == CHOICE_BACK && input::pressed(KEY_ESC))) choice = i;
        if (choice < 0) return EDIT_START;
        // Continuing keeps the work; the others may end it, so ask first.
        if (choice != CHOICE_CONTINUE && map_changed) {
            asking = choice;
            return EDIT_START;
        }
    }
    // The next screen sets up the same option buttons for itself, so these must be built again on
    // return.
    first = true;
    return act_on(choice);
}

int mnew() {
    new_state& s = new_screen;
    if (s.first) {
        s.length = 20;
        s.height = 18;
        option[0].init(270, 160, 40, 15, "+", 0, white());
        option[1].init(270, 190, 40, 15, "-", 0, white());
        option[2].init(330, 160, 40, 15, "+", 0, white());
        option[3].init(330, 190, 40, 15, "-", 0, white());
        option[4].init(270, 215, 100, 20, "Create New", 0, white());
        option[5].init(270, 250, 100, 20, "Cancel", 0, white());
        s.first = false;
        ostdebug("Entered the map editor's new map screen");
    }
    background();
    buffer_rectfill(260, 130, 380, 280, makecol(128, 128, 128), 1.0f);
    buffer_rect(260, 130, 380, 280, white(), 1.0f);
    buffer_textout_centre_ex(normal, "Size:", 320, 140, black(), 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(int(s.length)), 290, 178, black(), 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(int(s.height)), 350, 178, black(), 1.0f);
    for (int i = 0; i < 6; ++i) option[i].check();

    // Held, not clicked: four ticks make one tile.
    if (option[0].mousedown() && s.length < MAP_MAX_L) s.length += 0.25f;
    // The lower bound is XTILES, and YTILES for the height; a step down never ends below it.
    if (option[1].mousedown()) s.length = s.length > XTILES ? s.length - 0.25f : XTILES;
    if (option[2].mousedown() && s.height < MAP_MAX_H) s.height += 0.25f;
    if (option[3].mousedown()) s.height = s.height > YTILES ? s.height - 0.25f : YTILES;

    const bool create = option[4].clicked(), cancel = option[5].clicked();
    if (create) {
        worldmap.reset();
        worldmap.l = int(s.length);
        worldmap.h = int(s.height);
        s.first = true;
        clear_all_units();
        minimap.create(false);
        map_changed = false;
        return EDIT_PAINT;
    }
    if (cancel) {
        s.first = true;
        // Cancel keeps the map but still puts the default profile in force, which marks the map as
        // changed if the profile differs.
        load_default_profile();
        return EDIT_START;
    }
    draw_mouse(0);
    return EDIT_NEW;
}

int mload() {
    load_state& s = loading();
    if (s.first) build_load_screen(s);
    draw_load_frame(s);
    // While the question is open the tick ends inside this block, so neither the buttons nor the
    // list react.
    if (!s.asking.empty()) {
        const int answer = s.question.ask("Delete the map \"" + s.asking + "\"?");
        if (answer == 1) {
            delete_map(s.asking);
            // Without this, a new map saved under the same name could show the deleted one's
            // preview.
            preview().previous.clear();
            rearm_load(s);  // the next tick lists what is left on disk
        }
        if (answer >= 0) s.asking.clear();
        draw_mouse(0);
        return EDIT_LOAD;
    }

    const bool scrolls = s.mapnum > kListRows;
    option[0].check();
    if (scrolls) {
        option[1].check();
        option[2].check();
    }
    const bool back = option[0].clicked();
    if (scrolls) {
        if (option[1].clicked() && s.lscroll > 0) --s.lscroll;
        // Stops when the last map is on the bottom row: with 30 maps lscroll reaches 8 and entries
        // 8 to 29 show.
        if (option[2].clicked() && s.lscroll + kListRows < s.mapnum) ++s.lscroll;
    }
    if (back) {
        rearm_load(s);
        return EDIT_START;
    }

    const int i = hovered_entry(s);
    if (i >= 0 && !maplist[size_t(i)].empty()) {
        const std::string name = mapnames[size_t(i)];
        buffer_rectfill(395, 80, 605, 305, black(), 1.0f);
        buffer_rect(395, 80, 605, 305, makecol(192, 192, 192), 1.0f);
        buffer_textout_ex(normal, maplist[size_t(i)], 400, 85, white(), 1.0f);
        draw_minimap(400, 100, map_path(name));
        // Tests whether the left button is down, not a fresh click, so a refused map is tried
        // again on each tick it is held. That is why the refusal is logged by name below.
        if (input::mouse_b() & 1) {
            std::string why;
            if (editor_load_map(name, why)) {
                rearm_load(s);
                return EDIT_PAINT;
            }
            // The preview already shows why; the log says it once.
            if (s.refused != name) ostdebug("Couldn't load map " + name + ": " + why);
            s.refused = name;
        } else if (mouse_rclicked()) {
            // One press asks once; the map goes only when the answer is yes.
            s.asking = name;
        }
    }
    draw_mouse(0);
    return EDIT_LOAD;
}
