/*
 * Keeps the host's table of seats during game set-up and tells the clients about changes. Entry s
 * of clients, net.clientthread[s], player[s + 1], net.address[s + 1] and colors[s + 1] describe
 * the same seat, so they have to move together. A connection enters through admit_client, its
 * requests pass through host_client_message to the same step functions that serve the other seats,
 * and it leaves through client_lost. Stepping an option, an army or a team also clears the ready
 * flags.
 */
#include "net/networkhost.h"

#include <cstdio>
#include <memory>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "net/netcodec.h"
#include "net/networking.h"
#include "platform/color.h"
#include "platform/random.h"

std::vector<hostclient> clients;

namespace {

constexpr int NUM_ARMIES = 3;

int seat_of(int s) { return s + 1; }

void broadcast_fields(int id, std::initializer_list<int> values) {
    CvBytes msg;
    pack_fields(msg, id, NET_FROM_HOST, values);
    net_broadcast(msg);
}

// The controller as the receiving machine sees it: the host's own humans and
// computer players play at another machine there.
int remote_controller(int c) { return c == 0 ? 2 : c == 1 ? 3 : c; }

void set_character(int p) {
    const int n = player[p].number;
    currentcharacter[p] = n >= 0 && size_t(n) < character.size() ? character[size_t(n)] : nullptr;
}

void empty_seat(int p) {
    _player& s = player[p];
    s.name.clear();
    net.address[p].clear();
    s.playing = s.everplaying = false;
    s.team = 1;
    s.number = 0;
    s.controller = 0;
    s.tintcolor = player_color(0, 0);
    currentcharacter[p] = nullptr;
}

// Copies seat from into seat to and empties the source, so no name or address stands twice. The
// slot in net.clientthread is moved by the caller.
void move_seat(int from, int to, int* colors) {
    _player& a = player[to];
    const _player& b = player[from];
    a.name = b.name;
    a.playing = b.playing;
    a.everplaying = b.everplaying;
    a.team = b.team;
    a.number = b.number;
    a.controller = b.controller;
    a.tintcolor = b.tintcolor;
    net.address[to] = net.address[from];
    currentcharacter[to] = currentcharacter[from];
    colors[to] = colors[from];
    empty_seat(from);
    colors[from] = 0;
}

void log_lines(std::initializer_list<std::string> lines) {
    for (const std::string& l : lines) ostdebug(l);
}

}  // namespace

// ---- Messages -----------------------------------------------------------

void send_id(int thread, int id) {
    CvBytes msg;
    msg.appendByte(uint8_t(id));
    net_send(thread, msg);
}

void broadcast_id(int id) {
    CvBytes msg;
    msg.appendByte(uint8_t(id));
    net_broadcast(msg);
}

void send_inidata(int thread) {
    CvBytes msg;
    pack_inidata(msg);
    net_send(thread, msg);
}

CvBytes mapdata() {
    auto m = std::make_unique<netmapdata>();
    m->map.l = worldmap.l;
    m->map.h = worldmap.h;
    m->map.players = numplayers;
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) {
            // One integer holds both parts, so number has to stay below 100: set 3 with number 7
            // gives 307, which the client splits by division and remainder.
            m->map.value[x][y] = worldmap.tile[x][y].set * 100 + worldmap.tile[x][y].number;
            m->map.owner[x][y] = worldmap.tile[x][y].owner;
        }
    for (int p = 0; p < 4; ++p) {
        if (!player[p].playing) continue;
        for (const _unit& u : player[p].unit)
            if (u.exists == 1) m->map.units.push_back({u.tilex, u.tiley, u.type, p});
    }
    for (int t = 0; t < NUM_UNITS; ++t) {
        // Zeros stand in for an absent table, because the client reads NUM_UNITS entries from both
        // lists.
        m->weight.push_back(net_ai.weight ? net_ai.weight[t] : 0);
        m->limit.push_back(net_ai.limit ? net_ai.limit[t] : 0);
    }
    m->name = worldmap.get_name();
    CvBytes msg;
    pack_mapdata(*m, msg);
    return msg;
}

void send_mapdata(int thread) {
    send_id(thread, NET_MAPCHANGE);
    CvBytes msg = mapdata();
    net_send(thread, msg);
}

void broadcast_mapdata() {
    CvBytes msg = mapdata();
    net_broadcast(msg);
}

CvBytes menudata() {
    netmenudata m;
    m.cashturns = game->cashturns;
    m.startcash = player[0].cash / 1000;
    m.techlevel = game->techlevel;
    m.funding = gameoptions.funding / 1000;
    m.show_damage = gameoptions.show_damage;
    CvBytes msg;
    pack_menudata(m, msg);
    return msg;
}

void send_menudata(int thread) {
    CvBytes msg = menudata();
    net_send(thread, msg);
}

void broadcast_menudata() {
    CvBytes msg = menudata();
    net_broadcast(msg);
}

void send_playerdata(int thread, int placement) {
    netplayertable t;
    t.placement = placement;
    for (int p = 0; p < 4; ++p) {
        // Seat 0 is the host's own; the others are taken while clients holds them.
        if (p > 0 && size_t(p) > clients.size()) continue;
        netseat& s = t.seat[p];
        // A connected client counts as taken only once its name has arrived; until then the others
        // see its seat as not taken.
        s.taken = !player[p].name.empty();
        s.name = player[p].name;
        s.army = player[p].number;
        s.controller = remote_controller(player[p].controller);
        s.team = player[p].team;
        s.tint = player[p].tintcolor;
        s.address = net.address[p];
    }
    CvBytes msg;
    pack_playertable(t, msg);
    net_send(thread, msg);
}

void send_playerdata_to_all() {
    // Computer seats have no slot in net.clientthread and are skipped. Entry k sits at seat k + 1,
    // which each receiver learns as its own placement.
    for (int k = 0; k < NET_MAX_CLIENTS; ++k)
        if (clientconnected(k)) send_playerdata(net.clientthread[k], k + 1);
}

void broadcast_unreadyall() {
    for (hostclient& c : clients) c.ready = false;
    broadcast_id(NET_UNREADYALL);
}

namespace {

// Whether another taken seat than p goes by that name; the host's own is seat 0.
bool name_in_use(int p, const std::string& name) {
    for (int k = 0; k < 4; ++k)
        if (k != p && (k == 0 || size_t(k) <= clients.size()) && player[k].name == name) return true;
    return false;
}

// The wanted name, or the first free of "wanted(2)", "wanted(3)", ... cut to
// the longest name a seat holds: every player reads as one of its own.
std::string own_name(int p, const std::string& wanted) {
    std::string name = wanted;
    for (int n = 2; name_in_use(p, name); ++n) {
        const std::string tail = "(" + std::to_string(n) + ")";
        // The tail is kept whole and the wanted name gives way, so the result stays within
        // NET_NAME_LIMIT - 1 characters. With "Bob" at seat 0, a second Bob becomes "Bob(2)" and a
        // third "Bob(3)".
        name = wanted.substr(0, size_t(NET_NAME_LIMIT - 1) - tail.size()) + tail;
    }
    return name;
}

}  // namespace

bool load_client_playerdata(int p, const CvBytes& body) {
    std::string name, why;
    if (p < 1 || p > 3 || !read_client_playerdata(body, name, why)) {
        ostdebug("Refused player data: " + (why.empty() ? "no such seat" : why));
        return false;
    }
    player[p].name = own_name(p, name);
    if (player[p].name != name) ostdebug("The name " + name + " is in use; the client plays as " + player[p].name);
    return true;
}

// ---- Seats --------------------------------------------------------------

int pair_chat_connection(int j, bool game_may_come) {
    netengine* c = net.chatengine;
    if (!c || j < 0 || j >= c->getMaxConnections() || !c->isConnected(j)) return -1;
    for (int i = 0; i < NET_MAX_CLIENTS; ++i) {
        if (net.clientthread[i] != j) continue;
        // The slot number finds the entry, and the chat address must then equal the one stored for
        // seat i + 1 when the client was admitted.
        if (c->getRemoteAddr(j) == net.address[i + 1]) return 1;
        ostdebug("A chat connection from another address than its player's: closed.");
        c->disconnectHost(j);
        return -1;
    }
    if (game_may_come) return 0;
    ostdebug("A chat connection without a game connection: closed.");
    c->disconnectHost(j);
    return -1;
}

void disconnect(int thread) {
    for (netengine* e : {net.engine, net.chatengine})
        if (e && thread >= 0 && thread < e->getMaxConnections() && e->isConnected(thread)) e->disconnectHost(thread);
}

// Tries shades upward from colors[p], wrapping from 3 to 0, until no other seat has the same tint.
// If shades 0 and 1 of the army are in use and colors[p] is 0, the search ends at 2. At most three
// other seats compete for four shades, so it ends as long as an army's shades differ.
void net_assign_tintcolor(int p, int* colors) {
    if (colors[p] > 3 || colors[p] < 0) colors[p] = 0;
    player[p].tintcolor = player_color(player[p].number, colors[p]);
    for (int k = 0; k <= 3 && size_t(k) <= clients.size(); ++k) {
        if (k == p || player[k].tintcolor != player[p].tintcolor) continue;
        if (++colors[p] > 3) colors[p] = 0;
        player[p].tintcolor = player_color(player[p].number, colors[p]);
        k = -1;  // compare with every seat again
    }
}

int admit_client(int thread, int* colors) {
    if (clients.size() >= size_t(NET_MAX_CLIENTS)) {
        disconnect(thread);
        return -1;
    }
    send_id(thread, NET_ASK_PLAYERDATA);
    broadcast_unreadyall();
    // The new entry takes the end of the list, so its index gives the first free seat: with one
    // entry already there, s is 1 and p is 2.
    clients.push_back(hostclient());
    const int s = int(clients.size()) - 1, p = seat_of(s);
    log_lines({"New client", std::to_string(s), "has connected on thread", std::to_string(thread)});
    _player& seat = player[p];
    // The name stays empty until the client answers NET_ASK_PLAYERDATA, and the table of players
    // goes out then, not here.
    seat.name.clear();
    net.address[p] = net.engine ? net.engine->getRemoteAddr(thread) : "";
    net.clientthread[s] = thread;
    seat.playing = seat.everplaying = true;
    seat.number = 0;
    seat.controller = 2;
    seat.team = p + 1;
    set_character(p);
    colors[p] = 0;
    net_assign_tintcolor(p, colors);
    send_inidata(thread);
    send_menudata(thread);
    send_mapdata(thread);
    return s;
}

void remove_player(int s, int* colors) {
    if (s < 0 || size_t(s) >= clients.size()) return;
    const int p = seat_of(s);
    empty_seat(p);
    // Closes the gap by moving each later seat down one. When entry 0 is lost and slots 5 and 6
    // remain, clientthread goes from -1, 5, 6 to 5, 6, -1, and seats 2 and 3 become 1 and 2. A
    // computer seat has no slot to carry over, so entry i must already hold -1: client_lost clears
    // the removed one, and each step here clears the one it moved.
    for (int i = s; size_t(i) + 1 < clients.size(); ++i) {
        if (clientconnected(i + 1)) {
            net.clientthread[i] = net.clientthread[i + 1];
            net.clientthread[i + 1] = -1;
        }
        move_seat(i + 2, i + 1, colors);
    }
    // The removed seat goes first, so that the tables leave it out.
    clients.erase(clients.begin() + s);
    send_playerdata_to_all();
}

void client_lost(int s, int* colors) {
    if (s < 0 || s >= NET_MAX_CLIENTS) return;
    log_lines({"Client", std::to_string(s), "on thread", std::to_string(net.clientthread[s]),
               "is no longer connected."});
    // Cleared first, so that remove_player sends no table to this slot and check_lost_clients does
    // not find the same loss again.
    net.clientthread[s] = -1;
    broadcast_id(NET_PLAYER_UPDATE);
    broadcast_unreadyall();
    remove_player(s, colors);
}

void check_lost_clients(int* colors) {
    for (int s = 0; s < NET_MAX_CLIENTS; ++s) {
        const int t = net.clientthread[s];
        if (t == -1 || (net.engine && t < net.engine->getMaxConnections() && net.engine->isConnected(t))) continue;
        client_lost(s, colors);
        // The restart is needed: after entry 0 is lost, the former entry 1 stands at 0 and would
        // be passed over. It ends because each loss takes one slot out of clientthread.
        s = -1;  // the later seats have moved up
    }
}

bool add_ai_seat(int* colors) {
    if (clients.size() >= size_t(NET_MAX_CLIENTS)) return false;
    hostclient c;
    c.isai = true;
    clients.push_back(c);
    const int p = seat_of(int(clients.size()) - 1);
    _player& seat = player[p];
    seat.number = 0;
    seat.team = p + 1;
    seat.name = "AI";
    seat.controller = 1;
    seat.playing = seat.everplaying = true;
    colors[p] = 0;
    net_assign_tintcolor(p, colors);
    set_character(p);
    send_playerdata_to_all();
    return true;
}

// ---- A client's set-up requests -----------------------------------------

void refuse_client(int s, const CvBytes& msg) {
    if (s < 0 || s >= NET_MAX_CLIENTS) return;
    CvBytes answer;
    pack_refusal(answer, &msg);
    net_send(net.clientthread[s], answer);
}

namespace {

// Ready flags fall before the army is announced. A seat without army gets white and shade -1,
// which net_assign_tintcolor turns back into 0 once the seat has an army again.
void announce_army(int p, int* colors) {
    broadcast_unreadyall();
    broadcast_fields(NET_CHARACTER, {p, player[p].number});
    if (player[p].number == -1) {
        colors[p] = -1;
        player[p].tintcolor = makecol(255, 255, 255);
    } else {
        colors[p] = 0;
        net_assign_tintcolor(p, colors);
    }
    broadcast_fields(NET_PLAYERTINT, {p, player[p].tintcolor});
}

}  // namespace

void host_step_army(int p, int step, int* colors) {
    if (p < 0 || p > 3) return;
    int& n = player[p].number;
    n += step;
    // The cycle runs -1, 0, 1, 2, with -1 for no army: one step up from 2 gives -1, and one step
    // back from -1 gives 2.
    if (n >= NUM_ARMIES) n = -1;
    if (n < -1) n = NUM_ARMIES - 1;
    set_character(p);
    announce_army(p, colors);
}

void host_step_team(int p, int step) {
    if (p < 0 || p > 3) return;
    int& t = player[p].team;
    t += step;
    if (t > 4) t = 1;
    if (t < 1) t = 4;
    broadcast_unreadyall();
    broadcast_fields(NET_PLAYERTEAM, {p, t});
}

bool host_step_tint(int p, int step, int* colors) {
    if (p < 0 || p > 3 || player[p].number == -1) return false;
    colors[p] += step;
    // Only the lower end is wrapped here; a shade above 3 is set to 0 by net_assign_tintcolor.
    if (colors[p] < 0) colors[p] = 3;
    net_assign_tintcolor(p, colors);
    broadcast_fields(NET_PLAYERTINT, {p, player[p].tintcolor});
    return true;
}

// Unlike host_step_army, this leaves the ready flags alone. A seat that was stepped to no army
// holds shade -1, so adding 1 starts its search at 0.
void host_random_army(int p, int* colors) {
    if (p < 0 || p > 3) return;
    player[p].number = qv_rand() % NUM_ARMIES;
    set_character(p);
    // The host's own seat starts its search at the first shade.
    colors[p] = p == 0 ? 0 : colors[p] + 1;
    net_assign_tintcolor(p, colors);
    broadcast_fields(NET_CHARACTER, {p, player[p].number});
    broadcast_fields(NET_PLAYERTINT, {p, player[p].tintcolor});
}

namespace {

void bad_name(int s) {
    hostclient& c = clients[size_t(s)];
    // baddata counts up before the test: the first two bad messages only bring another request for
    // the name, and the third makes 3 > 2 and closes the connection.
    if (++c.baddata > NET_MAX_BADDATA) disconnect(net.clientthread[s]);
    send_id(net.clientthread[s], NET_ASK_PLAYERDATA);
}

// The request's effect on seat p of entry s; false when it changed nothing.
bool apply_request(int s, int id, const netfields& f, const CvBytes& body, int* colors) {
    const int p = seat_of(s);
    switch (id) {
    case NET_PLAYERDATA:
        if (!load_client_playerdata(p, body)) {
            bad_name(s);
            return false;
        }
        broadcast_id(NET_PLAYER_UPDATE);
        send_playerdata_to_all();
        return true;
    case NET_CHARACTER:
        host_step_army(p, 1, colors);
        return true;
    case NET_CLIENT_TINTCYCLE:
        return host_step_tint(p, 1, colors);
    case NET_PLAYERTEAM:
        host_step_team(p, 1);
        return true;
    case NET_MAPLOADED:
        clients[size_t(s)].maploaded = true;
        return true;
    case NET_CLIENTREADY:
        clients[size_t(s)].ready = f.v[0] != 0;
        ostdebug(player[p].name + (f.v[0] ? " is ready" : " is not ready"));
        broadcast_fields(NET_CLIENTREADY, {p, f.v[0]});
        return true;
    default:
        return false;
    }
}

}  // namespace

// Checks a message's fields before apply_request sees them. Messages without a field layout skip
// read_fields, and a name has its own reader in load_client_playerdata, so f then keeps its
// initial values. The body is a copy without the identifier, while msg stays whole because
// refuse_client sends it back.
bool host_client_message(int s, CvBytes& msg, int* colors) {
    if (s < 0 || size_t(s) >= clients.size() || clients[size_t(s)].isai || msg.size() == 0) return false;
    const int id = msg.getByte(0);
    CvBytes body;
    body.append(msg, 1, int32_t(msg.size()) - 1);
    ostdebug("Host received data");
    if (id != NET_PLAYERDATA && player[seat_of(s)].name.empty()) send_id(net.clientthread[s], NET_ASK_PLAYERDATA);
    ostdebug(std::string("  ") + netid_name(id));
    netfields f;
    std::string why;
    if (id != NET_PLAYERDATA && net_layout(id, NET_FROM_CLIENT) && !read_fields(id, NET_FROM_CLIENT, body, f, why)) {
        ostdebug(std::string("Refused ") + netid_name(id) + " from client " + std::to_string(s) + ": " + why);
        refuse_client(s, msg);
        return false;
    }
    return apply_request(s, id, f, body, colors);
}

// ---- Options ------------------------------------------------------------

namespace {

// Passing either end jumps to the given value, with no remainder carried over: for cash, 49000
// plus a step of 5000 is 54000, above 50000, and the result is 0.
int wrap(int v, int lo, int hi, int below, int above) { return v > hi ? above : v < lo ? below : v; }

std::string caption(const char* format, int v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void announce_option(int id, int value) {
    broadcast_unreadyall();
    broadcast_fields(id, {value});
}

}  // namespace

std::string cycle_startcash(int step) {
    const int cash = wrap(player[0].cash + step, 0, 50000, 50000, 0);
    for (_player& p : player) p.cash = cash;
    // The network value is in thousands, so the cash has to be a multiple of 1000 to arrive
    // exactly: 15000 goes out as 15.
    announce_option(NET_STARTINGCASH, cash / 1000);
    return caption("Starting Cash: %d", cash);
}

std::string cycle_funding(int step) {
    gameoptions.funding = wrap(gameoptions.funding + step, 1000, 10000, 10000, 1000);
    announce_option(NET_FUNDSPERBUILDING, gameoptions.funding / 1000);
    return caption("Funds per Building: %d", gameoptions.funding);
}

std::string cycle_techlevel(int step) {
    game->techlevel = wrap(game->techlevel + step, 1, 3, 3, 1);
    announce_option(NET_TECHLEVEL, game->techlevel);
    return caption("Tech Level: %d", game->techlevel);
}

std::string cycle_cashturns(int step) {
    // 0 lies in the range as the setting without an end, so a step up from 30 reaches Forever.
    game->cashturns = wrap(game->cashturns + step, 0, 30, 30, 0);
    announce_option(NET_CASHTURNS, game->cashturns);
    return game->cashturns == 0 ? "Derricks Last: Forever" : caption("Derricks Last: %d Turns", game->cashturns);
}

std::string toggle_showdamage() {
    gameoptions.show_damage = !gameoptions.show_damage;
    announce_option(NET_SHOWDAMAGE, gameoptions.show_damage ? 1 : 0);
    return gameoptions.show_damage ? "Show Attacking Damage: Yes" : "Show Attacking Damage: No";
}
