// Network play: the connection state the rest of the game reads, the game's
// engine class, the message identifiers, and the network screens' entry.
#pragma once

#include <string>

#include "corvel/CorvelEngine.h"

// The first byte of every game message. 0..6 number the network screens.
enum netids {
    NET_FIRST = 0,
    NET_LOBBY,
    NET_HOST,
    NET_HOST_CONNECT,
    NET_CLIENT,
    NET_PLAY,
    NET_QUIT,
    NET_PLAYERTINT,  // 7
    NET_PLAYERTEAM,
    NET_ASK_PLAYERDATA,
    NET_FUNDSPERBUILDING,
    NET_SHOWDAMAGE,
    NET_TIMELIMIT,  // never sent: network games have no turn limit
    NET_MAPCHANGE,
    NET_MAPDATA,
    NET_MAPLOADED,
    NET_CLIENTREADY,
    NET_CHARACTER,
    NET_STARTINGCASH,
    NET_TECHLEVEL,
    NET_CASHTURNS,
    NET_UNREADYALL,
    NET_GO,
    NET_CLIENT_TINTCYCLE,
    NET_UPDATINGTILES,  // 24
    NET_UNITHEALTH,
    NET_FINISHEDSYNC,
    NET_INIDATA,
    NET_PLAYERGONE,
    NET_NEWTURN,
    NET_NEWUNIT,
    NET_PLAYERCASH,
    NET_MOVEUNIT,  // 32
    NET_STANDBY,
    NET_DEPLOYPORTAL,
    NET_MECHANIC_CAPTURE,
    NET_UNLOAD,
    NET_TELEPORT,
    NET_BATTLEDATA,
    NET_OHNOYOUDONT,
    NET_CLIENT_ENDTURN,  // 40
    NET_CLIENT_NEWUNIT,
    NET_CLIENT_MOVEUNIT,
    NET_CLIENT_STANDBY,
    NET_CLIENT_DEPLOY,
    NET_CLIENT_MECHCAP,
    NET_CLIENT_UNLOAD,
    NET_CLIENT_TELEPORT,
    NET_CLIENT_ATTACK,
    NET_CLIENT_SURRENDER,
    NET_STATS,  // 50
    NET_PLAYERDATA,
    NET_MENUDATA,
    NET_PLAYER_UPDATE,
    NET_PLAYER_SURRENDER,
    NET_RESUMEGAME,
    NET_NEWCONTROLLER,  // 56
    NET_LAST_ID = NET_NEWCONTROLLER,
};

// The identifier's name as the logs print it ("NET_MAPDATA"); "NET_?" outside the table.
const char* netid_name(int id);

// Ports of the three engines.
constexpr int NET_LOBBY_PORT = 41135;
constexpr int NET_GAME_PORT = 41136;
constexpr int NET_CHAT_PORT = 41137;
// Game and chat engine slots; a client's host link is one of them.
constexpr int NET_GAME_SLOTS = 6;

// The game's engine: the library's engine that can also send to every slot.
class netengine : public CorvelEngine {
public:
    netengine() = default;
    ~netengine() override = default;
    // Sends data unchanged on every connected slot.
    void broadcastTCP(CvBytes& data);
};

struct _netstuff {
    bool server = false;
    int lobbythread = -1;
    int thread = -1;      // a client's game link to its host; -1 none
    int chatthread = -1;  // a client's chat link to its host; -1 none
    int clientthread[3] = {-1, -1, -1};  // the host's game slot of client i (player i+1); -1 none
    int client_pnum = -1;
    int hostnum = 0;
    std::string address[4];
    netengine* engine = nullptr;
    netengine* chatengine = nullptr;
    netengine* lobbyengine = nullptr;

    _netstuff() = default;
    ~_netstuff() { unload(); }
    _netstuff(const _netstuff&) = delete;
    // Takes the other's state and engines; its own engines are destroyed first.
    _netstuff& operator=(_netstuff&& other);

    // Fresh game, chat and lobby engines (any old ones destroyed first);
    // false when one can't be set up.
    bool init(bool server);
    // Destroys the engines that exist, with their threads.
    void unload();
};

extern _netstuff net;

// The computer player's profile in force (a weight and a limit per unit
// type), which NET_MAPDATA carries; the program points it at its own.
struct netaiprofile {
    int* weight = nullptr;
    int* limit = nullptr;
};
extern netaiprofile net_ai;

// Starts the socket layer; false when sockets cannot be used.
bool init_networking();
// Destroys the engines with their threads, then shuts the socket layer down.
void stop_networking();

// One message from a game-engine slot (0..5); false for a bad slot, a slot
// without a finished connection, no message or an empty one.
bool get_client_message(int slot, CvBytes& bytes);
// The same on the client's link to its host.
bool get_host_message(CvBytes& bytes);
// Whether the host has a game connection for client index i (0..2).
bool clientconnected(int i);

// On the host: to every client. On a client: to the host. Without an engine
// (or a host link) nothing is sent.
void net_broadcast(CvBytes& data);
void net_send_to_host(CvBytes& data);
// To one game-engine slot; a slot outside the engine sends nothing.
void net_send(int slot, CvBytes& data);
