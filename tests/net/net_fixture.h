// The small world of the rule tests, with the network state emptied.
#pragma once

#include "engine_util.h"
#include "listen_util.h"
#include "net/netcodec.h"
#include "net/networkhost.h"
#include "net/networking.h"
#include "world_fixture.h"

namespace nettest {

// Starts hosting on a free port and connects `client` to the host.
inline void host_and_connect(netengine& client, Link& link) {
    ASSERT_TRUE(net.init(true));
    ASSERT_TRUE(client.setMaxConnections(2));
    ASSERT_TRUE(client.initialize());
    const int port = listenOnFreePort(*net.engine);
    ASSERT_GT(port, 0);
    link = connectEngines(*net.engine, client, port);
    ASSERT_GE(link.serverSlot, 0);
    ASSERT_GE(link.clientSlot, 0);
}

class NetWorld : public world::World {
protected:
    void SetUp() override {
        World::SetUp();
        net = _netstuff();
        net_ai = netaiprofile();
        clients.clear();
        global.netname = "Ann";
    }
    void TearDown() override {
        net = _netstuff();
        clients.clear();
        World::TearDown();
    }

    // A message without its identifier.
    static CvBytes body_of(const CvBytes& msg) {
        CvBytes b = msg;
        b.removeFront(1);
        return b;
    }
    static CvBytes bytes(std::initializer_list<int> v) {
        CvBytes b;
        for (int x : v) b.appendByte(uint8_t(x));
        return b;
    }
    static CvBytes compressed(const CvBytes& plain) {
        CvBytes b = plain;
        b.compress(9);
        return b;
    }
    static CvBytes inflated(const CvBytes& msg) {
        CvBytes b = body_of(msg);
        b.decompress();
        return b;
    }
};

}  // namespace nettest
