#include "net/networking.h"

#include "core/ostrel.h"

_netstuff net;

// Network play is not built yet: no socket layer, and its screen leads back
// to the title menu.
bool init_networking() { return false; }

void stop_networking() {}

int network() { return SCREEN_MENU; }

void netengine::broadcastTCP(CvBytes& data) {
    for (int i = 0; i < getMaxConnections(); ++i)
        if (isConnected(i)) sendTCP(i, data);
}

void net_broadcast(CvBytes& data) {
    if (net.engine) net.engine->broadcastTCP(data);
}

void net_send_to_host(CvBytes& data) {
    if (net.engine && net.thread >= 0 && net.thread < net.engine->getMaxConnections())
        net.engine->sendTCP(net.thread, data);
}
