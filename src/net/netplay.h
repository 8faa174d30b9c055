// The running network game: the host checks each client's request against
// its own world, applies and broadcasts it or refuses it with its echo, and
// clients apply what the host sends.
#pragma once

#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"

struct _unit;

// What the running game does about a command that network play cannot do
// itself; unset entries do nothing.
struct _netplay_hooks {
    void (*teleport)(_unit* u, int tx, int ty) = nullptr;  // starts the teleport animation
    void (*move_sound)(const _unit& u) = nullptr;
    void (*sidebar_reset)() = nullptr;  // the side panel rebuilt for a new turn
};
extern _netplay_hooks netplay_hooks;

// How the host dealt with one request.
enum netverdict {
    NET_APPLIED,      // applied and broadcast
    NET_REFUSED,      // answered NET_OHNOYOUDONT with the echo
    NET_OUT_OF_TURN,  // answered NET_OHNOYOUDONT alone
    NET_IGNORED,      // no request identifier: no answer
};

// The name of a request for the log; the number for other identifiers.
std::string netcommand(int id);

// The host serves one whole message (identifier first) from client index i
// (0..2, player i + 1), answering on that client's connection.
netverdict host_request(int i, const CvBytes& msg);
// A client applies one whole message from the host; false when it was
// dropped (unknown, malformed or naming nothing).
bool client_apply(const CvBytes& msg);

// A client's computer player asks the host for a unit it has already paid
// for; the price comes back when the host refuses.
void request_unit(int plyr, int type, int x, int y, int paid);
// Purchases the host refused since the program started: a computer player
// stops buying for the turn rather than ask again for the same unit.
int refused_purchases();
// Forgets the purchases still waiting for an answer (a new game).
void forget_unit_requests();

// One tick of the game connection: a pending scroll first, then at most one
// message per client (host) or from the host (client).
void netplayer();
// The host, while a turn goes on that no client plays (its own computer
// player's): at most one message per client, each refused as out of turn
// now, not served late in a turn of its sender's.
void refuse_requests_out_of_turn();
