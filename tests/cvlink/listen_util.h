// Listening on a port nobody else holds.
#pragma once

#include <functional>
#include <memory>

#include "corvel/lowlevel/TCPListen.h"
#include "loopback.h"

// Calls bindTo with free ports until it takes one and returns that port, or -1.
// Another test may take a free port before we do, so a few are tried.
inline int onFreePort(const std::function<bool(int)>& bindTo) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = loopback::freePort();
        if (bindTo(port)) return port;
    }
    return -1;
}

template <typename Engine>
int listenOnFreePort(Engine& engine) {
    return onFreePort([&](int port) { return engine.enableTCPListen(port); });
}

// A TCPListen whose initServer failed stays as it is, so each try takes a new one.
inline int listenOnFreePort(std::unique_ptr<cvlink::TCPListen>& listener) {
    return onFreePort([&](int port) {
        listener = std::make_unique<cvlink::TCPListen>();
        return listener->initServer(port);
    });
}
