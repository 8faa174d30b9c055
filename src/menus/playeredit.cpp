/*
 * Runs the set-up screen one tick per do_load call: the first call builds every widget, and later
 * ones check them and act on their clicks. Most choices go straight into player, gameoptions and
 * game. The army choice and the index of each seat's tint stay in one static setup_screen, and the
 * human-or-AI choice stays in the caption of opt. Within a tick the map row is settled first, then
 * preview loads it, then the seats run, because their number is read from numplayers. start_game
 * turns what is still pending into player data, and both ways out make the next call build the
 * screen again.
 */
#include "menus/playeredit.h"

#include <cstdio>
#include <memory>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "menus/mainmenu.h"
#include "menus/maplist.h"
#include "platform/color.h"
#include "present/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/listbox.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/sound.h"

_button opt[10];

namespace {

// One below the first real army, so that stepping down from army 0 lands on it and stepping up
// from it gives army 0.
constexpr int kRandomArmy = -1;
const char* const kNoMaps = "NO MAPS FOUND!";

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }

// Null for "random" (-1) and for an index past the end of `character`. The sign is tested before
// the cast, since -1 as a size_t would be a huge number.
_character* army_character(int army) {
    return army >= 0 && size_t(army) < character.size() ? character[size_t(army)] : nullptr;
}

ol::Bitmap* army_picture(int army) {
    if (army == kRandomArmy) return glb.bmp(51);
    _character* c = army_character(army);
    return c ? c->picture : nullptr;
}

// What the screen keeps between ticks. The seat's army choice lives here, apart
// from player[i].number, so that "random" never reaches the unit rules: the
// player keeps a real army until Start draws one.
struct setup_screen {
    bool changemap = false;
    // The row preview() last loaded; -1 matches no row and so forces a load.
    int oldsel = -1;
    // The row last confirmed with OK, or chosen when the screen was built; Cancel goes back to it.
    int prevmap = 0;
    // False when the list box holds nothing but the kNoMaps row.
    bool aremaps = false;
    bool map_loaded = false;  // the selected row's map is the one in the world
    std::string unreadable;   // why the selected row's map can't be read, when it can't
    int tooltip = -1;         // the seat whose army picture is under the mouse
    // Each seat's index among the tints of its army, the second argument of player_color.
    int colors[4] = {0, 0, 0, 0};
    int army[4] = {0, 0, 0, 0};
    _button plyrcycle[4], teamcycle[4], colorcycle[4];
    _button startingcash, fundsperbuilding, showdamage, timelimit, techlevel, cashturns;
    _button mapchange, mapok, mapcancel, back, start;
    _listbox mapbox;
};

// One instance that outlives the visit to the screen. build_screen resets its fields by hand, so a
// new field that must start fresh needs a line there.
setup_screen& screen() {
    static setup_screen s;
    return s;
}

int seat_y(int i) { return 116 * i; }

// ---------------------------------------------------------------------------
// Option buttons

enum { OPT_CASH, OPT_FUNDS, OPT_DAMAGE, OPT_TIME, OPT_TECH, OPT_DERRICKS, OPT_COUNT };

_button& option_button(int o) {
    setup_screen& s = screen();
    // The order must follow the OPT_ enum, as `o` indexes this array directly.
    _button* b[OPT_COUNT] = {&s.startingcash, &s.fundsperbuilding, &s.showdamage,
                             &s.timelimit,    &s.techlevel,        &s.cashturns};
    return *b[o];
}

std::string option_caption(int o) {
    char buf[64];
    switch (o) {
    // Player 0 can speak for everyone because step_option gives all players the same cash.
    case OPT_CASH: std::snprintf(buf, sizeof buf, "Starting Cash: %d", player[0].cash); break;
    case OPT_FUNDS: std::snprintf(buf, sizeof buf, "Funds per Building: %-1d", gameoptions.funding); break;
    case OPT_DAMAGE:
        std::snprintf(buf, sizeof buf, "Show Attacking Damage: %s", gameoptions.show_damage ? "Yes" : "No");
        break;
    case OPT_TIME:
        // -999 means no limit. Other values count 50 to the second, so 1000 reads as 20 seconds
        // and 15000 as 300.
        if (gameoptions.time == -999)
            std::snprintf(buf, sizeof buf, "Turn Time Limit: None");
        else
            std::snprintf(buf, sizeof buf, "Turn Time Limit: %-1d seconds", gameoptions.time / 50);
        break;
    case OPT_TECH: std::snprintf(buf, sizeof buf, "Tech Level: %d", game->techlevel); break;
    default:
        if (game->cashturns == 0)
            std::snprintf(buf, sizeof buf, "Derricks Last: Forever");
        else
            std::snprintf(buf, sizeof buf, "Derricks Last: %d Turns", game->cashturns);
        break;
    }
    return buf;
}

// Wide enough for the longest caption ("Show Attacking Damage: Yes") in the
// shipped font at every window size.
void build_option_button(int o) {
    // Six rows 21 pixels apart, from y = 389 for cash down to 494 for the derricks. The caption is
    // handed over here as finished text, so a changed value shows only after another call.
    option_button(o).init(348, 389 + 21 * o, 186, 20, option_caption(o), 0, white());
}

// One step of an option; `up` for a left click.
void step_option(int o, bool up) {
    const int d = up ? 1 : -1;
    switch (o) {
    case OPT_CASH: {
        // Runs 0 to 50000 and wraps at both ends: 50000 + 5000 gives 55000, which becomes 0, and 0
        // - 5000 becomes 50000.
        int c = player[0].cash + 5000 * d;
        if (c > 50000) c = 0;
        if (c < 0) c = 50000;
        for (_player& p : player) p.cash = c;
        break;
    }
    case OPT_FUNDS: {
        // Wraps within 1000 to 10000; unlike the cash it has no zero step.
        int f = gameoptions.funding + 1000 * d;
        if (f > 10000) f = 1000;
        if (f < 1000) f = 10000;
        gameoptions.funding = f;
        break;
    }
    case OPT_DAMAGE: gameoptions.show_damage = !gameoptions.show_damage; break;
    case OPT_TIME: {
        // "None" sits between the two ends of the range: up from 15000 gives 16000 and so -999,
        // and down from 1000 gives 0 and so -999. Leaving -999 needs its own case, because adding
        // 1000 to it would give 1 instead of the first real step.
        int t = gameoptions.time;
        if (t == -999)
            t = up ? 1000 : 15000;
        else
            t += 1000 * d;
        if (t > 15000 || (t < 1000 && t != -999)) t = -999;
        gameoptions.time = t;
        break;
    }
    case OPT_TECH: {
        int t = game->techlevel + d;
        if (t > 3) t = 1;
        if (t < 1) t = 3;
        game->techlevel = t;
        break;
    }
    default: {
        // Steps of 5 from 0 to 30, where 0 stands for "Forever": 30 goes up to 35 and becomes 0,
        // and 0 goes down to -5 and becomes 30.
        int c = game->cashturns + 5 * d;
        if (c > 30) c = 0;
        if (c < 0) c = 30;
        game->cashturns = c;
        break;
    }
    }
    build_option_button(o);
}

// ---------------------------------------------------------------------------
// Seats

void build_team_button(int i) {
    // Teams 1 to 4 pick the pictures 14 to 17. The picture is chosen here, so each change of team
    // has to call this again.
    screen().teamcycle[i].init(150, seat_y(i) + 70, 40, 40, "", glb.bmp(13 + player[i].team), 0, black());
}

void build_army_button(int i) {
    screen().plyrcycle[i].init(43, seat_y(i) + 43, 80, 80, "", army_picture(screen().army[i]), 0, black());
}

// The tint is passed on at init, so this must follow every change of player[i].tintcolor.
void build_colour_button(int i) {
    screen().colorcycle[i].init(275, seat_y(i) + 28, 40, 40, "", 2, player[i].tintcolor);
}

void build_controller_button(int i, const char* caption) { opt[i].init(137, seat_y(i) + 32, 130, 15, caption, 0, white()); }

// There are four seats but three armies, so seat 3 starts with army 0 again. The result stays in
// range for up to twice as many seats as armies.
int default_army(int i) { return i < army_count() ? i : i - army_count(); }

// Gives seat i its defaults. The seats must be built in rising order, because the tint search
// compares with the seats before this one and relies on their tints being set already.
void build_seat(int i) {
    setup_screen& s = screen();
    player[i].team = i + 1;
    build_team_button(i);
    s.army[i] = default_army(i);
    player[i].number = s.army[i];
    build_army_button(i);
    // Starts from the army's first tint and moves on when an earlier seat wears it. Seat 3 has
    // army 0 like seat 0, so it finds tint 0 taken and gets tint 1.
    int k = 0, tint = player_color(s.army[i], 0);
    for (int j = 0; j < i; ++j)
        if (player[j].tintcolor == tint) {
            k = (k + 1) % 4;
            tint = player_color(s.army[i], k);
        }
    s.colors[i] = k;
    player[i].tintcolor = tint;
    build_colour_button(i);
    currentcharacter[i] = army_character(s.army[i]);
    build_controller_button(i, "Human");
}

// The choices form a ring of -1, 0, 1, 2. Up from 2 gives 3, which becomes -1; down from -1 gives
// -2, which becomes 2; the other steps need no wrap.
void change_army(int i, bool up) {
    setup_screen& s = screen();
    int k = s.army[i] + (up ? 1 : -1);
    if (up && k >= army_count()) k = kRandomArmy;
    if (!up && k < kRandomArmy) k = army_count() - 1;
    s.army[i] = k;
    if (k >= 0) {
        // The number has to be set before assign_tintcolor, which looks the tint up by
        // player[i].number.
        player[i].number = k;
        currentcharacter[i] = army_character(k);
        assign_tintcolor(i, s.colors);
    } else {
        // A random seat has no character to show, and white stands in for its tint.
        // player[i].number is left alone here and keeps the last real army.
        currentcharacter[i] = nullptr;
        s.colors[i] = -1;
        player[i].tintcolor = white();
    }
    build_army_button(i);
    build_colour_button(i);
}

// Draws and checks the widgets of one seat, then acts on their clicks. A change rebuilds the
// button concerned, so the new picture or caption is seen from the next check on.
void run_seat(int i) {
    setup_screen& s = screen();
    const int y0 = seat_y(i);
    buffer_rectfill(36, y0 + 36, 127, y0 + 127, white(), 1.0f);
    s.plyrcycle[i].check();
    // Four white copies, each one pixel off diagonally, make an outline; the fifth, black, goes in
    // the middle at (157, 56) and must be drawn last.
    const int tx[5] = {156, 158, 156, 158, 157}, ty[5] = {55, 55, 57, 57, 56};
    for (int k = 0; k < 5; ++k) buffer_textout_ex(med, "Team", tx[k], y0 + ty[k], k < 4 ? white() : black(), 1.0f);
    s.teamcycle[i].check();
    // Taken before the army click is handled, so that the test further down agrees with whether
    // the colour button was checked in this tick.
    const bool random = s.army[i] == kRandomArmy;
    if (!random) s.colorcycle[i].check();
    opt[i].check();
    buffer_rect(38, y0 + 36, 128, y0 + 126, black(), 1.0f);

    const bool tl = s.teamcycle[i].clicked(), tr = s.teamcycle[i].rclicked();
    if (tl || tr) {
        int t = player[i].team + (tl ? 1 : -1);
        if (t > 4) t = 1;
        if (t < 1) t = 4;
        player[i].team = t;
        build_team_button(i);
    }
    const bool ol_ = opt[i].clicked(), or_ = opt[i].rclicked();
    // The caption is the only record of this choice, so it is compared and replaced as text.
    if (ol_ || or_) build_controller_button(i, opt[i].get_text() == "Human" ? "AI" : "Human");
    const bool al = s.plyrcycle[i].clicked(), ar = s.plyrcycle[i].rclicked();
    if (al || ar) change_army(i, al);
    if (s.plyrcycle[i].mouseover()) s.tooltip = i;
    // The colour button of a random seat was not checked above, so its clicks are not read either.
    if (random) return;
    const bool cl = s.colorcycle[i].clicked(), cr = s.colorcycle[i].rclicked();
    if (cl || cr) {
        // Steps the index round 0 to 3. assign_tintcolor then moves it further if another seat
        // wears that tint, which is why the button is built only after that call.
        int c = s.colors[i] + (cl ? 1 : -1);
        if (c > 3) c = 0;
        if (c < 0) c = 3;
        s.colors[i] = c;
        assign_tintcolor(i, s.colors);
        build_colour_button(i);
    }
}

// ---------------------------------------------------------------------------
// The map

// The map list entry of the selected row, or -1 when no map row is selected.
int selected_map() {
    // The list box knows rows and `maplist` knows entries, so the two are matched by text. The
    // kNoMaps row is not in `maplist` and gives -1.
    const char* item = screen().mapbox.selected();
    if (!item) return -1;
    for (size_t i = 0; i < maplist.size(); ++i)
        if (maplist[i] == item) return int(i);
    return -1;
}

// The first row that shows entry `label` (an entry too wide wraps into rows).
int row_of(const std::string& label) {
    const _listbox& b = screen().mapbox;
    for (int r = 0; r < b.size(); ++r)
        if (label == b.getname(r)) return r;
    return -1;
}

// Returns false without touching anything when no map row is selected. Otherwise it loads the map,
// rebuilds the minimap whatever the result, and stores the reason of a failure for
// draw_map_preview.
bool load_selected_map(bool reset_players) {
    const int m = selected_map();
    if (m < 0) return false;
    const std::string path = "maps/" + mapnames[size_t(m)] + ".map";
    const bool ok = load_map(maplist[size_t(m)], path.c_str(), reset_players);
    minimap.create(true);
    minimap.a = 1;
    // The reader says why (the log has it too); the player sees it here.
    screen().unreadable = ok ? "" : unreadable_reason(path);
    return ok;
}

// Loads the map of the selected row when that row has changed. A failed load also sets oldsel, so
// an unreadable map is read once and not again in every tick.
void preview() {
    setup_screen& s = screen();
    const int row = s.mapbox.getsel();
    if (row == s.oldsel || selected_map() < 0) return;
    s.map_loaded = load_selected_map(false);
    s.oldsel = row;
}

// Sets up a fresh visit. The order counts: the list is read before the box is filled, the map is
// loaded before the seats are built, and the options get their defaults before their captions are
// made.
void build_screen() {
    setup_screen& s = screen();
    play_song(battlemenu_music);
    ostdebug("Loading the list of maps...");
    refresh_maplist();
    ostdebug("  ...done");
    s.mapchange.init(348, 525, 170, 40, "Change map", 0, white());
    s.mapbox.init(348, 410, 170, 160);
    s.mapbox.setsel(0);
    s.prevmap = 0;
    for (const std::string& entry : maplist) s.mapbox.additem(entry.c_str());
    s.aremaps = !maplist.empty();
    s.map_loaded = false;
    if (!s.aremaps) {
        // Goes into the list box alone. `maplist` stays empty, so selected_map() keeps returning
        // -1 and Start stays shut.
        s.mapbox.additem(kNoMaps);
    } else {
        // Looks for the label start_game stored. When it is no longer in the list, row 0 stays
        // selected.
        const int last = row_of(global.lastmap);
        if (last >= 0) {
            s.mapbox.setsel(last);
            s.prevmap = last;
        }
        s.map_loaded = load_selected_map(true);
    }
    gameoptions.reset();
    // Makes the first preview() load even the row that was loaded just above.
    s.oldsel = -1;
    s.changemap = false;
    for (int i = 0; i < 4; ++i) build_seat(i);
    s.mapok.init(348, 575, 80, 21, "OK", 0, white());
    s.mapcancel.init(438, 575, 80, 21, "Cancel", 0, white());
    s.back.init(10, 575, 100, 20, "Back", 0, white());
    s.start.init(695, 570, 100, 25, "  Start!", 1, black());
    // These two values must be in place before the loop below, because option_caption reads them.
    game->techlevel = 3;
    game->cashturns = 10;
    for (int o = 0; o < OPT_COUNT; ++o) build_option_button(o);
}

void draw_map_preview() {
    setup_screen& s = screen();
    const int m = selected_map();
    // The reason is shown only when a map row is selected and its load failed. With no maps at all
    // the summary is drawn instead.
    if (s.aremaps && !s.map_loaded && m >= 0)
        draw_unreadable_map(maplist[size_t(m)], s.unreadable);
    else
        draw_map_summary();
}

// Drawn over every widget of the screen, so that nothing covers the army's text.
void draw_tooltip() {
    // run_seat sets `tooltip` earlier in the same tick; -1 means the mouse is over no army
    // picture.
    setup_screen& s = screen();
    if (s.tooltip < 0) return;
    const int mx = input::mouse_x(), my = input::mouse_y();
    buffer_rectrounded(mx + 10, my + 10, mx + 290, my + 40, black(), 0.85f, 2.0f);
    description(s.army[s.tooltip], mx + 20, my + 15, false);
}

// A free tint for a seat whose army Start has just drawn.
void draw_random_tint(int i) {
    // player[i].number must hold the drawn army already. After each clash the search starts over,
    // because the next tint may be worn by a seat already passed. It ends because there are at
    // most three other seats, as long as the army's four tints differ.
    setup_screen& s = screen();
    const int army = player[i].number;
    int k = 0, tint = player_color(army, 0);
    for (int j = 0; j < numplayers && j < 4; ++j) {
        if (j == i || player[j].tintcolor != tint) continue;
        k = (k + 1) % 4;
        tint = player_color(army, k);
        j = -1;  // look at every seat again
    }
    s.colors[i] = k;
    player[i].tintcolor = tint;
}

// Needs a selected map row, since selected_map() is used as an index unchecked; do_load makes sure
// of that through can_start.
int start_game() {
    setup_screen& s = screen();
    const std::string entry = maplist[size_t(selected_map())];
    // The whole label is kept, not the bare name, because row_of compares labels.
    global.lastmap = entry;
    char line[600];
    std::snprintf(line, sizeof line, "Starting game:\n  %d players\n", numplayers);
    ostdebug(line);
    ostdebug("  Selected map: " + entry + "\n");
    for (int i = 0; i < 4; ++i) {
        // Seats beyond the map's player count take no part and keep their other settings.
        if (i >= numplayers) {
            player[i].playing = player[i].everplaying = false;
            continue;
        }
        player[i].controller = opt[i].get_text() == "Human" ? 0 : 1;
        if (s.army[i] == kRandomArmy) {
            // The draw is made per seat, so two random seats can get the same army. The tint comes
            // after it because it depends on the army drawn.
            player[i].number = qv_rand() % army_count();
            currentcharacter[i] = army_character(player[i].number);
            draw_random_tint(i);
        }
        player[i].reapply_unitstats();
    }
    game->loaded_from_file = false;
    game->game_just_started = true;
    worldmap.scroll_x = worldmap.scroll_y = 0;
    return 1;
}

}  // namespace

// Bounds the army ring, the default seats and the random draw. The network codec has its own army
// range, -1 to 2, which has to change together with this number.
int army_count() { return 3; }

void draw_map_summary() {
    char players[32];
    std::snprintf(players, sizeof players, "%d Players", numplayers);
    buffer_textout_ex(normal, worldmap.get_name(), 620, 384, black(), 1.0f);
    buffer_textout_ex(normal, players, 620, 397, black(), 1.0f);
    minimap.draw(false, 619, 412, false, false);
}

void draw_unreadable_map(const std::string& entry, const std::string& why) {
    buffer_textout_ex(normal, entry, 620, 384, black(), 1.0f);
    buffer_textout_ex(normal, "This map can't be read", 620, 397, makecol(160, 0, 0), 1.0f);
    // A black square of 150 by 150 pixels at the place where the minimap is drawn otherwise, as a
    // ground for the reason.
    buffer_rectfill(619, 412, 769, 562, black(), 1.0f);
    multiline_textout_ex(normal, why, 624, 417, 140, makecol(255, 90, 90), 1.0f);
}

std::string unreadable_reason(const std::string& path) {
    // Reads the file a second time, into a scratch object, just to get the reason. If this read
    // succeeds after a failed load there is no reason to report, so the text says that the file
    // changed in between.
    auto scratch = std::make_unique<_mapfile>();
    std::string why;
    if (read_map_file(path.c_str(), -1, *scratch, why)) why = "it changed while it was read";
    return why;
}

// `colors` needs an entry for each of the four seats, and entry p is updated to the tint found.
// With index 2 asked for and 2 and 3 worn by others, it goes 2, 3, 0.
void assign_tintcolor(int p, int* colors) {
    if (colors[p] > 3) colors[p] = 0;
    const int army = player[p].number;
    player[p].tintcolor = player_color(army, colors[p]);
    for (int i = 0; i < numplayers && i < 4; ++i) {
        if (i == p || player[i].tintcolor != player[p].tintcolor) continue;
        colors[p] = colors[p] + 1 > 3 ? 0 : colors[p] + 1;
        player[p].tintcolor = player_color(army, colors[p]);
        // The new tint may match a seat already compared. The loop's ++i turns this into 0.
        i = -1;  // and again from the first seat
    }
}

// A null character draws nothing. The description goes 11 pixels below the name.
void description(_character* c, int x, int y, bool centeredtext) {
    if (!c) return;
    auto out = centeredtext ? buffer_textout_centre_ex : buffer_textout_ex;
    out(normal, c->name, x, y, white(), 1.0f);
    out(normal, c->description, x, y + 11, white(), 1.0f);
}

// Values that are neither a real army nor -1, such as 3, draw nothing.
void description(int c, int x, int y, bool centeredtext) {
    if (c >= 0 && c < army_count()) {
        description(army_character(c), x, y, centeredtext);
    } else if (c == kRandomArmy) {
        (centeredtext ? buffer_textout_centre_ex : buffer_textout_ex)(normal, "Random army", x, y, white(), 1.0f);
    }
}

void list_players(int n) {
    char buf[32];
    for (int seat = 1; seat <= n; ++seat) {
        std::snprintf(buf, sizeof buf, "Player %-1d", seat);
        buffer_textout_ex(big, buf, 30, 36 + 90 * (seat - 1), white(), 1.0f);
    }
}

int do_load() {
    // True before the first visit and again after Start or Back, so that each visit begins with
    // build_screen.
    static bool first = true;
    setup_screen& s = screen();
    if (first) {
        build_screen();
        first = false;
    }
    glb.draw(36, 0, 0, 1.0f);
    glb.draw(52, 339, 29, 1.0f);
    s.back.check();
    const _button& st = s.start;
    buffer_rect(st.x - 3, st.y - 3, st.x + st.w + 3, st.y + st.h + 3, black(), 1.0f);
    buffer_rect(st.x, st.y, st.x + st.w, st.y + st.h, black(), 1.0f);

    // The open list covers the area of the option buttons, so those, "Change map" and Start are
    // not checked until OK or Cancel closes it.
    if (s.changemap) {
        s.mapbox.check(true);
        s.mapok.check();
        s.mapcancel.check();
        if (s.mapok.clicked()) {
            // An empty selection keeps the row committed before.
            if (selected_map() >= 0)
                s.prevmap = s.mapbox.getsel();
            else
                s.mapbox.setsel(s.prevmap);
            s.changemap = false;
        } else if (s.mapcancel.clicked()) {
            // The row jumps back, and preview() below sees the change and loads the earlier map
            // again in this same tick.
            s.mapbox.setsel(s.prevmap);
            s.changemap = false;
        }
    } else {
        // Start needs a map row whose map is the one in the world.
        const bool can_start = s.aremaps && s.map_loaded && selected_map() >= 0;
        if (can_start) {
            s.start.check();
            if (s.start.clicked()) {
                first = true;
                // Returns at once, so nothing below can change the map or the seats after the game
                // was set up.
                return start_game();
            }
        }
        s.mapchange.check();
        for (int o = 0; o < OPT_COUNT; ++o) option_button(o).check();
        if (s.mapchange.clicked()) s.changemap = true;
        for (int o = 0; o < OPT_COUNT; ++o) {
            if (option_button(o).clicked()) step_option(o, true);
            if (option_button(o).rclicked()) step_option(o, false);
        }
    }
    // Must come before the seats: the loop below takes its bound from numplayers, which should be
    // that of the map now selected.
    preview();
    // Cleared every tick, so the text goes away as soon as the mouse leaves the picture.
    s.tooltip = -1;
    for (int i = 0; i < 4 && i < numplayers; ++i) run_seat(i);
    if (s.back.clicked()) {
        first = true;
        play_song(title_music);
        return MENU_TITLE;
    }
    draw_map_preview();
    draw_tooltip();
    draw_mouse(0);
    return MENU_HOTSEAT;
}
