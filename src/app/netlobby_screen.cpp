// The lobby screen: the listed games a page at a time, the players, the chat,
// and hosting or joining a game; and the listed game's tile with its map picture.

#include <memory>
#include <vector>

#include "app/netscreens.h"
#include "core/ostrel.h"
#include "menus/maplist.h"
#include "net/netlobby.h"
#include "net/networking.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/ol.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/listbox.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/textline.h"

namespace {

constexpr int kUpArrow = 56, kDownArrow = 57;  // glb
constexpr int kGamesPerPage = 6;
// The tile size serves both the buttons made in build() and the drawing in draw_listedgame(), so
// the area that takes a click matches the tile on the screen.
constexpr int kTileW = 180, kTileH = 168;
// A list is asked for this long after the last answer, and again when one
// stays unanswered this long.
constexpr int kListInterval = 100, kListRetry = 750;

const int kWhite = makecol(255, 255, 255);
const int kBlack = makecol(0, 0, 0);

// Pictures of games dropped from the list. A frame that drew a game and then
// dropped it (a join, hosting) still shows the picture when it is flushed, so
// it goes at the next frame of the lobby.
std::vector<std::unique_ptr<ol::Bitmap>> retired_previews;

// The map picture of a listed game, made the first time it is drawn.
struct preview_bitmap : preview_picture {
    ol::Bitmap* bmp = nullptr;
    // The bitmap's ownership passes to retired_previews. After a failed creation bmp is null, and
    // the entry then has nothing to delete.
    ~preview_bitmap() override { retired_previews.emplace_back(bmp); }
};

// Paints the map at 3 pixels a tile, so a 40 by 30 map gives a picture of 120 by 90. The result
// goes into p.picture even when the bitmap could not be made: preview_of() then finds the null
// pointer there and does not try again on each frame.
ol::Bitmap* create_preview(map_preview& p) {
    auto pic = std::make_unique<preview_bitmap>();
    pic->bmp = new ol::Bitmap(int(3 * p.l), int(3 * p.h));
    if (!pic->bmp->IsValid()) {
        ostdebug("Couldn't create minimap bitmap!");
        delete pic->bmp;
        pic->bmp = nullptr;
    } else {
        paint_map_picture(*pic->bmp, int(p.l), int(p.h), [&](int x, int y) {
            // The tiles lie row by row: with p.l = 20, the tile at (3, 2) is entry 2 * 20 + 3 =
            // 43.
            const size_t i = size_t(y) * p.l + size_t(x);
            return map_picture_tile{p.data_set[i], p.data_num[i], -1};
        }, true);
    }
    ol::Bitmap* made = pic->bmp;
    p.picture = std::move(pic);
    return made;
}

ol::Bitmap* preview_of(map_preview& p) {
    // create_preview() reads one entry of both arrays for each tile of the rectangle, so a map
    // without a size, or with too few entries in either array, gets no picture.
    if (p.l == 0 || p.h == 0 || p.data_set.size() < size_t(p.l) * p.h || p.data_num.size() < size_t(p.l) * p.h)
        return nullptr;
    if (auto* made = dynamic_cast<preview_bitmap*>(p.picture.get())) return made->bmp;
    return create_preview(p);
}

bool mouse_within(int x1, int y1, int x2, int y2) {
    const int mx = input::mouse_x(), my = input::mouse_y();
    return mx >= x1 && mx <= x2 && my >= y1 && my <= y2;
}

void draw_listedgame(listedgame& g, int x, int y) {
    buffer_rect(x, y, x + kTileW, y + kTileH, kBlack, 1.0f);
    buffer_rectfill(x + 1, y + 1, x + kTileW - 1, y + kTileH - 1, kWhite, 0.75f);
    // The picture is centred in a square of 150 pixels that starts 15 from the left and 9 from the
    // top of the tile. A 40 by 30 map, 120 by 90 pixels, lands at x + 30, y + 39. The two caption
    // strips are queued after it, because a map 50 tiles high reaches under both.
    if (ol::Bitmap* bmp = preview_of(g.preview))
        buffer_draw_sprite(bmp, x + (150 - 3 * int(g.mapw)) / 2 + 15, y + (150 - 3 * int(g.maph)) / 2 + 9, 1.0f);
    buffer_rectfill(x, y, x + kTileW, y + 18, kWhite, 0.8f);
    buffer_rectfill(x, y + 150, x + kTileW, y + kTileH, kWhite, 0.8f);
    buffer_textout_centre_ex(normal, g.name, x + 90, y + 3, kBlack, 1.0f);
    buffer_textout_centre_ex(normal, g.mapname, x + 90, y + 153, kBlack, 1.0f);
    if (mouse_within(x, y, x + kTileW, y + kTileH)) {
        buffer_rectrounded(x + 15, y + 74, x + 165, y + 94, kBlack, 0.75f, 2);
        buffer_textout_centre_ex(normal, "Players: " + std::to_string(g.players) + " / " + std::to_string(g.maxplayers),
                                 x + 90, y + 78, kWhite, 1.0f);
    }
}

// What the lobby keeps from frame to frame. While first is set, the next net_lobby() runs build();
// gamelist_offset counts pages, not games; since_update counts frames since the last request for
// the list.
struct lobby_screen {
    bool first = true;
    _button hostgame, back, up, down, games[kGamesPerPage];
    unsigned gamelist_offset = 0;
    uint16_t since_update = 0;
    bool waiting_for_update = false;
    _listbox playerbox, chatbox;
    _textline chattext;
};

lobby_screen& lobby() {
    static lobby_screen s;
    return s;
}

void fill_playerbox(lobby_screen& s) {
    s.playerbox.clear();
    for (const std::string& n : playerlist) s.playerbox.additem(n.c_str());
    s.playerbox.sort();
}

void say(lobby_screen& s, const std::string& line) { s.chatbox.additem(line.c_str()); }

void build(lobby_screen& s) {
    s.back.init(10, 575, 100, 20, "Back", 0, kWhite);
    s.hostgame.init(680, 565, 110, 30, "Host Game", 1, kWhite);
    s.up.init(570, 50, 50, 84, -1);
    s.down.init(570, 300, 50, 84, -1);
    // Three columns and two rows: button 4 has column 1 and row 1, so it lies at 20 + 185 = 205,
    // 50 + 173 = 223. games_page() draws each tile at its button's position.
    for (int k = 0; k < kGamesPerPage; ++k) s.games[k].init(20 + 185 * (k % 3), 50 + 173 * (k / 3), kTileW, kTileH, -1);
    s.playerbox.init(635, 40, 160, 360);
    s.chatbox.init(10, 420, 620, 130);
    s.chattext.init(10, 552, 620, 13, true, 250);
    fill_playerbox(s);
    s.chatbox.clear();
    say(s, std::string("Your version of Quorvane is ") + LOBBY_VERSION);
    say(s, "");
    say(s, MOTD);
    if (global.orignetname == "Default") say(s, "You still have the default multiplayer name.  Might want to change that.");
    // The message was left by the connecting screen, when the server imposed another name. It is
    // cleared so that a later visit to the lobby does not show it again.
    if (!connectmsg.empty()) {
        say(s, connectmsg);
        connectmsg.clear();
    }
    say(s, "");
    s.chatbox.scroll_to_end();
    s.gamelist_offset = 0;
    s.since_update = 0;
    s.waiting_for_update = false;
    s.first = false;
}

// Each way out of the lobby to another state passes through here: the listed games go, and first
// makes the next visit build the widgets and the greeting anew.
int leave(lobby_screen& s, int next) {
    clear_gamelist();
    s.first = true;
    return next;
}

// Takes at most one message a frame; further ones wait for the next frames. Tags not named here
// are dropped.
void lobby_message_step(lobby_screen& s) {
    std::string tag;
    CvBytes body;
    if (!lobby_message(tag, body)) return;
    if (tag == "TEXT") {
        say(s, body.getAsString());
        s.chatbox.scroll_to_end();
    } else if (tag == "LOBD") {
        // A list that does not decompress leaves the present one as it is, but still counts as the
        // answer, so request_list() goes back to its shorter interval.
        if (body.decompress()) get_lobby_data(body);
        fill_playerbox(s);
        s.waiting_for_update = false;
    } else if (tag == "NAME") {
        global.netname = imposed_name(body);
        say(s, renamed_line(global.netname));
    } else if (tag == "QNAM") {
        // The answer is the name the player set, not the one in global.netname, which the server
        // may have imposed.
        lobby_send("NAME", global.orignetname);
    } else if (tag == "QVER") {
        lobby_send("CVER", LOBBY_VERSION);
    }
}

// The list may have shrunk under the page shown: show its last page instead.
void clamp_page(lobby_screen& s) {
    // Rounds up: 13 games need (13 + 5) / 6 = 3 pages. If offset 3 was shown, it becomes 2; an
    // empty list gives offset 0.
    const size_t pages = (gamelist.size() + kGamesPerPage - 1) / kGamesPerPage;
    if (s.gamelist_offset >= pages) s.gamelist_offset = pages > 0 ? unsigned(pages - 1) : 0;
}

// The chosen game's index, or -1.
int games_page(lobby_screen& s) {
    // The page must be clamped before start is worked out, since lobby_message_step() may just
    // have brought a shorter list.
    clamp_page(s);
    int chosen = -1;
    const size_t start = size_t(kGamesPerPage) * s.gamelist_offset;
    for (size_t i = start; i < start + kGamesPerPage && i < gamelist.size(); ++i) {
        // start is a multiple of kGamesPerPage, so the remainder is the button's place on the
        // page: on page 1, game 8 belongs to button 2.
        const int k = int(i % kGamesPerPage);
        _button& b = s.games[k];
        draw_listedgame(*gamelist[i], b.x, b.y);
        if (b.mouseover()) buffer_rect(b.x, b.y, b.x + b.w, b.y + b.h, kWhite, 1.0f);
        if (b.clicked() && chosen < 0) chosen = int(i);
    }
    return chosen;
}

void page_arrow(_button& b, int picture, bool active, int step, unsigned& offset) {
    glb.draw(picture, b.x, b.y, active ? 1.0f : 0.5f);
    if (!active) return;
    if (b.mouseover()) buffer_rect(b.x, b.y, b.x + b.w, b.y + b.h, kWhite, 0.8f);
    // The caller marks an arrow active only if there is a page in its direction, which keeps the
    // offset from going below zero.
    if (b.clicked()) offset = unsigned(int(offset) + step);
}

void page_arrows(lobby_screen& s) {
    if (gamelist.size() <= size_t(kGamesPerPage)) return;
    page_arrow(s.up, kUpArrow, s.gamelist_offset > 0, -1, s.gamelist_offset);
    // With 13 games, page 1 ends at 12, which is below 13, so there is a next page; page 2 would
    // end at 18, and the arrow goes dim.
    page_arrow(s.down, kDownArrow, size_t(kGamesPerPage) * s.gamelist_offset + kGamesPerPage < gamelist.size(), 1,
               s.gamelist_offset);
}

// -1 to stay; else the next network state.
int host_game(lobby_screen& s) {
    // The list of maps is read again at each attempt, so maps added since the last one count.
    refresh_maplist();
    if (maplist.empty()) {
        say(s, "Can't host game.  You don't have any maps!");
        return -1;
    }
    if (net.engine->enableTCPListen(NET_GAME_PORT) && net.chatengine->enableTCPListen(NET_CHAT_PORT)) {
        net.server = true;
        return leave(s, NET_HOST);
    }
    say(s, "Can't host game.  Couldn't start listening on ports 41136/41137");
    ostdebug("Error listening on port 41136/41137.  Corvel message: " + net.engine->getErrMsg());
    return -1;
}

void request_list(lobby_screen& s) {
    ++s.since_update;
    // The count restarts when a request is sent, not when its answer comes. With the answer in
    // hand the next request goes out on the 101st frame, without it on the 751st, which is about 2
    // and 15 seconds at 50 ticks a second.
    if ((s.since_update > kListInterval && !s.waiting_for_update) || s.since_update > kListRetry) {
        lobby_send("QLOB", held_games_request());
        s.since_update = 0;
        s.waiting_for_update = true;
    }
}

void chat_step(lobby_screen& s) {
    buffer_textout_ex(normal, "Lobby Chat", 15, 405, kWhite, 1.0f);
    s.chatbox.check(false);
    const std::string line = s.chattext.check(0.7f);
    // The line is only sent, not added to the chat box here; the box gets its chat from the TEXT
    // messages in lobby_message_step().
    if (line != textline_nothing && !line.empty()) lobby_send("CHAT", global.netname + ": " + line);
}

}  // namespace

int net_lobby() {
    retired_previews.clear();
    lobby_screen& s = lobby();
    if (s.first) build(s);
    buffer_textout_ex(big, "Available games", 10, 10, kWhite, 1.0f);
    buffer_textout_ex(big, "Players in Lobby", 638, 10, kWhite, 1.0f);
    buffer_rectrounded(10, 40, 630, 400, makecol(192, 192, 192), 1.0f, 2);
    buffer_rectrounded(15, 45, 625, 395, kBlack, 1.0f, 2);

    // Back and Esc are handled before the test of the connection, so the player can still leave
    // once the server is gone.
    s.back.check();
    if (s.back.clicked() || input::pressed(KEY_ESC)) {
        if (lobby_connected()) net.lobbyengine->disconnectHost(net.lobbythread);
        net.unload();
        return leave(s, NET_QUIT);
    }
    // A lost connection does not change the state by itself: the screen stays, without games or
    // hosting, until the player goes back.
    if (!lobby_connected()) {
        buffer_textout_centre_ex(big, "Lost connection to server", 320, 200, makecol(255, 0, 0), 1.0f);
        clear_gamelist();
        s.chatbox.check(false);
        draw_mouse(0);
        return NET_LOBBY;
    }

    s.hostgame.check();
    s.playerbox.check(false);
    chat_step(s);
    lobby_message_step(s);

    const int chosen = games_page(s);
    if (chosen >= 0) {
        lobby_send("JOIN");
        net.server = false;
        // The address must be taken before leave(), which clears the list that chosen points into.
        connectaddr = gamelist[size_t(chosen)]->get_address();
        return leave(s, NET_HOST_CONNECT);
    }
    page_arrows(s);
    if (s.hostgame.clicked()) {
        const int next = host_game(s);
        if (next >= 0) return next;
    }
    request_list(s);
    draw_mouse(0);
    return NET_LOBBY;
}
