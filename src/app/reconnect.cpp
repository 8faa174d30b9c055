#include "app/reconnect.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/netchat.h"
#include "core/logic.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "net/netcodec.h"
#include "net/networkhost.h"
#include "net/networking.h"
#include "platform/color.h"
#include "present/button.h"
#include "present/draw.h"

namespace {

using clock_type = std::chrono::steady_clock;

long ms_since(clock_type::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - t).count());
}

bool live(netengine* e, int slot) { return e && slot >= 0 && slot < e->getMaxConnections() && e->isConnected(slot); }

void drop(netengine* e, int slot) {
    if (live(e, slot)) e->disconnectHost(slot);
}

void send_fields(int slot, int id, std::initializer_list<int> v) {
    CvBytes m;
    pack_fields(m, id, NET_FROM_HOST, v);
    if (slot < 0) net_broadcast(m); else net_send(slot, m);
}

// ---- The host's check ---------------------------------------------------

void lost_client(int s) {
    ostdebug("In logic loop, client");
    ostdebug(s);
    ostdebug("on thread");
    ostdebug(net.clientthread[s]);
    ostdebug("is no longer connected.");
    net.clientthread[s] = -1;
    char text[64];
    std::snprintf(text, sizeof text, "(Player %d was disconnected)", s + 2);
    broadcast_chat_message(text);
    logic_netchat(text);
    ostdebug("Removing disconnected player's stuff...");
    const int p = s + 1;
    const bool had_turn = player[p].playing && game->pturn == p;
    if (player[p].playing) remove_player(p);
    ostdebug("Notifying other clients of the disconnect.");
    // The player leaves before the next turn starts, on every machine as
    // here: a client starting that turn first would read the departure in the
    // turn start's synchronisation, which takes nothing else.
    send_fields(-1, NET_PLAYERGONE, {p});
    if (had_turn) send_fields(-1, NET_NEWTURN, {game->pturn});
}

// ---- The change of host -------------------------------------------------

// A connection on one slot that has not yet been given its player (game) or
// paired with a returning player's game connection (chat).
struct arrival {
    bool pending = false;
    clock_type::time_point since;
};

// One of the client's two links to the new host while it is being made.
struct link_try {
    bool paused = false;  // the last try failed; the next waits for retry_at
    bool given_up = false;
    clock_type::time_point retry_at;
};

struct reconnect_state {
    bool first = true;
    bool nohost = false, pollingerror = false, waiting = false, nobodyleft = false;
    bool client = false;  // this machine stays a client and connects to the new host
    bool allconnected = false, continue_caption = false, listenfailed = false;
    _button cancel;
    arrival game[NET_GAME_SLOTS], chat[NET_GAME_SLOTS];
    link_try gametry, chattry;
    clock_type::time_point tries_since;
};

reconnect_state rs;

const int white = makecol(255, 255, 255);

void text_at(int y, const std::string& s) { buffer_textout_centre_ex(big, s, 320, y, white, 1.0f); }

void set_cancel(const char* caption) { rs.cancel.init(240, 450, 180, 40, caption, 0, white); }

// A player whose own machine is expected back: a human elsewhere, or a
// computer player that a client's machine runs (a host's has no address).
bool expected_back(int i) {
    const int c = player[i].controller;
    return c == 2 || (c == 3 && !net.address[i].empty());
}

bool waiting_for(int i) {
    return i > net.hostnum && i <= 3 && player[i].playing && expected_back(i) && !clientconnected(i - 1);
}

void close_arrival(int j) {
    rs.game[j].pending = false;
    drop(net.engine, j);
    if (rs.chat[j].pending) {
        rs.chat[j].pending = false;
        drop(net.chatengine, j);
    }
}

void become_host() {
    ostdebug("Becoming the new host.");
    int others = 0;
    for (int j = 0; j < 4; ++j) {
        if (!player[j].playing || j == net.hostnum) continue;
        ++others;
        if (j < net.hostnum || (player[j].controller == 3 && !expected_back(j))) player[j].controller = 1;
    }
    rs.nobodyleft = others == 0;
    set_cancel(rs.nobodyleft ? "Return to Netplay Menu" : "Stop Waiting");
    rs.allconnected = rs.continue_caption = false;
    net.server = true;
    drop(net.engine, net.thread);
    drop(net.chatengine, net.chatthread);
    net.thread = net.chatthread = -1;
    const bool game_ok = net.engine && net.engine->enableTCPListen(NET_GAME_PORT);
    if (!game_ok) ostdebug("Couldn't listen for the game: " + (net.engine ? net.engine->getErrMsg() : "no engine"));
    const bool chat_ok = net.chatengine && net.chatengine->enableTCPListen(NET_CHAT_PORT);
    if (!chat_ok) ostdebug("Couldn't listen for chat: " + (net.chatengine ? net.chatengine->getErrMsg() : "no engine"));
    rs.listenfailed = !game_ok || !chat_ok;
    for (int& t : net.clientthread) t = -1;
    for (int j = 0; j < NET_GAME_SLOTS; ++j) rs.game[j] = rs.chat[j] = arrival();
}

void start_links() {
    const std::string& a = net.address[net.hostnum];
    net.engine->connectToHost(a, NET_GAME_PORT);
    net.chatengine->connectToHost(a, NET_CHAT_PORT);
    rs.gametry = rs.chattry = link_try();
    rs.tries_since = clock_type::now();
}

void become_client() {
    set_cancel("Exit to Netplay Menu");
    if (net.address[net.hostnum].empty() || !net.engine || !net.chatengine) {
        rs.nohost = true;
        return;
    }
    drop(net.engine, net.thread);
    drop(net.chatengine, net.chatthread);
    net.thread = net.chatthread = -1;
    start_links();
}

void first_call() {
    rs.pollingerror = rs.nohost = rs.waiting = rs.nobodyleft = rs.first = false;
    net.hostnum = elect_host(net.hostnum);
    ostdebug("The new host is player");
    ostdebug(net.hostnum);
    rs.client = true;
    if (net.hostnum == 4) {
        rs.nohost = true;
        set_cancel("Exit to Netplay Menu");
    } else if (net.hostnum == net.client_pnum || player[net.hostnum].controller == 0) {
        rs.client = false;
        become_host();
    } else {
        become_client();
    }
}

int finish(int result) {
    rs.first = true;
    return result;
}

// A new game connection on slot j says which player it is, or is placed by
// its address once it has had its time to say.
void identify(int j) {
    arrival& a = rs.game[j];
    if (!live(net.engine, j)) {
        a.pending = false;
        return;
    }
    int number = -1;
    CvBytes msg;
    if (get_client_message(j, msg)) {
        CvBytes body = msg;
        body.removeFront(1);
        netfields f;
        std::string why;
        if (msg.getByte(0) != NET_PLAYER_UPDATE || !read_fields(NET_PLAYER_UPDATE, NET_FROM_CLIENT, body, f, why)) {
            ostdebug("A returning connection said something else than its player: closed.");
            close_arrival(j);
            return;
        }
        number = f.v[0];
    } else if (ms_since(a.since) < NET_IDENTIFY_MS) {
        return;
    }
    const std::string address = net.engine->getRemoteAddr(j);
    const int i = returning_player(address, number);
    char line[160];
    std::snprintf(line, sizeof line, "Connection from %s as player %d on thread %d: %s", address.c_str(), number, j,
                  i < 0 ? "matches no waiting player, closed" : "back");
    ostdebug(line);
    if (i < 0) {
        close_arrival(j);
        return;
    }
    a.pending = false;
    net.clientthread[i - 1] = j;
}

// A chat connection belongs to the returning player whose game connection
// has the same slot and address; any other is closed.
void pair_chat(int j) {
    arrival& a = rs.chat[j];
    const bool game_may_come = rs.game[j].pending || ms_since(a.since) < 2 * NET_IDENTIFY_MS;
    if (pair_chat_connection(j, game_may_come) != 0) a.pending = false;
}

void accept_returning() {
    const int n = std::min(NET_GAME_SLOTS, net.engine->getMaxConnections());
    for (int j = 0; j < n; ++j) {
        if (net.engine->acceptClient(j)) rs.game[j] = {true, clock_type::now()};
        if (net.chatengine->acceptClient(j)) rs.chat[j] = {true, clock_type::now()};
    }
    for (int j = 0; j < n; ++j)
        if (rs.game[j].pending) identify(j);
    for (int j = 0; j < n; ++j)
        if (rs.chat[j].pending) pair_chat(j);
    // A player back whose connection went again is waited for again.
    for (int& t : net.clientthread)
        if (t != -1 && !live(net.engine, t)) t = -1;
}

void draw_rows() {
    rs.allconnected = true;
    for (int j = 0; j < 4; ++j) {
        if (!player[j].playing || player[j].controller == 0) continue;
        const int y = 280 + 20 * j;
        if (j > net.hostnum && expected_back(j)) {
            buffer_textout_right_ex(big, player[j].name + ": " + net.address[j], 310, y, white, 1.0f);
            if (j >= 1 && clientconnected(j - 1)) {
                buffer_textout_ex(big, "Connected", 330, y, makecol(0, 255, 0), 1.0f);
            } else {
                buffer_textout_ex(big, "Not Connected Yet", 330, y, white, 1.0f);
                rs.allconnected = false;
            }
        } else {
            buffer_textout_right_ex(big, player[j].name, 310, y, white, 1.0f);
            buffer_textout_ex(big, "Controlled by AI", 330, y, white, 1.0f);
        }
    }
}

int play_on() {
    net.engine->disableTCPListen();
    net.chatengine->disableTCPListen();
    if (rs.nobodyleft) {
        net.thread = net.chatthread = -1;
        for (int& t : net.clientthread) t = -1;
        return finish(-1);
    }
    // Whoever has not said who it is by now is nobody we wait for.
    for (int j = 0; j < NET_GAME_SLOTS; ++j) {
        if (rs.game[j].pending) close_arrival(j);
        if (rs.chat[j].pending) drop(net.chatengine, j);
        rs.game[j].pending = rs.chat[j].pending = false;
    }
    // The seats this machine's computer took over are computer seats on
    // every machine, so that every machine sorts their slots at their turns.
    for (int j = 0; j < net.hostnum; ++j)
        if (player[j].playing) send_fields(-1, NET_NEWCONTROLLER, {j, 3});
    for (int j = net.hostnum + 1; j <= 3; ++j) {
        if (!player[j].playing) continue;
        if (!clientconnected(j - 1)) {
            player[j].controller = 1;
            net.address[j].clear();
        } else if (player[j].controller == 3) {
            // A client's own computer player, back with its machine: every
            // machine has it so already, and a 3 would tell them this
            // machine's computer took it over, which its next election reads.
            continue;
        }
        send_fields(-1, NET_NEWCONTROLLER, {j, player[j].controller == 2 ? 2 : 3});
    }
    send_fields(-1, NET_RESUMEGAME, {});
    ostdebug("Resuming the game as the new host.");
    return finish(1);
}

int host_tick() {
    text_at(200, "You are the new host.");
    if (rs.listenfailed) text_at(225, "Error: Couldn't listen for the other players.  Nobody can reconnect.");
    if (rs.nobodyleft) {
        text_at(250, "No other players left.  Can't continue the game.");
    } else {
        text_at(250, "Waiting for the other clients to connect...");
        draw_rows();
        if (rs.allconnected) {
            text_at(500, "All Players Connected / Transferred to AI");
            if (!rs.continue_caption) set_cancel("Continue Game");
            rs.continue_caption = true;
        } else {
            buffer_textout_centre_ex(med, "Hitting \"Stop Waiting\" will replace any not-yet-reconnected players with AI",
                                     320, 500, white, 1.0f);
        }
        accept_returning();
    }
    if (!rs.cancel.clicked()) return 0;
    return play_on();
}

void leave_links() {
    for (netengine* e : {net.engine, net.chatengine})
        if (e) e->cancelConnection();
    drop(net.engine, net.thread);
    drop(net.chatengine, net.chatthread);
    net.thread = net.chatthread = -1;
}

// Given up: the new host stops counting on this machine's player.
void give_up(const std::string& why) {
    ostdebug(why);
    rs.pollingerror = true;
    leave_links();
}

// One of the two links to the new host: done, under way, or tried again
// after a pause until the time for trying has run out. The game link is the
// one that counts: without chat the game goes on.
void poll_link(netengine* e, int& slot, link_try& t, int port, bool game_link) {
    if (slot != -1 || rs.pollingerror || t.given_up) return;
    if (t.paused) {
        if (clock_type::now() < t.retry_at) return;
        t.paused = false;
        if (e->connectToHost(net.address[net.hostnum], port)) return;
    } else {
        int server = -1;
        const int r = e->checkConnection(server);
        if (r >= 0) {
            slot = r;
            if (game_link) {
                // The new host tells returning players apart by their number.
                CvBytes m;
                pack_fields(m, NET_PLAYER_UPDATE, NET_FROM_CLIENT, {net.client_pnum});
                net_send(slot, m);
            }
            return;
        }
        if (r == -1) return;
    }
    if (ms_since(rs.tries_since) >= NET_RECONNECT_TRY_MS) {
        if (game_link) {
            give_up("Couldn't connect to the new host: " + e->getErrMsg());
        } else {
            ostdebug("Couldn't connect to the new host's chat: " + e->getErrMsg());
            t.given_up = true;
        }
        return;
    }
    t.paused = true;
    t.retry_at = clock_type::now() + std::chrono::milliseconds(NET_RECONNECT_PAUSE_MS);
}

// One message from the new host while the client waits; true on the signal to play on.
bool read_new_host() {
    CvBytes msg;
    if (!get_host_message(msg)) return false;
    const int id = msg.getByte(0);
    CvBytes body = msg;
    body.removeFront(1);
    netfields f;
    std::string why;
    if (id == NET_RESUMEGAME) return true;
    if (id == NET_NEWCONTROLLER && read_fields(id, NET_FROM_HOST, body, f, why) && f.v[0] != net.client_pnum) {
        player[f.v[0]].controller = f.v[1];
        // Played by the new host's computer: that seat's machine is gone.
        if (f.v[1] == 3) net.address[f.v[0]].clear();
    }
    return false;
}

int client_tick() {
    if (rs.nohost || rs.pollingerror) {
        text_at(200, rs.nohost ? "Error: There is no new host.  Can't continue the game."
                               : "Error connecting to the new host.  Can't continue the game.");
        return rs.cancel.clicked() ? finish(-1) : 0;
    }
    // The new host may stop waiting once the game links are back, before every
    // chat link is made: only the game link holds up the wait.
    rs.waiting = net.thread == -1;
    poll_link(net.engine, net.thread, rs.gametry, NET_GAME_PORT, true);
    poll_link(net.chatengine, net.chatthread, rs.chattry, NET_CHAT_PORT, false);
    if (rs.waiting) {
        text_at(200, "Attempting to connect to the new host...");
    } else {
        text_at(200, "Connected to new host!");
        text_at(220, "Game will continue when the host stops waiting for others...");
        if (read_new_host()) return finish(1);
        // Closed by the new host: it did not take us back.
        if (!live(net.engine, net.thread)) give_up("The new host closed the connection.");
    }
    if (!rs.cancel.clicked()) return 0;
    leave_links();
    return finish(-1);
}

}  // namespace

bool check_connections() {
    if (!net.engine) return true;
    if (!net.server) return live(net.engine, net.thread);
    // The turn start under way goes out whole first; a player lost now leaves
    // on the next tick, as on every client, after it.
    if (game && game->state == START_TURN_SYNC) return true;
    for (int t = 0; t < net.engine->getMaxConnections(); ++t) {
        if (net.engine->isConnected(t)) continue;
        for (int s = 0; s < 3; ++s)
            if (net.clientthread[s] == t) lost_client(s);
    }
    return true;
}

// A seat whose player has a machine of its own, as every machine knows it:
// this machine's, a human elsewhere, or a computer player run elsewhere from
// an address of its own; a computer seat of a host has no address.
bool has_machine(int j) {
    const int c = player[j].controller;
    return j == net.client_pnum || c == 0 || c == 2 || (c == 3 && !net.address[j].empty());
}

int elect_host(int from) {
    for (int j = std::max(from + 1, 0); j <= 3; ++j)
        if (player[j].playing && has_machine(j)) return j;
    return 4;
}

int returning_player(const std::string& address, int number) {
    for (int i = net.hostnum + 1; i <= 3; ++i)
        if (waiting_for(i) && net.address[i] == address && (number == -1 || number == i)) return i;
    return -1;
}

int reconnect() {
    if (rs.first) first_call();
    buffer_rectfill(0, 0, 800, 600, makecol(0, 0, 0), 0.65f);
    rs.cancel.check();
    text_at(100, "Lost connection to host");
    if (!rs.client) return host_tick();
    return client_tick();
}

void reset_reconnect() { rs = reconnect_state(); }
