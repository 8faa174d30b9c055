// A running network game's watch over its connections, and the change of
// host: when a client loses its host, the machines left elect a new one among
// the players still playing, the new host waits for the others, and the game
// resumes.
#pragma once

#include <string>

// How long a returning connection may take to say which player it is; a peer
// that never says is then placed by its address alone.
constexpr int NET_IDENTIFY_MS = 2000;
// How long a client keeps trying to reach the new host, who may not be
// listening yet, and how long it pauses between tries.
constexpr int NET_RECONNECT_TRY_MS = 8000;
constexpr int NET_RECONNECT_PAUSE_MS = 250;

// One tick's check of the game connections. On the host every client whose
// connection is gone leaves the game and everybody is told; on a client, false
// when its host is gone.
bool check_connections();

// The player after `from` who becomes the host: the next one still playing
// whose player has a machine of its own (a human, or a computer player run by
// a client), which every machine agrees on; 4 when there is none.
int elect_host(int from);

// The waiting player (after the new host, played by a human elsewhere, not
// back yet) whom a connection from `address` claiming player `number` is;
// number -1 for a peer that did not say: the first with that address. -1 when
// it is nobody.
int returning_player(const std::string& address, int number);

// The change-of-host screen, once per tick while the running game attempts
// the reconnection: 0 going on, 1 play on, -1 give up.
int reconnect();
// Forgets a change of host under way, as a fresh program has none.
void reset_reconnect();
