// The network screens (main screen 7): each is called once per tick and
// returns the next network state (netids 0..6).
#pragma once

// One frame of the current network screen; the next main screen.
int network();
// One frame of the screen netstatus names, moving netstatus on; network()
// runs it on a state of its own.
int network_frame(int& netstatus);

int net_serverconnect();    // connecting to the lobby server
int net_lobby();            // the lobby: games, players, chat
int net_connect_to_host();  // connecting to a chosen game's host
int net_hostgame();         // the host's set-up screen
int net_joingame();         // the client's set-up screen
