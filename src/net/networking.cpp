/*
 * Holds the game, chat and lobby engines in net and wraps sending and receiving by slot on the
 * game engine. init_networking brings up the socket layer, _netstuff::init creates the engines,
 * and stop_networking deletes them before it shuts the layer down. The send and receive helpers
 * check the engine and the slot themselves, so a call with no engine or with slot -1 sends and
 * receives nothing.
 */
#include "net/networking.h"

#include <utility>

#include "CvConnect.h"
#include "core/ostrel.h"

_netstuff net;
netaiprofile net_ai;

namespace {

// Indexed by identifier, so the order has to follow the identifiers' numbers; the assertion below
// checks the count alone, not the order.
const char* const id_names[] = {
    "NET_FIRST", "NET_LOBBY", "NET_HOST", "NET_HOST_CONNECT", "NET_CLIENT", "NET_PLAY", "NET_QUIT",
    "NET_PLAYERTINT", "NET_PLAYERTEAM", "NET_ASK_PLAYERDATA", "NET_FUNDSPERBUILDING", "NET_SHOWDAMAGE",
    "NET_TIMELIMIT", "NET_MAPCHANGE", "NET_MAPDATA", "NET_MAPLOADED", "NET_CLIENTREADY", "NET_CHARACTER",
    "NET_STARTINGCASH", "NET_TECHLEVEL", "NET_CASHTURNS", "NET_UNREADYALL", "NET_GO", "NET_CLIENT_TINTCYCLE",
    "NET_UPDATINGTILES", "NET_UNITHEALTH", "NET_FINISHEDSYNC", "NET_INIDATA", "NET_PLAYERGONE", "NET_NEWTURN",
    "NET_NEWUNIT", "NET_PLAYERCASH", "NET_MOVEUNIT", "NET_STANDBY", "NET_DEPLOYPORTAL", "NET_MECHANIC_CAPTURE",
    "NET_UNLOAD", "NET_TELEPORT", "NET_BATTLEDATA", "NET_OHNOYOUDONT", "NET_CLIENT_ENDTURN", "NET_CLIENT_NEWUNIT",
    "NET_CLIENT_MOVEUNIT", "NET_CLIENT_STANDBY", "NET_CLIENT_DEPLOY", "NET_CLIENT_MECHCAP", "NET_CLIENT_UNLOAD",
    "NET_CLIENT_TELEPORT", "NET_CLIENT_ATTACK", "NET_CLIENT_SURRENDER", "NET_STATS", "NET_PLAYERDATA",
    "NET_MENUDATA", "NET_PLAYER_UPDATE", "NET_PLAYER_SURRENDER", "NET_RESUMEGAME", "NET_NEWCONTROLLER",
};
static_assert(sizeof id_names / sizeof id_names[0] == NET_LAST_ID + 1, "one name per identifier");

// Sizes in KB of the engines' byte buffers.
constexpr unsigned GAME_BUFFER_KB = 2000;
constexpr unsigned CHAT_BUFFER_KB = 250;
constexpr unsigned LOBBY_BUFFER_KB = 5000;

bool slot_of(const netengine* e, int slot) { return e && slot >= 0 && slot < e->getMaxConnections(); }

// Clearing the pointer matters: the tests for a missing engine rely on null, and a second unload
// then deletes nothing.
void destroy(netengine*& e) {
    delete e;
    e = nullptr;
}

}  // namespace

const char* netid_name(int id) { return id >= 0 && id <= NET_LAST_ID ? id_names[id] : "NET_?"; }

void netengine::broadcastTCP(CvBytes& data) {
    for (int i = 0; i < getMaxConnections(); ++i)
        if (isConnected(i)) sendTCP(i, data);
}

// Old engines are deleted first, so init can be called again to change role. After a failure the
// engines stay allocated until the next unload.
bool _netstuff::init(bool as_server) {
    unload();
    engine = new netengine;
    chatengine = new netengine;
    lobbyengine = new netengine;
    engine->setBufferSize(GAME_BUFFER_KB);
    engine->setMaxConnections(NET_GAME_SLOTS);
    chatengine->setBufferSize(CHAT_BUFFER_KB);
    chatengine->setMaxConnections(NET_GAME_SLOTS);
    lobbyengine->setBufferSize(LOBBY_BUFFER_KB);  // the library's 8 slots
    server = as_server;
    for (netengine* e : {engine, chatengine, lobbyengine})
        if (!e->initialize()) {
            ostdebug("Couldn't start a network engine: " + e->getErrMsg());
            return false;
        }
    return true;
}

// Takes over the engines of o. unload leaves the three pointers null, so the swaps hand null to o
// and each engine keeps one owner; without the check for self-assignment, unload would delete the
// engines to be kept.
_netstuff& _netstuff::operator=(_netstuff&& o) {
    if (this == &o) return *this;
    unload();
    server = o.server;
    lobbythread = o.lobbythread;
    thread = o.thread;
    chatthread = o.chatthread;
    for (int i = 0; i < 3; ++i) clientthread[i] = o.clientthread[i];
    client_pnum = o.client_pnum;
    hostnum = o.hostnum;
    for (int i = 0; i < 4; ++i) address[i] = o.address[i];
    std::swap(engine, o.engine);
    std::swap(chatengine, o.chatengine);
    std::swap(lobbyengine, o.lobbyengine);
    return *this;
}

void _netstuff::unload() {
    destroy(engine);
    destroy(chatengine);
    destroy(lobbyengine);
}

namespace {
bool socket_layer_up = false;
}

// Once up, the socket layer stays up until stop_networking.
bool init_networking() {
    if (socket_layer_up) return true;
    // A failed start leaves the flag false, so the next call tries again.
    socket_layer_up = CvConnect::startup();
    if (!socket_layer_up) ostdebug("Couldn't start the socket layer: " + CvConnect::getErrMsg());
    return socket_layer_up;
}

void stop_networking() {
    net.unload();
    CvConnect::shutdown();
    socket_layer_up = false;
}

bool get_client_message(int slot, CvBytes& bytes) {
    if (slot < 0 || slot >= NET_GAME_SLOTS || !slot_of(net.engine, slot) || !net.engine->isConnected(slot))
        return false;
    bytes.clear();
    // An empty message counts as none, so callers can read the identifier at byte 0 without a size
    // test.
    return net.engine->getMessage(slot, bytes) && bytes.size() > 0;
}

bool get_host_message(CvBytes& bytes) { return get_client_message(net.thread, bytes); }

// Tells whether the entry has a slot, not whether the link is still alive; check_lost_clients asks
// the engine for that.
bool clientconnected(int i) { return i >= 0 && i <= 2 && net.clientthread[i] != -1; }

void net_broadcast(CvBytes& data) {
    if (net.engine) net.engine->broadcastTCP(data);
}

void net_send_to_host(CvBytes& data) { net_send(net.thread, data); }

void net_send(int slot, CvBytes& data) {
    if (slot_of(net.engine, slot)) net.engine->sendTCP(slot, data);
}
