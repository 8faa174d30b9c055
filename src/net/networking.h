// Network play: the state the rest of the game reads, and the network screens.
#pragma once

class netengine;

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
