// Listening on a port nobody else holds.
#pragma once

#include "loopback.h"

// Listens on a free port and returns it, or -1. Another test may take a free
// port before we do, so a few are tried.
template <typename Engine>
int listenOnFreePort(Engine& engine) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = loopback::freePort();
        if (engine.enableTCPListen(port)) return port;
    }
    return -1;
}
