/*
 * Draws the parts of a set-up screen and handles its chat box and the end of its connections. The
 * seat drawings take a seat number and shift their fixed positions down by seat_row(), so seat 2
 * lies 232 pixels below seat 0. Nothing is kept here between calls: the values shown are read
 * afresh from the global players, options and game, and the widgets belong to the caller.
 */
#include "app/netsetup_parts.h"

#include <cstdio>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "net/netlobby.h"
#include "net/networking.h"
#include "platform/color.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/listbox.h"
#include "present/minimap.h"
#include "present/textline.h"

namespace {

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }

// Pictures of the miscellaneous set.
constexpr int kReadyMark = 28;
constexpr int kNoArmy = 51;
constexpr int kComputer = 55;

}  // namespace

// An army counts only while the seat also has a player number of 0 or more; otherwise the picture
// for no army is used, even if a character is still set.
ol::Bitmap* seat_army_picture(int p) {
    _character* c = currentcharacter[p];
    return c && player[p].number >= 0 ? c->picture : glb.bmp(kNoArmy);
}

void draw_army_square(int p) { buffer_rectfill(36, 36 + seat_row(p), 127, 127 + seat_row(p), white(), 1.0f); }

void draw_team_word(int p) {
    const int y = seat_row(p);
    // Four white copies, one pixel off towards each corner, make the outline; the black one comes
    // last so that it lies on top.
    const int dx[5] = {-1, 1, -1, 1, 0}, dy[5] = {-1, -1, 1, 1, 0};
    for (int k = 0; k < 5; ++k) buffer_textout_ex(med, "Team", 157 + dx[k], y + 56 + dy[k], k < 4 ? white() : black(), 1.0f);
}

void draw_seat_army(int p) {
    ol::Bitmap* b = seat_army_picture(p);
    if (b) buffer_draw_sprite(b, 44, 42 + seat_row(p), 1.0f);
}

void draw_ready_mark(int p) { glb.draw(kReadyMark, 275, 72 + seat_row(p), 1.0f); }

void draw_computer_mark(int p) { glb.draw(kComputer, 200, 70 + seat_row(p), 1.0f); }

void draw_waiting_cover(const _button& b) { buffer_rectrounded(b.x, b.y, b.x + b.w, b.y + b.h, black(), 0.7f, 3.0f); }


void rebuild_minimap() {
    minimap.create(false);
    minimap.a = 1.0f;
}

void list_gamestats(int x, int y) {
    buffer_rectfill(x, y, x + 180, y + 110, white(), 0.6f);
    buffer_rect(x, y, x + 180, y + 110, black(), 1.0f);
    char line[5][64];
    std::snprintf(line[0], sizeof line[0], "Starting Cash: %d", player[0].cash);
    std::snprintf(line[1], sizeof line[1], "Funds per Building: %d", gameoptions.funding);
    std::snprintf(line[2], sizeof line[2], "Show Attacking Damage: %s", gameoptions.show_damage ? "Yes" : "No");
    std::snprintf(line[3], sizeof line[3], "Tech Level: %d", game->techlevel);
    // Zero turns stands for no limit, so it gets words of its own instead of "0 Turns".
    if (game->cashturns == 0)
        std::snprintf(line[4], sizeof line[4], "Derricks Last: Forever");
    else
        std::snprintf(line[4], sizeof line[4], "Derricks Last: %d Turns", game->cashturns);
    // The five lines are 20 apart, the last at y + 88, which fits the box of 110.
    for (int i = 0; i < 5; ++i) buffer_textout_ex(normal, line[i], x + 10, y + 8 + 20 * i, black(), 1.0f);
}

void init_setup_chat(_listbox& box, _textline& line, int w) {
    box.clear();
    box.init(348, 39, 420, 321);
    line.init(348, 362, w, 13, true, 0);
}

void chat_line(_listbox& box, const std::string& text) {
    box.additem(text.c_str());
    box.scroll_to_end();
}

void leave_lobby() {
    if (lobby_connected()) net.lobbyengine->disconnectHost(net.lobbythread);
}

void stop_listening() {
    // Either engine may be missing, as when networking is not loaded.
    for (netengine* e : {net.engine, net.chatengine})
        if (e) e->disableTCPListen();
}
