// The three engines, the message helpers, and a client joining a host over
// loopback: what it is sent, its name, a refused request and its leaving.
#include "engine_util.h"
#include "listen_util.h"
#include "net_fixture.h"

namespace nettest {
namespace {

// The base set-up comes first because it replaces net as a whole, and init_networking then works
// on that emptied state. If the assertion fails, the test body is not run.
class Engines : public NetWorld {
protected:
    void SetUp() override {
        NetWorld::SetUp();
        ASSERT_TRUE(init_networking());
    }
};

// Slot 0 is a real connection, so "none" has to be -1; a field starting at zero would pass for a
// live link.
TEST_F(Engines, NoConnectionIsKnownBeforeAnyIsMade) {
    _netstuff fresh;
    EXPECT_EQ(fresh.thread, -1);
    EXPECT_EQ(fresh.chatthread, -1);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(fresh.clientthread[s], -1) << "client " << s;
    EXPECT_EQ(fresh.client_pnum, -1);
    EXPECT_EQ(fresh.engine, nullptr);
}

TEST_F(Engines, InitMakesThreeFreshEnginesEachTime) {
    ASSERT_TRUE(net.init(false));
    netengine* first = net.engine;
    ASSERT_TRUE(net.init(true));
    EXPECT_TRUE(net.server);
    ASSERT_NE(net.engine, nullptr);
    ASSERT_NE(net.chatengine, nullptr);
    ASSERT_NE(net.lobbyengine, nullptr);
    EXPECT_NE(net.engine, net.chatengine);
    (void)first;  // destroyed by the second init; the sanitizers see any use of it
    // Six connections means slots 0 to 5, which makes 6 the first slot past the end in the test of
    // the helpers below.
    EXPECT_EQ(net.engine->getMaxConnections(), 6);
    EXPECT_EQ(net.chatengine->getMaxConnections(), 6);
    EXPECT_EQ(net.lobbyengine->getMaxConnections(), 8);
    net.unload();
    EXPECT_EQ(net.engine, nullptr);
    EXPECT_EQ(net.lobbyengine, nullptr);
}

TEST_F(Engines, HelpersWithoutAConnectionReadAndSendNothing) {
    CvBytes msg = bytes({NET_GO});
    EXPECT_FALSE(get_host_message(msg)) << "no engine";
    ASSERT_TRUE(net.init(false));
    // The engine exists from here on, so these refusals come from the slot and no longer from the
    // null engine.
    net.thread = -1;
    EXPECT_FALSE(get_host_message(msg));
    net.thread = 6;
    EXPECT_FALSE(get_host_message(msg)) << "a slot past the engine's";
    // Slots 0 and 5 are within the engine's range but have no peer; -1, 6 and 99 lie outside it.
    for (int slot : {-1, 0, 5, 6, 99}) EXPECT_FALSE(get_client_message(slot, msg)) << slot;
    net.engine->broadcastTCP(msg);  // nobody connected: nothing happens
    net_send(42, msg);
    for (int i : {-1, 3, 7}) EXPECT_FALSE(clientconnected(i)) << i;
    // The slot is written by hand and nobody is connected on it: clientconnected goes by the entry
    // in clientthread and does not ask the engine.
    net.clientthread[2] = 4;
    EXPECT_TRUE(clientconnected(2));
}

// The client's side of a loopback link: its own engine, reading in order.
class Joining : public Engines {
protected:
    netengine client;
    // One connection has a number at each end: serverSlot is used with the host's engine,
    // clientSlot with the client's.
    Link link;
    int colors[4] = {};

    // The wrapper around host_and_connect is needed because a fatal assertion in a called function
    // returns from that function only. Seat 0 is the host's and seats 1 to 3 are left free, so the
    // first client to be admitted gets seat 1.
    void SetUp() override {
        Engines::SetUp();
        ASSERT_NO_FATAL_FAILURE(host_and_connect(client, link));
        player[0].name = "Host";
        player[0].team = 1;
        for (int p = 1; p < 4; ++p) player[p].playing = false;
        worldmap.set_name("Ford");
        numplayers = 2;
    }
    // The engines are unloaded while net still points to them; the base tear-down overwrites net
    // with a fresh value.
    void TearDown() override {
        net.unload();
        Engines::TearDown();
    }

    // The identifiers of the next n messages the client gets.
    std::vector<int> next_ids(size_t n, std::vector<CvBytes>* bodies = nullptr) {
        std::vector<int> ids;
        for (size_t i = 0; i < n; ++i) {
            CvBytes m;
            // When the wait gives up, the list stays shorter than n. Callers therefore assert the
            // size of bodies before they index it.
            if (!waitMessage(client, link.clientSlot, m)) break;
            ids.push_back(m.getByte(0));
            if (bodies) bodies->push_back(body_of(m));
        }
        return ids;
    }
    void client_sends(const CvBytes& m) {
        // The engine is handed a copy, so the caller's message stays as it was.
        CvBytes copy = m;
        client.sendTCP(link.clientSlot, copy);
    }
    // The host's tick for entry 0 until one message came (up to the patience).
    bool host_reads(CvBytes& m) {
        // Entry 0 holds -1 until admit_client has filled it, so a test has to admit the client
        // before it calls this.
        return loopback::eventually([&] { return get_client_message(net.clientthread[0], m); });
    }
};

TEST_F(Joining, ANewClientGetsTheRulesOptionsAndMapThenItsTable) {
    ASSERT_EQ(admit_client(link.serverSlot, colors), 0);
    // Client entries count from 0 and seats from 1, since seat 0 is the host's: entry 0 goes with
    // address[1] and player[1].
    EXPECT_EQ(net.clientthread[0], link.serverSlot);
    EXPECT_EQ(net.address[1], "127.0.0.1");
    std::vector<CvBytes> bodies;
    EXPECT_EQ(next_ids(6, &bodies), (std::vector<int>{NET_ASK_PLAYERDATA, NET_UNREADYALL, NET_INIDATA, NET_MENUDATA,
                                                       NET_MAPCHANGE, NET_MAPDATA}));
    ASSERT_EQ(bodies.size(), 6u);
    netmapdata m;
    std::string why;
    ASSERT_TRUE(read_mapdata(bodies[5], m, why)) << why;
    EXPECT_EQ(m.name, "Ford");

    CvBytes name;
    pack_client_playerdata("Guest", name);
    client_sends(name);
    CvBytes got;
    ASSERT_TRUE(host_reads(got));
    EXPECT_TRUE(host_client_message(0, got, colors));
    EXPECT_EQ(player[1].name, "Guest");
    // next_ids appends to bodies, so without this bodies[1] would still be a message of the
    // joining and not the player table.
    bodies.clear();
    EXPECT_EQ(next_ids(2, &bodies), (std::vector<int>{NET_PLAYER_UPDATE, NET_PLAYERDATA}));
    ASSERT_EQ(bodies.size(), 2u);
    netplayertable t;
    ASSERT_TRUE(read_playertable(bodies[1], t, why)) << why;
    EXPECT_EQ(t.placement, 1);
    EXPECT_EQ(t.seat[0].name, "Host");
    EXPECT_EQ(t.seat[0].controller, 2) << "the host's own human plays at another machine";
    EXPECT_EQ(t.seat[1].name, "Guest");
    EXPECT_FALSE(t.seat[2].taken);
}

TEST_F(Joining, AnOptionStepClearsTheReadyFlagsFirst) {
    admit_client(link.serverSlot, colors);
    // The six joining messages are read off first; otherwise they would be taken for the answer to
    // the option step.
    next_ids(6);
    player[0].cash = 10000;
    cycle_startcash(5000);
    std::vector<CvBytes> bodies;
    EXPECT_EQ(next_ids(2, &bodies), (std::vector<int>{NET_UNREADYALL, NET_STARTINGCASH}));
    ASSERT_EQ(bodies.size(), 2u);
    // The amount travels in thousands: 10000 and a step of 5000 make 15000, sent as 15.
    EXPECT_EQ(bodies[1].getByte(0), 15);
}

TEST_F(Joining, ABadRequestIsAnsweredWithARefusal) {
    admit_client(link.serverSlot, colors);
    next_ids(6);
    client_sends(bytes({NET_CLIENTREADY}));  // its ready byte missing
    CvBytes got;
    ASSERT_TRUE(host_reads(got));
    EXPECT_FALSE(host_client_message(0, got, colors));
    std::vector<CvBytes> bodies;
    // No name yet: the host asks again, then refuses.
    EXPECT_EQ(next_ids(2, &bodies), (std::vector<int>{NET_ASK_PLAYERDATA, NET_OHNOYOUDONT}));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(read_refusal(bodies[1]), NET_CLIENTREADY);
    EXPECT_FALSE(clients[0].ready);
}

TEST_F(Joining, AClientThatLeavesLosesItsSeat) {
    admit_client(link.serverSlot, colors);
    client.disconnectHost(link.clientSlot);
    // The host learns of the leaving only by looking, and the disconnect takes time to arrive, so
    // the check is repeated until the entry is gone.
    EXPECT_TRUE(loopback::eventually([&] {
        check_lost_clients(colors);
        return clients.empty();
    }));
    EXPECT_EQ(net.clientthread[0], -1);
    EXPECT_FALSE(player[1].playing);
}

TEST_F(Joining, AFourthConnectionIsClosed) {
    // Computer seats take entries in clients just as people do, so three of them beside the host
    // fill the four seats and admit_client returns -1.
    for (int i = 0; i < 3; ++i) add_ai_seat(colors);
    EXPECT_EQ(admit_client(link.serverSlot, colors), -1);
    EXPECT_EQ(clients.size(), 3u);
    EXPECT_TRUE(loopback::eventually([&] { return !client.isConnected(link.clientSlot); }));
}

}  // namespace
}  // namespace nettest
