// The host's set-up screen: clients join, the seats, the map and the options
// are chosen, chat runs beside, and the game starts once every seat is ready.
#include <chrono>
#include <cstdio>

#include "ai/ai_types.h"
#include "app/gamestart.h"
#include "app/netchat.h"
#include "app/netscreens.h"
#include "app/netsetup_parts.h"
#include "app/reconnect.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "menus/maplist.h"
#include "menus/playeredit.h"
#include "net/netlobby.h"
#include "net/networkhost.h"
#include "net/networking.h"
#include "platform/color.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/listbox.h"
#include "present/mouse.h"
#include "present/sound.h"
#include "present/textline.h"

namespace {

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }
int red() { return makecol(255, 0, 0); }

constexpr int kBackground = 36;
// Ticks between two listings of the game on the lobby server.
constexpr int kLobbyInterval = 250;

struct host_screen {
    bool changemap = false;
    int oldsel = -1;   // the map-list row whose map is in the world; -1 forces a load
    int prevmap = 0;   // the row of the map the clients have
    bool map_ok = false;  // that map was read
    std::string map_why;  // why it couldn't be, for the player
    bool browsed_sent = false;  // a client admitted while the list was open got the map it showed
    bool resend_map = false;    // Cancel took that map back
    int colors[4] = {0, 1, 2, 3};
    int last_lobby_update = 5;
    _button plyrcycle[4], teamcycle[4], colorcycle[4];
    _button startingcash, fundsperbuilding, showdamage, techlevel, cashturns;
    _button mapchange, mapok, mapcancel, start, back;
    _button boot[3], ai[3];
    _listbox chatbox, mapbox;
    _textline chattext;
    // Chat connections not yet paired with their client's game connection, since when.
    bool chat_pending[NET_GAME_SLOTS] = {};
    std::chrono::steady_clock::time_point chat_since[NET_GAME_SLOTS];
};

host_screen& screen() {
    static host_screen s;
    return s;
}

// ---- Rows ---------------------------------------------------------------

void init_row(host_screen& s, int i) {
    const int y = seat_row(i);
    s.plyrcycle[i].init(44, 42 + y, 80, 80, "", seat_army_picture(i), 0, black());
    s.teamcycle[i].init(150, 70 + y, 40, 40, "", glb.bmp(13 + player[i].team), 0, black());
    s.colorcycle[i].init(275, 28 + y, 40, 40, "", 2, player[i].tintcolor);
}

// The row buttons follow the seats without being set up again, so that a
// press under way survives a change that a message made.
void refresh_rows(host_screen& s) {
    for (int i = 0; i < 4; ++i) {
        s.plyrcycle[i].picture = seat_army_picture(i);
        s.teamcycle[i].picture = glb.bmp(13 + player[i].team);
        s.colorcycle[i].color = player[i].tintcolor;
    }
}

struct row_clicks {
    bool army[2], team[2], tint[2];  // left, right
};

bool taken(int p) { return p == 0 || size_t(p) <= clients.size(); }
bool has_army(int p) { return player[p].number != -1; }

void draw_host_row(host_screen& s, int i) {
    draw_army_square(i);
    s.plyrcycle[i].check();
    buffer_rect(38, 36 + seat_row(i), 128, 126 + seat_row(i), black(), 1.0f);
    draw_team_word(i);
    s.teamcycle[i].check();
    if (has_army(i)) s.colorcycle[i].check();
}

void apply_row_clicks(host_screen& s, int i, const row_clicks& c) {
    if (c.army[0] || c.army[1]) {
        host_step_army(i, c.army[0] ? 1 : -1, s.colors);
        rebuild_minimap();
    }
    if (c.team[0] || c.team[1]) host_step_team(i, c.team[0] ? 1 : -1);
    if ((c.tint[0] || c.tint[1]) && host_step_tint(i, c.tint[0] ? 1 : -1, s.colors)) rebuild_minimap();
    refresh_rows(s);
}

// ---- The map ------------------------------------------------------------

// The map-list entry of the selected row, -1 when none.
int selected_map(const host_screen& s) {
    const char* item = s.mapbox.selected();
    if (!item) return -1;
    for (size_t i = 0; i < maplist.size(); ++i)
        if (maplist[i] == item) return int(i);
    return -1;
}

std::string selected_label(const host_screen& s) {
    const int m = selected_map(s);
    return m < 0 ? "" : maplist[size_t(m)];
}

void load_selected_ai(const host_screen& s) {
    const int m = selected_map(s);
    if (m >= 0) load_ai(mapnames[size_t(m)]);
}

// Every client gets the map in the world; none is ready for it yet.
void send_map_to_all() {
    for (hostclient& c : clients) c.maploaded = c.ready = false;
    broadcast_unreadyall();
    broadcast_mapdata();
}

// Step 3 of a tick: the world follows the selected row.
void follow_selection(host_screen& s) {
    const int row = s.mapbox.getsel();
    if (row != s.oldsel) {
        const int m = selected_map(s);
        s.map_ok = false;
        s.map_why.clear();
        if (m >= 0) {
            const std::string path = "maps/" + mapnames[size_t(m)] + ".map";
            s.map_ok = load_map(maplist[size_t(m)], path.c_str(), false);
            s.map_why = s.map_ok ? "" : unreadable_reason(path);
            rebuild_minimap();
        }
        s.oldsel = row;
    }
    if (s.resend_map) {
        s.resend_map = false;
        send_map_to_all();
    }
}

void choose_map(host_screen& s) {
    s.mapbox.check(true);
    s.mapok.check();
    s.mapcancel.check();
    if (s.mapok.clicked()) {
        load_selected_ai(s);
        s.browsed_sent = false;
        s.prevmap = s.mapbox.getsel();
        s.changemap = false;
        send_map_to_all();
    } else if (s.mapcancel.clicked()) {
        // A client admitted meanwhile has the map the list showed, not the clients' one.
        s.resend_map = s.browsed_sent;
        s.mapbox.setsel(s.prevmap);
        s.changemap = false;
        s.browsed_sent = false;
    }
}

// ---- Options ------------------------------------------------------------

void init_option(_button& b, int y, const std::string& caption) { b.init(348, y, 170, 20, caption, 0, white()); }

void check_options(host_screen& s) {
    for (_button* b : {&s.startingcash, &s.fundsperbuilding, &s.showdamage, &s.techlevel, &s.cashturns}) b->check();
}

void option_clicks(host_screen& s) {
    struct option {
        _button& b;
        int y, step;
        std::string (*cycle)(int);
    };
    const option options[] = {{s.startingcash, 410, 5000, cycle_startcash},
                              {s.fundsperbuilding, 431, 1000, cycle_funding},
                              {s.techlevel, 473, 1, cycle_techlevel},
                              {s.cashturns, 494, 5, cycle_cashturns}};
    for (const option& o : options) {
        if (o.b.clicked()) init_option(o.b, o.y, o.cycle(o.step));
        if (o.b.rclicked()) init_option(o.b, o.y, o.cycle(-o.step));
    }
    if (s.showdamage.clicked() || s.showdamage.rclicked()) init_option(s.showdamage, 452, toggle_showdamage());
}

// ---- Start --------------------------------------------------------------

bool right_player_count() { return int(clients.size()) + 1 == numplayers; }

// A client seat counts once it pressed Ready and its name arrived: a seat
// without name is empty in every client's table.
bool all_ready() {
    for (size_t s = 0; s < clients.size(); ++s)
        if (!clients[s].isai && (!clients[s].ready || player[s + 1].name.empty())) return false;
    return true;
}

bool start_allowed(const host_screen& s) { return !s.changemap && s.map_ok && right_player_count() && all_ready(); }

int start_game(host_screen& s) {
    global.lastmap = selected_label(s);
    stop_listening();
    leave_lobby();
    player[0].controller = 0;
    player[0].name = global.netname;
    if (!has_army(0)) host_random_army(0, s.colors);
    for (size_t k = 0; k < clients.size(); ++k) {
        const int p = int(k) + 1;
        player[p].controller = clients[k].isai ? 1 : 2;
        if (!has_army(p)) host_random_army(p, s.colors);
    }
    for (int p = 0; p < 4; ++p) {
        player[p].playing = player[p].everplaying = taken(p);
        // The starting units were made before the seats had their armies.
        if (taken(p)) player[p].reapply_unitstats();
    }
    gameoptions.time = -999;
    net.server = true;
    net.hostnum = 0;
    // The side panels, beaches and teleports of the map, and no explosion of
    // the units the map changes cleared away.
    prepare_game_start();
    broadcast_id(NET_GO);
    game->game_just_started = true;
    game->loaded_from_file = false;
    return NET_PLAY;
}

// ---- Connections --------------------------------------------------------

void client_gone(host_screen& s, int k) {
    char text[160];
    std::snprintf(text, sizeof text, "Player %s has left the game (Player %d disconnected)",
                  player[k + 1].name.c_str(), k + 2);
    broadcast_chat_message(text);
    chat_line(s.chatbox, text);
    client_lost(k, s.colors);
    refresh_rows(s);
}

// A chat connection speaks for the client whose game connection has its slot
// and address, and for nobody else: any other is closed.
void pair_chats(host_screen& s) {
    for (int j = 0; j < NET_GAME_SLOTS; ++j) {
        if (!s.chat_pending[j]) continue;
        const auto waited = std::chrono::steady_clock::now() - s.chat_since[j];
        if (pair_chat_connection(j, waited < std::chrono::milliseconds(2 * NET_IDENTIFY_MS)) != 0)
            s.chat_pending[j] = false;
    }
}

void check_connections(host_screen& s) {
    netengine* g = net.engine;
    if (!g) return;
    for (int i = 0; i < g->getMaxConnections(); ++i) {
        const bool fresh = g->acceptClient(i);
        if (net.chatengine && i < net.chatengine->getMaxConnections() && net.chatengine->acceptClient(i) &&
            i < NET_GAME_SLOTS) {
            s.chat_pending[i] = true;
            s.chat_since[i] = std::chrono::steady_clock::now();
        }
        if (!fresh || !g->isConnected(i)) continue;
        // A seat still holding this slot belongs to a connection that has ended.
        for (int k = 0; k < NET_MAX_CLIENTS; ++k)
            if (net.clientthread[k] == i) client_gone(s, k--);
        if (admit_client(i, s.colors) < 0) continue;
        s.browsed_sent = s.browsed_sent || (s.changemap && s.oldsel != s.prevmap);
        refresh_rows(s);
    }
    for (int k = 0; k < NET_MAX_CLIENTS; ++k) {
        const int t = net.clientthread[k];
        if (t == -1 || (t < g->getMaxConnections() && g->isConnected(t))) continue;
        client_gone(s, k);
        k = -1;  // the later seats have moved up
    }
    pair_chats(s);
}

void kick(host_screen& s, size_t k) {
    disconnect(net.clientthread[k]);
    char text[160];
    std::snprintf(text, sizeof text, "%s has been shown the door (Player %d kicked)", player[k + 1].name.c_str(),
                  int(k) + 2);
    broadcast_chat_message(text);
    chat_line(s.chatbox, text);
}

void draw_waiting_for_name(int p) {
    const int y = seat_row(p);
    buffer_rectrounded(29, 27 + y, 270, 133 + y, black(), 0.7f, 3.0f);
    buffer_textout_ex(big, "Getting Player Data...", 51, 65 + y, white(), 1.0f);
}

// Step 10: each client seat's own part, its Kick button and one message.
void serve_clients(host_screen& s) {
    for (size_t k = 0; k < clients.size(); ++k) {
        const int p = int(k) + 1;
        if (!player[p].name.empty()) {
            buffer_textout_ex(normal, player[p].name, 145, 33 + seat_row(p), black(), 1.0f);
            if (clients[k].ready) draw_ready_mark(p);
        } else if (!clients[k].isai) {
            draw_waiting_for_name(p);
        }
        if (clients[k].isai) continue;
        s.boot[k].check();
        if (s.boot[k].clicked()) {
            kick(s, k);
            continue;
        }
        CvBytes msg;
        if (get_client_message(net.clientthread[k], msg) && host_client_message(int(k), msg, s.colors)) {
            refresh_rows(s);
            rebuild_minimap();
        }
    }
}

// Step 7: the computer seats and the next free seat have "Toggle AI".
void computer_seats(host_screen& s) {
    for (int k = 0; k <= int(clients.size()) && k < NET_MAX_CLIENTS; ++k) {
        const bool next_free = k == int(clients.size());
        if (!next_free && !clients[size_t(k)].isai) continue;
        if (!next_free) draw_computer_mark(k + 1);
        s.ai[k].check();
        if (!s.ai[k].clicked()) continue;
        if (next_free) {
            add_ai_seat(s.colors);
        } else {
            remove_player(k, s.colors);
            --k;  // the next seat has moved here
        }
        refresh_rows(s);
    }
}

// Step 14: the game stays listed on the lobby server.
void keep_listed(host_screen& s) {
    if (!lobby_connected()) {
        buffer_textout_right_ex(normal, "Error: Lost connection to server, your game won't be listed!", 750, 10,
                                black(), 1.0f);
        return;
    }
    std::string tag;
    CvBytes body;
    if (lobby_message(tag, body) && tag == "EPRT") {
        chat_line(s.chatbox,
                  "Warning: You don't seem to be available through ports 41136/41137.  This probably means nobody "
                  "will be able to connect to your game!");
        chat_line(s.chatbox, "If you're behind a router, make sure those ports are forwarded");
    }
    if (s.last_lobby_update <= 0) {
        s.last_lobby_update = kLobbyInterval;
        send_lobbydata(selected_label(s));
    } else {
        --s.last_lobby_update;
    }
}

// ---- First tick ---------------------------------------------------------

void reset_seats(host_screen& s) {
    for (int i = 0; i < 4; ++i) {
        currentcharacter[i] = character.empty() ? nullptr : character[0];
        player[i].number = 0;
        player[i].team = i + 1;
        player[i].tintcolor = player_color(0, i);
        // The options start at no starting cash, which the caption shows.
        player[i].cash = 0;
        s.colors[i] = i;
        if (i > 0) {
            player[i].name.clear();
            net.address[i].clear();
        }
        init_row(s, i);
    }
    for (int& t : net.clientthread) t = -1;
    player[0].name = global.netname;
    player[0].controller = 0;
}

void build_maplist(host_screen& s) {
    refresh_maplist();
    s.mapbox.clear();
    s.mapbox.init(348, 410, 170, 160);
    for (const std::string& entry : maplist) s.mapbox.additem(entry.c_str());
    s.mapbox.setsel(0);
    s.prevmap = 0;
    for (int r = 0; r < s.mapbox.size(); ++r)
        if (global.lastmap == s.mapbox.getname(r)) {
            s.mapbox.setsel(r);
            s.prevmap = r;
            break;
        }
    if (!maplist.empty()) load_selected_ai(s);
}

void build_screen(host_screen& s) {
    play_song(battlemenu_music);
    load_army_settings();
    load_unit_settings();
    s.last_lobby_update = 5;
    gameoptions.funding = 4000;
    gameoptions.show_damage = true;
    gameoptions.time = -999;
    s.oldsel = -1;
    s.changemap = false;
    s.map_ok = false;
    s.map_why.clear();
    s.browsed_sent = s.resend_map = false;
    for (bool& pending : s.chat_pending) pending = false;
    clients.clear();
    net.server = true;
    net.hostnum = 0;
    reset_seats(s);
    s.mapchange.init(348, 529, 170, 40, "Change map", 0, white());
    build_maplist(s);
    s.mapok.init(348, 580, 80, 16, "OK", 0, white());
    s.mapcancel.init(438, 580, 80, 16, "Cancel", 0, white());
    s.back.init(10, 575, 100, 20, "Back", 0, white());
    s.start.init(700, 570, 100, 25, "Start!", 1, black());
    game->techlevel = 3;
    game->cashturns = 10;
    init_option(s.startingcash, 410, "Starting Cash: 0");
    init_option(s.fundsperbuilding, 431, "Funds per Building: 4000");
    init_option(s.showdamage, 452, "Show Attacking Damage: Yes");
    init_option(s.techlevel, 473, "Tech Level: 3");
    init_option(s.cashturns, 494, "Derricks Last: 10 Turns");
    init_setup_chat(s.chatbox, s.chattext, 420);
    for (int k = 0; k < NET_MAX_CLIENTS; ++k) {
        s.boot[k].init(275, 208 + seat_row(k), 65, 20, "Kick!", 0, white());
        s.ai[k].init(275, 208 + seat_row(k), 65, 20, "Toggle AI", 0, white());
    }
}

int leave_for_lobby_connection() {
    stop_listening();
    leave_lobby();
    if (net.engine)
        for (int i = 0; i < net.engine->getMaxConnections(); ++i) disconnect(i);
    return NET_FIRST;
}

}  // namespace

int net_hostgame() {
    static bool first = true;
    host_screen& s = screen();
    if (first) {
        build_screen(s);
        first = false;
    }
    row_clicks clicks[4];
    for (int i = 0; i < 4; ++i) {
        row_clicks& c = clicks[i];
        c = {{s.plyrcycle[i].clicked(), s.plyrcycle[i].rclicked()},
             {s.teamcycle[i].clicked(), s.teamcycle[i].rclicked()},
             {s.colorcycle[i].clicked(), s.colorcycle[i].rclicked()}};
    }
    glb.draw(kBackground, 0, 0, 1.0f);
    s.back.check();
    s.chatbox.check(false);
    const std::string typed = s.chattext.check(1.0f);
    buffer_textout_ex(normal, global.netname, 145, 34, black(), 1.0f);

    follow_selection(s);
    const int shown = selected_map(s);
    if (!s.map_why.empty() && shown >= 0)
        draw_unreadable_map(maplist[size_t(shown)], s.map_why);
    else
        draw_map_summary();
    const _button& st = s.start;
    buffer_rect(st.x - 3, st.y - 3, st.x + st.w + 3, st.y + st.h + 3, black(), 1.0f);
    buffer_rect(st.x, st.y, st.x + st.w, st.y + st.h, black(), 1.0f);

    if (s.changemap) {
        choose_map(s);
    } else {
        if (int(clients.size()) + 1 < numplayers)
            buffer_textout_ex(normal, "Not enough players for this map.", 348, 515, red(), 1.0f);
        else if (!right_player_count())
            buffer_textout_ex(normal, "Too many players for this map.", 348, 515, red(), 1.0f);
        if (start_allowed(s)) s.start.check();
        s.mapchange.check();
        check_options(s);
        if (s.mapchange.clicked()) s.changemap = true;
    }
    computer_seats(s);
    do_hostchat(&s.chatbox, typed);
    check_connections(s);
    serve_clients(s);
    for (int i = 0; i < 4 && taken(i); ++i) {
        if (!player[i].name.empty()) draw_host_row(s, i);
        apply_row_clicks(s, i, clicks[i]);
    }
    if (!s.changemap) {
        option_clicks(s);
        if (start_allowed(s) && s.start.clicked()) {
            first = true;
            return start_game(s);
        }
    }
    if (s.back.clicked()) {
        first = true;
        return leave_for_lobby_connection();
    }
    keep_listed(s);
    draw_mouse(0);
    return NET_HOST;
}
