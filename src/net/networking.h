// Network play: the state the rest of the game reads, and the network screens.
#pragma once

#include "corvel/CorvelEngine.h"

// The first byte of every game message (those the running game sends or reads).
enum netids {
    NET_PLAY = 5,
    NET_QUIT = 6,
    NET_UPDATINGTILES = 24,
    NET_UNITHEALTH = 25,
    NET_FINISHEDSYNC = 26,
    NET_PLAYERGONE = 28,
    NET_NEWTURN = 29,
    NET_NEWUNIT = 30,
    NET_MOVEUNIT = 32,
    NET_STANDBY = 33,
    NET_DEPLOYPORTAL = 34,
    NET_MECHANIC_CAPTURE = 35,
    NET_UNLOAD = 36,
    NET_TELEPORT = 37,
    NET_BATTLEDATA = 38,
    NET_CLIENT_ENDTURN = 40,
    NET_CLIENT_NEWUNIT = 41,
    NET_CLIENT_MOVEUNIT = 42,
    NET_CLIENT_STANDBY = 43,
    NET_CLIENT_DEPLOY = 44,
    NET_CLIENT_MECHCAP = 45,
    NET_CLIENT_UNLOAD = 46,
    NET_CLIENT_TELEPORT = 47,
    NET_CLIENT_ATTACK = 48,
    NET_CLIENT_SURRENDER = 49,
    NET_STATS = 50,
    NET_PLAYER_SURRENDER = 54,
};

// The game's engine: the library's engine that can also send to every client.
class netengine : public CorvelEngine {
public:
    // Sends data unchanged on every connected slot.
    void broadcastTCP(CvBytes& data);
};

struct _netstuff {
    bool server = false;
    int thread = -1;
    int clientthread[3] = {-1, -1, -1};
    netengine* engine = nullptr;
};

extern _netstuff net;

// Starts the socket layer; false when sockets cannot be used.
bool init_networking();
// Destroys the engines with their threads, then shuts the socket layer down.
void stop_networking();
// Screen 7: 7 to stay, 1 to start a network game, 0 for the title menu.
int network();

// On a client: the next whole message from the host; false when none is waiting.
bool get_host_message(CvBytes& data);
// On the host: to every client. On a client: to the host.
void net_broadcast(CvBytes& data);
void net_send_to_host(CvBytes& data);
