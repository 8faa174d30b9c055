/*
 * Draws the side panel and bottom bar and turns clicks and keys into changes of the game state, in
 * one pass per call of do_sidebar. A single side_panel object lives from call to call and holds
 * the buttons, the chosen page, the counted incomes and the progress of the double Space. Each
 * pass rebuilds that object if it is marked as new, paints the background pictures, lays texts,
 * minimap and unit pages over them, and handles End Turn, Space, Options and Esc last. On a
 * network client, deploys and turn ends are just sent as requests; otherwise they are carried out
 * here and then told.
 */
#include "present/sidebar.h"

#include <string>

#include "core/capture.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/turnstart.h"
#include "core/units.h"
#include "core/unloadables.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/minimap.h"
#include "present/particle.h"

_sidebar_network sidebar_network;

namespace {

constexpr int kMinimapX = 645, kMinimapY = 8, kMinimapBox = 150;
constexpr int kSpaceWindow = 35;    // ticks in which the second Space press counts
constexpr int kIncomeInterval = 40; // calls between two income counts

// The cargo the Unload captions were made for.
struct cargo_seen {
    // Null equals no unit that gets drawn, so the first comparison after build fails and the
    // captions are made.
    const _unit* unit = nullptr;
    short loaded[2] = {0, 0};
    short type[2] = {-1, -1};

    bool same(const _unit* u) const {
        return u == unit && u->load[0].loaded == loaded[0] && u->load[1].loaded == loaded[1] &&
               u->load[0].type == type[0] && u->load[1].type == type[1];
    }
};

struct side_panel {
    // Set by a reset and by a turn end carried out here; the next drawing call then runs build.
    bool first = true;
    _button endturn, option, standby, tele, deploy, cap2, talk, stats;
    _button unittab[2];
    _button unload[2];
    cargo_seen lastcargo;
    short tab = 0;
    bool stat_display = false;
    bool spacefirst = false, spacesecond = false;
    // spacedelay is the time left for the second press; spacedelay2 is the pause after it, during
    // which Space is ignored.
    short spacedelay = 0, spacedelay2 = 0;
    int income[4] = {0, 0, 0, 0};
    short income_updatedelay = 0;
    int currentplayer = -1;
};

side_panel& panel() {
    static side_panel s;
    return s;
}

const int kWhite = makecol(255, 255, 255), kBlack = makecol(0, 0, 0), kGrey = makecol(128, 128, 128);

bool valid_type(int t) { return t >= 0 && t < NUM_UNITS; }
bool network_client() { return sidebar_network.client && sidebar_network.client(); }
void tell(panel_order o, const _unit* u) {
    if (global.netgame && sidebar_network.tell) sidebar_network.tell(o, u);
}

// The unload buttons are not set up here: clearing lastcargo makes unload_captions do it before
// orders uses them. Setting currentplayer to -1 likewise forces a fresh income count. spacedelay2
// keeps its value, because a turn ended with Space leads straight to this rebuild and the pause
// must outlast it.
void build(side_panel& s) {
    s.lastcargo = cargo_seen();
    s.tab = 0;
    s.unittab[0].init(780, 170, 18, 80, "", 0, kWhite);
    s.unittab[1].init(780, 270, 18, 80, "", 0, kWhite);
    s.endturn.init(647, 583, 73, 15, "End Turn", 0, kWhite);
    s.option.init(724, 583, 73, 15, "Options", 0, kWhite);
    s.standby.init(645, 390, 150, 15, "Standby", 0, kWhite);
    s.tele.init(645, 430, 150, 15, "Teleport", 0, kWhite);
    s.deploy.init(645, 450, 150, 15, "Deploy", 0, kWhite);
    s.cap2.init(645, 470, 150, 15, "Capture Unit", 0, kWhite);
    s.talk.init(580, 576, 60, 24, "", 6, kWhite);
    s.stats.init(215, 576, 60, 24, "", 6, kWhite);
    s.first = false;
    s.spacefirst = s.spacesecond = s.stat_display = false;
    s.spacedelay = 0;
    s.income_updatedelay = 0;
    s.currentplayer = -1;
}

void count_incomes(side_panel& s) {
    // With 5 money-producing buildings and funding of 100 the income is 500; a player who is out
    // shows 0.
    for (int i = 0; i < 4; ++i)
        s.income[i] = player[i].playing ? money_producing_buildings_owned(i) * gameoptions.funding : 0;
}

// A change of player counts at once and the same call already takes the timer from 40 to 39, so
// the next count comes 40 calls later. A count made by the timer leaves it at 40, so the one after
// that comes 41 calls later.
void incomes(side_panel& s, int p) {
    if (p != s.currentplayer) {
        s.currentplayer = p;
        count_incomes(s);
        s.income_updatedelay = kIncomeInterval;
    }
    if (s.income_updatedelay > 0) {
        --s.income_updatedelay;
    } else {
        count_incomes(s);
        s.income_updatedelay = kIncomeInterval;
    }
}

void pictures(const side_panel& s, int p) {
    // Each player has three pictures in a row: the panel for either page, then the bottom bar. For
    // p = 2 these are 6, 7 and 8.
    sidebarbmp.draw(p * 3 + s.tab, 640, 0, 1.0f);
    statbmp.draw(9 + s.tab, 640, 0, 1.0f);
    sidebarbmp.draw(p * 3 + 2, 0, 576, 1.0f);
    statbmp.draw(global.netgame ? 11 : 12, 0, 576, 1.0f);
}

void bottom_bar(const side_panel& s, int p) {
    buffer_textout_ex(normal, "Player " + std::to_string(p + 1), 15, 584, kWhite, 1.0f);
    buffer_textout_ex(normal, "Funds: $" + std::to_string(player[p].cash), 100, 584, kWhite, 1.0f);
    buffer_textout_ex(normal, "Income: $" + std::to_string(s.income[p]), 285, 584, kWhite, 1.0f);
}

// The captions follow the cargo: a unit loaded or set down since shows at once.
void unload_captions(side_panel& s, const _unit* u) {
    if (s.lastcargo.same(u)) return;
    s.lastcargo.unit = u;
    for (int i = 0; i < 2; ++i) {
        s.lastcargo.loaded[i] = u->load[i].loaded;
        s.lastcargo.type[i] = u->load[i].type;
        // An empty hold gets a captionless button of one pixel outside the screen. The two rows,
        // 450 and 470, are also the places of Deploy and Capture Unit, so a unit type offering
        // both kinds would have two buttons on one spot.
        if (u->load[i].loaded == 1)
            s.unload[i].init(645, 450 + 20 * i, 150, 15, "Unload " + unit_name(u->load[i].type), 0, kWhite);
        else
            s.unload[i].init(-10, -10, 1, 1, "", 0, kWhite);
    }
}

bool deployable(const _unit* u) {
    // The bounds test must precede the lines below, which use the unit's position as an index into
    // the map.
    if (unitstats[u->type].name != "Deployable Portal" || !worldmap.in_bounds(u->tilex, u->tiley)) return false;
    const int ltype = get_ltype(u->tilex, u->tiley);
    return worldmap.tile[u->tilex][u->tiley].set == TILES_LAND && (ltype == 1 || ltype == 6);
}

bool can_capture_unit(const _unit* u) {
    if (unitstats[u->type].name != "Mechanic") return false;
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    // Just the four tiles sharing a side with the unit count, not the diagonal ones.
    for (int k = 0; k < 4; ++k)
        if (mechanic_target(game->pturn, u->tilex + dx[k], u->tiley + dy[k])) return true;
    return false;
}

// Unlike a deploy, this takes effect at once on a client too, without waiting for the host.
void stand_by(_unit* u) {
    tell(ORDER_STANDBY, u);
    u->ready = 0;
    game->unitselected = nullptr;
    game->state = NOTHING_HAPPENING;
}

// The portal opens where the unit stood; on a client, once the host says so.
void deploy_portal(_unit* u) {
    game->unitselected = nullptr;
    if (network_client()) {
        tell(ORDER_DEPLOY, u);
        // Nothing on the map changes yet; the unit stays until the host's answer arrives.
        game->state = NET_WAITING_FOR_RESPONSE;
        return;
    }
    const int tx = u->tilex, ty = u->tiley;
    // The unit is marked as gone and its tile's reference to it is cleared together, so the tile
    // does not go on pointing at a dead unit. The minimap is remade after the tile has its new
    // type, or it would show the old one.
    u->exists = 0;
    u->health = 0.0f;
    worldmap.tile[tx][ty].set_unit(-1, -1);
    worldmap.tile[tx][ty].change_type(TILES_SPECIAL, 0);
    create_particle(tx * 32 + 16, ty * 32 + 16, PARTICLE_FLASH);
    minimap.create(false);
    game->state = NOTHING_HAPPENING;
    tell(ORDER_DEPLOY, u);
}

void orders(side_panel& s, _unit* u) {
    s.standby.check();
    if (s.standby.clicked()) {
        stand_by(u);
        // Standby and Deploy drop the selection and set the state themselves. Going on would let a
        // later button overwrite that state for a unit that is finished.
        return;
    }
    if (deployable(u)) {
        s.deploy.check();
        if (s.deploy.clicked()) {
            deploy_portal(u);
            return;
        }
    }
    if (can_capture_unit(u)) {
        s.cap2.check();
        if (s.cap2.clicked()) game->state = MECHANIC_CAPPING;
    }
    for (int i = 0; i < 2; ++i) {
        if (!u->can_unload_unit(i)) continue;
        s.unload[i].check();
        if (s.unload[i].clicked()) {
            game->state = UNIT_UNLOADING;
            game->unload_slot = i;
        }
    }
    if (unit_can_start_teleport(u)) {
        s.tele.check();
        if (s.tele.clicked()) game->state = UNIT_TELEPORTING;
    }
}

void statistics_page(const _unit* u) {
    const unitprops& t = unitstats[u->type];
    buffer_textout_centre_ex(med, t.name, 709, 193, kBlack, 1.0f);
    // Each figure is drawn in black and again in white one pixel further right and down, which
    // gives it a shadow. Columns are 20 pixels apart.
    for (int k = 0; k < 3; ++k) {
        const std::string a = std::to_string(u->attack[k]), r = std::to_string(u->resist[k]);
        buffer_textout_centre_ex(normal, a, 659 + 20 * k, 216, kBlack, 1.0f);
        buffer_textout_centre_ex(normal, a, 660 + 20 * k, 217, kWhite, 1.0f);
        buffer_textout_centre_ex(normal, r, 719 + 20 * k, 216, kBlack, 1.0f);
        buffer_textout_centre_ex(normal, r, 720 + 20 * k, 217, kWhite, 1.0f);
    }
    // canhit is a set of bits: a value of 5 shows the land and sea marks but not the air one.
    if (t.canhit & 1) statbmp.draw(3, 645, 255, 1.0f);  // land
    if (t.canhit & 2) statbmp.draw(4, 645, 285, 1.0f);  // air
    if (t.canhit & 4) statbmp.draw(5, 645, 315, 1.0f);  // sea
    bigunits.draw(u->type, 670, 251, 1.0f);
}

void description_page(const _unit* u) {
    buffer_rectfill(651, 180, 767, 371, kWhite, 0.5f);
    buffer_textout_ex(med, unit_name(u->type), 654, 184, kBlack, 1.0f);
    multiline_textout_ex(normal, unitstats[u->type].description, 654, 205, 112, kBlack, 1.0f);
}

void unit_area(side_panel& s, _unit* u) {
    // Must come before orders, which checks the unload buttons that this call sets up.
    unload_captions(s, u);
    if (game->state == UNIT_SELECTED) orders(s, u);
    // Just the tab of the hidden page can be clicked. The page drawn below follows the click in
    // the same call.
    _button& other = s.unittab[s.tab == 0 ? 1 : 0];
    other.check();
    if (other.clicked()) s.tab = short(s.tab == 0 ? 1 : 0);
    if (s.tab == 0)
        statistics_page(u);
    else
        description_page(u);
}

// Centres the view on the tile under a press, within the map.
void minimap_scroll() {
    if (!(input::mouse_b() & 1)) return;
    int column = 0, row = 0;
    if (!minimap_tile(input::mouse_x(), input::mouse_y(), column, row)) return;
    // Puts the pressed tile 10 columns and 9 rows into the view; the limits below then correct it
    // near the edges. Column 3 gives -7, which becomes 0.
    worldmap.scroll_x = column - 10;
    worldmap.scroll_y = row - 9;
    // Without this a leftover part-tile shift would move the view off the chosen tile.
    worldmap.offset_x = worldmap.offset_y = 0;
    if (worldmap.scroll_x < 0) worldmap.scroll_x = 0;
    if (worldmap.scroll_x + XTILES >= worldmap.l) worldmap.scroll_x = worldmap.l - XTILES;
    if (worldmap.scroll_y < 0) worldmap.scroll_y = 0;
    if (worldmap.scroll_y + YTILES >= worldmap.h) worldmap.scroll_y = worldmap.h - YTILES;
}

void player_table(const side_panel& s, int p) {
    statbmp.draw(6 + player[p].number, 65, 376, 1.0f);
    for (int i = 0; i < 4; ++i) {
        // Players who have dropped out stay listed, in grey; those who never took part leave their
        // row empty.
        if (!player[i].everplaying) continue;
        const int y = 431 + 25 * i;
        const int shade = player[i].playing ? kWhite : kGrey;
        const std::string name = global.netgame ? player[i].name : "Player " + std::to_string(i + 1);
        buffer_textout_centre_ex(med, name, 140, y, shade, 1.0f);
        buffer_textout_centre_ex(med, std::to_string(player[i].cash), 260, y, shade, 1.0f);
        buffer_textout_centre_ex(med, std::to_string(s.income[i]), 380, y, kWhite, 1.0f);
        if (player[i].playing && i == p) buffer_rect(88, 432 + 25 * i, 190, 448 + 25 * i, kWhite, 1.0f);
    }
}

void end_turn(side_panel& s) {
    game->unitselected = nullptr;
    game->state = NOTHING_HAPPENING;
    if (network_client()) {
        tell(ORDER_END_TURN, nullptr);
        return;
    }
    game->next_turn();
    // The rebuild closes the table of players and returns to the first page for whoever plays
    // next.
    s.first = true;
    tell(ORDER_END_TURN, nullptr);
}

// Space pressed, released and pressed again within the window ends the turn.
void double_space(side_panel& s) {
    const bool space = input::key(KEY_SPACE);
    if (!s.spacefirst) {
        // Lets the pause run out before a new press counts, so a Space still held down from ending
        // the last turn does not begin another double press.
        if (s.spacedelay2 > 0)
            --s.spacedelay2;
        else if (space)
            s.spacefirst = true;
    } else if (!s.spacesecond) {
        if (!space) {
            // The window opens at the release: a press seen in any of the next 35 calls that get
            // here counts, and the call after those starts over.
            s.spacedelay = kSpaceWindow;
            s.spacesecond = true;
        }
    } else if (s.spacedelay > 0) {
        --s.spacedelay;
        if (space) {
            s.spacedelay2 = kSpaceWindow;
            // While a chat line is being typed, Space belongs to the text.
            if (!game->typingchat) end_turn(s);
        }
    } else {
        s.spacefirst = s.spacesecond = false;
    }
}

}  // namespace

// The picture is centred in its 150-pixel box at 3 pixels a tile. With a picture 90 wide the
// margin is 30 and it starts at x = 675, so a press at 680 is 5 pixels in, which is column 1. Past
// the far edge column and row are written although the result is false, so callers must go by the
// result.
bool minimap_tile(int mx, int my, int& column, int& row) {
    // Tested before dividing: a press just left of or above the picture
    // would otherwise round to its first column or row.
    const int px = mx - (kMinimapBox - minimap.l) / 2 - kMinimapX;
    const int py = my - (kMinimapBox - minimap.h) / 2 - kMinimapY;
    if (px < 0 || py < 0) return false;
    column = px / 3;
    row = py / 3;
    return column < worldmap.l && row < worldmap.h;
}

void do_sidebar(int p, _unit* u, bool drawonly, bool reset) {
    side_panel& s = panel();
    if (reset) {
        s.first = true;
        return;
    }
    // p indexes the four players and the four incomes.
    if (p < 0 || p > 3) return;
    if (s.first) build(s);
    pictures(s, p);
    incomes(s, p);
    bottom_bar(s, p);
    minimap.draw(false, kMinimapX, kMinimapY, true, false);
    // The type indexes unitstats, so it is checked first. Unit orders, minimap, chat and the table
    // answer clicks even with drawonly; the return further down holds back just what follows it.
    if (u && valid_type(u->type)) unit_area(s, u);
    minimap_scroll();
    if (global.netgame) {
        s.talk.check();
        if (s.talk.clicked()) game->typingchat = true;
    }
    s.stats.check();
    if (s.stats.clicked()) s.stat_display = !s.stat_display;
    if (s.stat_display) player_table(s, p);
    const bool human = player[p].controller == 0;
    if (human) s.endturn.check();
    s.option.check();
    // What is under way ends on the world it began on.
    if (drawonly || action_under_way()) return;
    if (human) {
        if (s.endturn.clicked()) end_turn(s);
        double_space(s);
    }
    // Esc is left to the chat line while one is being typed; the Options button works regardless.
    if (s.option.clicked() || (!game->typingchat && input::key(KEY_ESC))) game->state = IN_GENERAL_MENU;
}
