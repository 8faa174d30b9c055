/*
 * These tests run NetworkEngine and PollingConnect against real loopback sockets, with raw peers
 * and servers on the far side. Connections enter an engine's slots through its listener, a
 * blocking connect, a ready-made socket or a poller, and the tests follow them through traffic,
 * closing, the pause and reuse. Because the engine works on threads of its own, results are mostly
 * awaited with eventually() instead of being checked at once. The fixtures put the engine on a
 * fake clock to step through the pause exactly, while the plain tests run in real time. Set-up
 * calls have to come before initialize(), and listening after it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvel/lowlevel/NetworkEngine.h"
#include "corvel/lowlevel/PollingConnect.h"
#include "cvbytes_util.h"
#include "fake_clock.h"
#include "listen_util.h"
#include "loopback.h"
#include "platform/threads.h"

namespace {

using cvlink::TCPSock;
using loopback::Bytes;
using loopback::RawPeer;
using loopback::eventually;

// Takes what has arrived on the slot until n bytes are there (up to the patience).
Bytes drain(NetworkEngine& e, int slot, size_t n) {
    // Declared outside the loop because getData adds to what is already there, so bytes that
    // arrive in pieces add up.
    CvBytes got;
    // The result is ignored on purpose: if the bytes don't come, the caller's comparison fails and
    // shows what did arrive.
    eventually([&] {
        e.getData(slot, got);
        return got.size() >= n;
    });
    return plain(got);
}

// A connected TCPSock of the library, on the client side of a raw server.
std::unique_ptr<TCPSock> connectedSock(loopback::RawServer& server, std::vector<RawPeer>& far) {
    auto s = std::make_unique<TCPSock>();
    EXPECT_TRUE(s->connectToHost("127.0.0.1", server.port));
    int state = -1;
    // -1 means the connect is still under way; any other value ends the wait, and 0 is success.
    EXPECT_TRUE(eventually([&] { return (state = s->checkConnection()) != -1; }));
    EXPECT_EQ(state, 0);
    // The server's end goes into the caller's vector so that it outlives this function; entry i
    // belongs to the i-th socket made.
    far.push_back(server.accept());
    return s;
}

TEST(NetworkEngine, SetUpCallsCheckTheirValuesAndComeFirst) {
    struct Setter {
        const char* name;
        // Takes a long so that one table can drive setters with different parameter types.
        std::function<bool(NetworkEngine&, long)> set;
        std::vector<long> good;
        std::vector<std::pair<long, std::string>> bad;
        // The error text expected once the engine is initialized.
        const char* lateText;
    };
    const std::string range = "The buffer size must lie between 128 and 65535 bytes";
    const std::vector<Setter> setters = {
        {"setMaxConnections", [](NetworkEngine& e, long v) { return e.setMaxConnections(static_cast<int>(v)); },
         {8, 1},
         {{0, "Invalid number of connections: 0"}, {-3, "Invalid number of connections: -3"}},
         "setMaxConnections must be called before initialize()"},
        {"setBufferSize", [](NetworkEngine& e, long v) { return e.setBufferSize(static_cast<int>(v)); },
         {128, 65535},
         {{127, range}, {65536, range}},
         "setBufferSize() must be called before initialize()"},
        {"setTimeout", [](NetworkEngine& e, long v) { return e.setTimeout(static_cast<int>(v)); },
         {600, -5, 0},
         {{601, "timeout value must be <= 600 seconds"}},
         "setTimeout must be called before initialize()"},
        {"limitReceiveRate", [](NetworkEngine& e, long v) { return e.limitReceiveRate(v); },
         {2097152, 0},
         {{-1, "kBps should be between 0 and 2097152"}, {2097153, "kBps should be between 0 and 2097152"}},
         "limitBandwidth must be called before initialize()"},
        {"setHandshakeTimeout", [](NetworkEngine& e, long v) { return e.setHandshakeTimeout(static_cast<int>(v)); },
         {20000, 0},
         {{-1, "The handshake timeout can't be negative"}},
         "setHandshakeTimeout must be called before initialize()"},
    };
    NetworkEngine e;
    EXPECT_EQ(e.getErrMsg(), "AllOK");
    for (const auto& s : setters) {
        SCOPED_TRACE(s.name);
        // Good values are applied in turn and the last one stays, so the time-out, for example,
        // ends at 0 before initialize().
        for (long v : s.good) EXPECT_TRUE(s.set(e, v)) << v;
        for (const auto& b : s.bad) {
            EXPECT_FALSE(s.set(e, b.first)) << b.first;
            EXPECT_EQ(e.getErrMsg(), b.second);
        }
    }
    // 2 is neither of the table's good values, 8 and 1, so the later checks show whether a refused
    // call changed it after all.
    e.setMaxConnections(2);
    ASSERT_TRUE(e.initialize());
    EXPECT_EQ(e.getMaxConnections(), 2);
    for (const auto& s : setters) {
        SCOPED_TRACE(s.name);
        // A value that was accepted before, so only the late moment can be the reason for the
        // refusal.
        EXPECT_FALSE(s.set(e, s.good.front()));
        EXPECT_EQ(e.getErrMsg(), s.lateText);
    }
    EXPECT_FALSE(e.initialize());
    EXPECT_EQ(e.getErrMsg(), "This NetworkEngine was already initialized!");
    // The refused second initialize() leaves the slots of the first as they were.
    EXPECT_EQ(e.getMaxConnections(), 2);
}

TEST(NetworkEngine, ListeningStartsStopsAndReportsItsFailures) {
    NetworkEngine e;
    EXPECT_FALSE(e.enableTCPListen(loopback::freePort()));
    EXPECT_EQ(e.getErrMsg(), "enableTCPListen must be called after initialize");
    // Stopping is allowed even before initialize().
    e.disableTCPListen();
    e.setMaxConnections(2);
    ASSERT_TRUE(e.initialize());

    // Holds its port for the whole test, so the engine's bind must fail.
    loopback::RawServer taken;
    EXPECT_FALSE(e.enableTCPListen(taken.port));
    // rfind from position 0 tests for a prefix; the rest of the text depends on the system's
    // error.
    EXPECT_EQ(e.getErrMsg().rfind("bind() failed! ", 0), 0u) << e.getErrMsg();

    const int port = listenOnFreePort(e);
    ASSERT_GT(port, 0) << e.getErrMsg();
    EXPECT_FALSE(e.enableTCPListen(port));
    EXPECT_EQ(e.getErrMsg(), "The listener thread is already running.");
    e.disableTCPListen();
    e.disableTCPListen();  // not listening: nothing happens
    EXPECT_FALSE(e.joinListenerThread());
    // The same port works again only if stopping has really closed the old listening socket.
    ASSERT_TRUE(e.enableTCPListen(port)) << e.getErrMsg();
    RawPeer peer(port);
    EXPECT_TRUE(eventually([&] { return e.isConnected(0); })) << "listening again takes connections";
}

class ThreadLayer : public FakeTime {
protected:
    void SetUp() override {
        // The fake clock is in place before the engine starts its threads, and TearDown removes
        // the engine before the clock.
        FakeTime::SetUp();
        engine = std::make_unique<NetworkEngine>();
        engine->setMaxConnections(3);
        ASSERT_TRUE(engine->initialize());
        port = listenOnFreePort(*engine);
        ASSERT_GT(port, 0) << engine->getErrMsg();
    }
    void TearDown() override {
        engine.reset();
        FakeTime::TearDown();
    }
    // Connects a raw peer and returns the slot it took, -1 if none: the
    // engine closed it.
    int arrive(RawPeer& peer) {
        // Noted before the peer connects, so the slot it took is the one that changed from free to
        // connected.
        std::vector<bool> before;
        for (int s = 0; s < engine->getMaxConnections(); ++s) before.push_back(engine->isConnected(s));
        EXPECT_TRUE(peer.connectTo(port));
        int slot = -1;
        eventually([&] {
            for (int s = 0; s < engine->getMaxConnections(); ++s)
                if (!before[s] && engine->isConnected(s)) slot = s;
            // Also stops when the engine has closed the peer, so a refusal returns -1 without
            // using up the whole patience.
            return slot >= 0 || peer.closedWithin(0);
        });
        return slot;
    }

    std::unique_ptr<NetworkEngine> engine;
    int port = 0;
};

TEST_F(ThreadLayer, SlotsTakeConnectionsInOrderAndPauseBeforeReuse) {
    RawPeer a, b, c, d;
    ASSERT_EQ(arrive(a), 0);
    EXPECT_TRUE(engine->isNewClient(0));
    EXPECT_FALSE(engine->isNewClient(0)) << "told once per connection";
    ASSERT_EQ(arrive(b), 1);

    ASSERT_TRUE(a.send({1, 2, 3}));
    a.close();
    // Only this ends the connection on the engine's side; the fake clock stands still, so the
    // pause begins at a known time.
    ASSERT_TRUE(eventually([&] { return !engine->isConnected(0); }));
    EXPECT_EQ(drain(*engine, 0, 3), Bytes({1, 2, 3})) << "what came before the close can still be taken";
    EXPECT_FALSE(engine->isNewClient(0));

    EXPECT_EQ(arrive(c), 2) << "slot 0 pauses before it takes the next connection";
    // A byte queued on the closed slot serves as a probe: it stays unsent during the pause and
    // vanishes when the pause ends.
    CvBytes late = cvBytes({7});
    engine->sendData(0, late);
    // The pause is 2000 ms: at 1999 the byte must still be there, and one more millisecond ends
    // it.
    clock.advanceMs(1999);
    // These 100 ms are real time, giving the slot's thread a chance to act too early; the fake
    // clock doesn't move.
    EXPECT_TRUE(loopback::staysFalseFor(100, [&] { return engine->getUnsentBytes(0) == 0; }));
    clock.advanceMs(1);
    // The slot's queue is emptied as the pause ends, just before it opens.
    ASSERT_TRUE(eventually([&] { return engine->getUnsentBytes(0) == 0; }));
    int slot = arrive(d);
    // The queue is emptied shortly before the slot opens, so the first attempt may still be
    // refused.
    if (slot < 0) slot = arrive(d);  // came in the moment between the two
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(engine->isNewClient(0)) << "a new connection is new again";
    CvBytes nothing;
    engine->getData(0, nothing);
    EXPECT_EQ(nothing.size(), 0u) << "the old connection's bytes are gone";
}

TEST_F(ThreadLayer, BytesBothWaysQueriesAndDisconnect) {
    RawPeer peer;
    ASSERT_EQ(arrive(peer), 0);
    CvBytes hello = cvBytes({'h', 'e', 'l', 'l', 'o'});
    EXPECT_TRUE(engine->sendData(0, hello));
    EXPECT_EQ(peer.read(5), Bytes({'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(peer.send(Bytes(10000, 9)));
    EXPECT_EQ(drain(*engine, 0, 10000), Bytes(10000, 9));

    EXPECT_EQ(engine->getRemoteAddr(0), "127.0.0.1");
    EXPECT_EQ(engine->getRemotePort(0), peer.localPort());
    // The values just outside the valid slots 0 to 2.
    for (int bad : {-1, 3}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(engine->getRemoteAddr(bad), "0.0.0.0");
        EXPECT_EQ(engine->getRemotePort(bad), 0);
        EXPECT_EQ(engine->getUnsentBytes(bad), -1);
        EXPECT_FALSE(engine->isConnected(bad));
        EXPECT_FALSE(engine->sendData(bad, hello));
    }
    EXPECT_EQ(engine->getRemoteAddr(1), "0.0.0.0");
    // 0 for a valid slot without a connection, unlike the -1 for a slot that doesn't exist.
    EXPECT_EQ(engine->getUnsentBytes(1), 0);

    engine->disconnectThread(1);  // no connection there: nothing happens
    engine->disconnectThread(0);
    EXPECT_TRUE(peer.closes());
    // The peer can see the close before the slot reports it, so this is awaited too.
    EXPECT_TRUE(eventually([&] { return !engine->isConnected(0); }));
}

TEST_F(ThreadLayer, FullEngineRefusesFurtherConnections) {
    RawPeer p0, p1, p2, extra;
    ASSERT_EQ(arrive(p0), 0);
    ASSERT_EQ(arrive(p1), 1);
    ASSERT_EQ(arrive(p2), 2);
    // Connecting succeeds even with the slots full, because the listener accepts first and then
    // closes.
    ASSERT_TRUE(extra.connectTo(port));
    EXPECT_TRUE(extra.closes()) << "accepted and closed at once";

    loopback::RawServer other;
    std::vector<RawPeer> far;
    // Connected to another server, so that it reaches the engine only through findConnectThread.
    auto sock = connectedSock(other, far);
    EXPECT_EQ(engine->findConnectThread(sock.get()), -3);
    EXPECT_TRUE(sock->connectionOpen()) << "the socket stays with the caller";

    std::string err;
    // The port is a live one, so the failure can come only from the lack of a slot.
    EXPECT_EQ(engine->connectToHost("127.0.0.1", other.port, err), -3);
    EXPECT_EQ(err, "Would exceed the maximum number of connections.");
}

TEST(NetworkEngine, EachSlotIsHandedOutOnceFromTheStart) {
    loopback::RawServer server;
    std::vector<RawPeer> far;
    std::vector<std::unique_ptr<TCPSock>> socks;
    for (int i = 0; i < 6; ++i) socks.push_back(connectedSock(server, far));
    NetworkEngine e;
    e.setMaxConnections(4);
    ASSERT_TRUE(e.initialize());
    std::vector<int> got;
    for (auto& s : socks) {
        // Passed with get(), since ownership moves only when a slot is returned; after -3 the
        // unique_ptr must still free the socket.
        const int slot = e.findConnectThread(s.get());
        got.push_back(slot);
        if (slot >= 0) s.release();  // the slot owns it now
    }
    EXPECT_EQ(got, std::vector<int>({0, 1, 2, 3, -3, -3}));
    // A slot that holds a socket never opens for a second claim, but opens
    // again once its connection has gone.
    EXPECT_EQ(e.findConnectThread(socks[4].get()), -3);
    // far[2] is the other end of socks[2], which went to slot 2, so this is the slot that must
    // open again.
    far[2].close();
    int slot = -3;
    // Each try is itself a claim, and the loop ends at the first that succeeds, so the socket is
    // handed over once. The pause runs in real time here.
    ASSERT_TRUE(loopback::eventually([&] { return (slot = e.findConnectThread(socks[4].get())) >= 0; }));
    socks[4].release();
    EXPECT_EQ(slot, 2) << "no other slot opened meanwhile";
}

TEST(NetworkEngine, BlockingConnect) {
    NetworkEngine server, client;
    EXPECT_EQ(client.connectToHost("127.0.0.1", 1), -1) << "before initialize";
    server.setMaxConnections(1);
    client.setMaxConnections(1);
    ASSERT_TRUE(server.initialize());
    ASSERT_TRUE(client.initialize());
    const int port = listenOnFreePort(server);
    ASSERT_GT(port, 0);
    loopback::DeadPort dead;
    // -3 is a failed attempt, as opposed to the -1 of an engine that isn't initialized.
    EXPECT_EQ(client.connectToHost("127.0.0.1", dead.port), -3);
    EXPECT_NE(client.getErrMsg(), "AllOK");
    // The client has a single slot, so getting 0 also shows that the failed attempt didn't use it
    // up.
    ASSERT_EQ(client.connectToHost("127.0.0.1", port), 0) << client.getErrMsg();
    // The server takes the connection on its listener thread, which may lag behind the client's
    // return.
    ASSERT_TRUE(eventually([&] { return server.isConnected(0); }));
    CvBytes ping = cvBytes({'p'});
    client.sendData(0, ping);
    EXPECT_EQ(drain(server, 0, 1), Bytes({'p'}));
}

// One slot with an idle time-out of whole seconds, and a raw peer connected to it.
void connectWithTimeout(NetworkEngine& e, RawPeer& peer, int seconds) {
    // The settings must come before initialize(). A failed ASSERT here leaves only this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    e.setMaxConnections(1);
    e.setTimeout(seconds);
    ASSERT_TRUE(e.initialize());
    ASSERT_TRUE(peer.connectTo(listenOnFreePort(e)));
    ASSERT_TRUE(eventually([&] { return e.isConnected(0); }));
}

TEST(NetworkEngine, IdleConnectionsEndAfterTheirTimeout) {
    NetworkEngine e;
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(connectWithTimeout(e, peer, 1));
    // The peer sends nothing and only waits for the engine to hang up.
    EXPECT_TRUE(peer.closes());
}

// Bytes that the calling thread sends or reads itself, without its slot's
// thread, are traffic too: the connection lives while they flow.
TEST(NetworkEngine, TrafficOfTheCallingThreadKeepsAConnection) {
    struct Case {
        const char* name;
        bool engineSends;  // else the peer sends and the engine reads
    };
    for (const Case& c : {Case{"the engine sends", true}, Case{"the engine reads", false}}) {
        SCOPED_TRACE(c.name);
        NetworkEngine e;
        RawPeer peer;
        // 2 s counted in whole seconds: it ends 1 to 2 s after the last traffic.
        ASSERT_NO_FATAL_FAILURE(connectWithTimeout(e, peer, 2));
        CvBytes one = cvBytes({1}), got;
        size_t sent = 0;
        const int64_t start = qv::thread::epochSeconds();
        // Whole seconds are compared, so the loop lasts between 3 and 4 s, longer than the 2 s
        // time-out in either case.
        while (qv::thread::epochSeconds() - start < 4) {  // past the time-out
            if (c.engineSends) {
                ASSERT_TRUE(e.sendData(0, one));
                ASSERT_EQ(peer.read(1), Bytes({1}));
            } else {
                ASSERT_TRUE(peer.send({1}));
            }
            ++sent;
            // 20 waits of 5 ms leave about 100 ms between two bytes, far less than the time-out.
            for (int t = 0; t < 20; ++t) {
                e.getData(0, got);
                qv::thread::sleepMs(5);
            }
        }
        EXPECT_TRUE(e.isConnected(0));
        if (!c.engineSends) {
            // One byte was sent per round, so the sizes match only if none was lost or read twice.
            EXPECT_EQ(got.size(), sent);
        }
        EXPECT_TRUE(peer.closes()) << "idle again, it ends";
    }
}

TEST(NetworkEngine, ListenerKeepsListeningAfterAFailedAccept) {
    NetworkEngine e;
    e.setMaxConnections(1);
    ASSERT_TRUE(e.initialize());
    const int port = listenOnFreePort(e);
    ASSERT_GT(port, 0);

    // With no descriptor to spare the listener's accept fails; the
    // connection waits in the queue meanwhile.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor, so all below it are in use.
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit low = old;
    // The limit is one above the highest number allowed. If dup gave 9, the limit is 10 and only 9
    // is left to open.
    low.rlim_cur = static_cast<rlim_t>(lowest + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // The peer's own socket takes that last descriptor, leaving none for the accept.
    RawPeer peer(port);
    qv::thread::sleepMs(300);  // the listener looks every 100 ms
    // Kept in a variable and checked only after the limit is restored; a failing ASSERT before
    // that would leave the process with the low limit.
    const bool taken = e.isConnected(0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_TRUE(peer.ok());
    EXPECT_FALSE(taken);
    // The peer doesn't connect again: the same waiting connection is taken once descriptors are
    // available.
    EXPECT_TRUE(eventually([&] { return e.isConnected(0); }));
}

TEST(NetworkEngine, DestroyingClosesEverything) {
    auto e = std::make_unique<NetworkEngine>();
    e->setMaxConnections(3);
    ASSERT_TRUE(e->initialize());
    const int port = listenOnFreePort(*e);
    // a connects first and b second, so they take slots 0 and 1 in that order.
    RawPeer a(port), b(port);
    ASSERT_TRUE(eventually([&] { return e->isConnected(0) && e->isConnected(1); }));
    e->disconnectThread(1);  // slot 1 is in its pause when the engine goes
    ASSERT_TRUE(b.closes());
    // The destructor meets three kinds of slot at once: one connected, one in its pause and one
    // never used.
    e.reset();
    EXPECT_TRUE(a.closes());
    RawPeer late;
    EXPECT_FALSE(late.connectTo(port)) << "the listening socket is closed";
}

class Polling : public ThreadLayer {
protected:
    PollingConnect poll;
};

TEST_F(Polling, OneAttemptAtATime) {
    EXPECT_EQ(poll.getErrMsg(), "AllOK");
    // Without an attempt the answer is -3, not the -1 of one still under way.
    EXPECT_EQ(poll.checkConnection(), -3);
    EXPECT_EQ(poll.getErrMsg(), "This PollingConnect isn't handling a connection - use connectToHost()");

    ASSERT_TRUE(poll.connectToHost("127.0.0.1", port, *engine));
    EXPECT_FALSE(poll.connectToHost("127.0.0.1", port, *engine));
    EXPECT_EQ(poll.getErrMsg(), "This object is already handling a connect");
    int slot = -1;
    // checkConnection() both moves the attempt along and reports its end: a slot number, or -3 for
    // failure.
    ASSERT_TRUE(eventually([&] { return (slot = poll.checkConnection()) != -1; }));
    // The engine also accepts its own connection, and either end may take slot 0 first.
    ASSERT_TRUE(slot == 0 || slot == 1) << slot << " " << poll.getErrMsg();
    EXPECT_EQ(poll.checkConnection(), -3) << "the slot is reported once";
    EXPECT_EQ(poll.getErrMsg(), "This PollingConnect isn't handling a connection - use connectToHost()");
    EXPECT_TRUE(engine->isConnected(slot));
    // The two ends share slots 0 and 1, so 1 - slot is the other one.
    EXPECT_TRUE(eventually([&] { return engine->isConnected(1 - slot); })) << "the accepted end";
}

TEST_F(Polling, RefusedAndCancelledAttempts) {
    loopback::DeadPort dead;
    // A refusal may show up at once or only while polling, depending on the system, so both ways
    // are accepted.
    if (poll.connectToHost("127.0.0.1", dead.port, *engine)) {
        int r = -1;
        ASSERT_TRUE(eventually([&] { return (r = poll.checkConnection()) != -1; }));
        EXPECT_EQ(r, -3);
        EXPECT_EQ(poll.getErrMsg(), "Could not connect to server 127.0.0.1 on port " + std::to_string(dead.port));
    } else {
        EXPECT_NE(poll.getErrMsg(), "AllOK");  // refused inside the connect call itself
    }
    // Kept to show that neither a successful start nor cancel() touches the last error text.
    const std::string refused = poll.getErrMsg();

    poll.cancel();  // idle: nothing happens
    ASSERT_TRUE(poll.connectToHost("127.0.0.1", port, *engine)) << "a new attempt may follow at once";
    poll.cancel();
    EXPECT_EQ(poll.getErrMsg(), refused);
    // After cancel() there is no attempt left, so this is -3 although the connect had been
    // started.
    EXPECT_EQ(poll.checkConnection(), -3);
    EXPECT_EQ(poll.getErrMsg(), "This PollingConnect isn't handling a connection - use connectToHost()");
}

TEST_F(Polling, NoFreeSlotClosesTheNewConnection) {
    loopback::RawServer other;
    RawPeer p0, p1, p2;
    ASSERT_EQ(arrive(p0), 0);
    ASSERT_EQ(arrive(p1), 1);
    ASSERT_EQ(arrive(p2), 2);
    // Starting succeeds even with all slots taken; a slot is claimed only once the connection
    // stands.
    ASSERT_TRUE(poll.connectToHost("127.0.0.1", other.port, *engine));
    RawPeer far = other.accept();
    int r = -1;
    ASSERT_TRUE(eventually([&] { return (r = poll.checkConnection()) != -1; }));
    EXPECT_EQ(r, -3);
    EXPECT_EQ(poll.getErrMsg(), "Would exceed the maximum number of connections.");
    // The poller owns the socket it made, so it closes it when no slot takes it. With
    // findConnectThread the caller keeps it.
    EXPECT_TRUE(far.closes());
}

TEST_F(Polling, TheSlotKeepsItsSocketWhenThePollerGoes) {
    // On the heap, so that it can be destroyed while the engine lives on.
    auto own = std::make_unique<PollingConnect>();
    loopback::RawServer other;
    ASSERT_TRUE(own->connectToHost("127.0.0.1", other.port, *engine));
    int r = -1;
    ASSERT_TRUE(eventually([&] { return (r = own->checkConnection()) != -1; }));
    ASSERT_EQ(r, 0);
    RawPeer far = other.accept();
    own.reset();
    // Once a slot has been reported, the socket belongs to it, so the poller's destructor must
    // leave the connection open.
    EXPECT_FALSE(far.closedWithin(200));
    EXPECT_TRUE(engine->isConnected(0));
}

}  // namespace
