/*
 * Runs real CorvelEngine objects against each other, or against bare loopback sockets, over
 * 127.0.0.1. The first test needs no peer and checks results and error texts before and after
 * initialize. The others share a fixture with one listening server of four slots, a list of
 * clients and a clock that moves only on request. Connections need polling from both ends:
 * checkConnection carries the client's handshake forward, while acceptClient reports the finished
 * one on the server. Where a test needs control of single bytes or of the close, a raw peer or raw
 * server takes the place of one engine.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/CorvelEngine.h"
#include "engine_util.h"
#include "fake_clock.h"
#include "listen_util.h"
#include "loopback.h"

namespace {

using loopback::Bytes;
using loopback::RawPeer;
using loopback::eventually;

TEST(CorvelEngine, SetUpCallsAndTheirTextsInOrder) {
    CorvelEngine e;
    EXPECT_EQ(e.getErrMsg(), "AllOK");
    EXPECT_FALSE(e.getIsInitialized());
    EXPECT_EQ(e.getMaxConnections(), 0);
    EXPECT_FALSE(e.isConnected(0));
    EXPECT_EQ(e.getRemoteAddr(0), "0.0.0.0");
    EXPECT_EQ(e.getUnsentBytes(0), 0);
    EXPECT_FALSE(e.udpEnabled(0));
    EXPECT_FALSE(e.acceptClient(0));
    CvBytes out = cvText("kept");
    EXPECT_FALSE(e.getMessage(0, out));
    EXPECT_EQ(out.getAsString(), "kept");
    // With no slots configured yet, these two throw even for slot 0, while the getters above
    // answer with defaults.
    EXPECT_THROW(e.isCongested(0), std::out_of_range);
    EXPECT_THROW(e.getConnectionNum(0), std::out_of_range);
    e.disconnectHost(0);

    struct Call {
        const char* text;
        std::function<bool()> call;
    };
    // Each row must return false and leave exactly its text. The rows run before initialize, so
    // moving that call above the loop would change which texts come.
    const std::vector<Call> early = {
        {"connectToHost must be called after initialize.", [&] { return e.connectToHost("127.0.0.1", 1); }},
        {"checkConnection must be called after initialize.",
         [&] {
             int index = 0;
             // checkConnection returns a number, so comparing it with -3, its failure result, fits
             // it to the table's rule that false means refused.
             return e.checkConnection(index) != -3;
         }},
        {"enableTCPListen must be called after initialize", [&] { return e.enableTCPListen(1); }},
        {"The buffer size should be non-zero", [&] { return e.setBufferSize(0); }},
        {"Maximum buffer size is 2097151 kilobytes.", [&] { return e.setBufferSize(2097152); }},
        {"Invalid number of connections specified", [&] { return e.setMaxConnections(0); }},
        {"Invalid number of connections specified", [&] { return e.setMaxConnections(-1); }},
    };
    for (const auto& c : early) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(e.getErrMsg(), c.text);
    }
    // 2097151 is the last size accepted, one below the 2097152 refused above. A second call before
    // initialize is accepted too.
    EXPECT_TRUE(e.setBufferSize(2097151));
    EXPECT_TRUE(e.setBufferSize(64));
    EXPECT_TRUE(e.setMaxConnections(3));
    ASSERT_TRUE(e.initialize()) << e.getErrMsg();
    EXPECT_TRUE(e.getIsInitialized());

    // These calls are refused because initialize has succeeded. The refused setMaxConnections(5)
    // must also change nothing, which the count of 3 after the loop shows.
    const std::vector<Call> late = {
        {"setBufferSize must be called before initialize.", [&] { return e.setBufferSize(8); }},
        {"setMaxConnections must be called before initialize.", [&] { return e.setMaxConnections(5); }},
        {"enableUDP must be called before initialize.", [&] { return e.enableUDP(5000); }},
        {"initialize was already called", [&] { return e.initialize(); }},
        {"No connection is in progress",
         [&] {
             int index = 0;
             return e.checkConnection(index) != -3;
         }},
    };
    for (const auto& c : late) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(e.getErrMsg(), c.text);
    }
    EXPECT_EQ(e.getMaxConnections(), 3);
    EXPECT_EQ(e.getConnectionNum(2), 0);
    EXPECT_FALSE(e.isCongested(2));

    CvBytes m = cvText("m");
    // Three slots make 0 to 2 the valid range, so 3 and -1 throw. getRemoteAddr and disconnectHost
    // are the exceptions: they take a slot out of range without throwing.
    EXPECT_THROW(e.isConnected(3), std::out_of_range);
    EXPECT_THROW(e.sendTCP(-1, m), std::out_of_range);
    EXPECT_THROW(e.getMessage(3, m), std::out_of_range);
    EXPECT_EQ(e.getRemoteAddr(3), "0.0.0.0");
    e.disconnectHost(99);

    // Logging must not touch the error text, so the text of the last row of the late table is
    // still there afterwards.
    e.writeLog(cvlink::CV_MOD_CORV, "just a line");
    EXPECT_EQ(e.getErrMsg(), "No connection is in progress");
    // A module other than the default one shows up as a prefix, here "Module 7: " before the given
    // text.
    e.setErrMsg(static_cast<cvlink::ModuleTypes>(7), "broken");
    EXPECT_EQ(e.getErrMsg(), "Module 7: broken");
}

// A listening server engine on the fake clock; clients are made per test.
class Engines : public FakeTime {
protected:
    void SetUp() override {
        // The fake clock has to be installed before an engine exists, so that the times the engine
        // makes run on it from the start.
        FakeTime::SetUp();
        server = std::make_unique<CorvelEngine>();
        // The number of slots can only be set before initialize. Tests that loop over slots 0 to 3
        // rely on this 4.
        server->setMaxConnections(4);
        ASSERT_TRUE(server->initialize());
        port = listenOnFreePort(*server);
        ASSERT_GT(port, 0) << server->getErrMsg();
    }
    void TearDown() override {
        // The engines go before the clock source is taken away, because their socket threads may
        // still be reading it. Left to the fixture's destructor, they would outlive the base
        // TearDown.
        clients.clear();
        server.reset();
        FakeTime::TearDown();
    }
    CorvelEngine& newClient() {
        // The list owns the engines through pointers, so a reference returned earlier stays valid
        // when the list grows. Clients are found there in the order they were made.
        clients.push_back(std::make_unique<CorvelEngine>());
        clients.back()->setMaxConnections(2);
        EXPECT_TRUE(clients.back()->initialize());
        return *clients.back();
    }
    Link join(CorvelEngine& client) {
        Link l = connectEngines(*server, client, port);
        // A failure here does not end the test; the caller gets a Link with -1 in it and must
        // check the slots it uses.
        EXPECT_GE(l.clientSlot, 0) << client.getErrMsg();
        return l;
    }

    std::unique_ptr<CorvelEngine> server;
    std::vector<std::unique_ptr<CorvelEngine>> clients;
    int port = 0;
};

TEST_F(Engines, ConnectHandshakeAndMessagesBothWays) {
    CorvelEngine& client = newClient();
    ASSERT_TRUE(client.connectToHost("127.0.0.1", port));
    int index = -1, result = -1, pending = 0, accepted = 0, acceptedSlot = -1;
    ASSERT_TRUE(loopback::eventually([&] {
        // The server may put the client on any slot, so all four are asked, and counting the
        // reports shows a duplicate.
        for (int s = 0; s < 4; ++s)
            if (server->acceptClient(s)) {
                ++accepted;
                acceptedSlot = s;
            }
        // Polling stops at the first result other than -1, since the outcome is given once and a
        // later call would answer -3.
        if (result == -1 && (result = client.checkConnection(index)) == -1) ++pending;
        return result != -1 && accepted > 0;
    }));
    ASSERT_EQ(result, 0) << client.getErrMsg();
    EXPECT_GE(pending, 2) << "the connecting call and the first handshake call";
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(index, acceptedSlot);
    // Reported exactly once: a second client's report comes, and the first
    // slot's report does not come again meanwhile.
    CorvelEngine& second = newClient();
    ASSERT_TRUE(second.connectToHost("127.0.0.1", port));
    int again = 0, secondSlot = -1, secondIndex = -1;
    ASSERT_TRUE(loopback::eventually([&] {
        for (int s = 0; s < 4; ++s) {
            if (!server->acceptClient(s)) continue;
            // The first slot is still asked on purpose: a repeated report from it would be counted
            // here and fail the check below.
            if (s == acceptedSlot)
                ++again;
            else
                secondSlot = s;
        }
        second.checkConnection(secondIndex);
        return secondSlot >= 0;
    }));
    EXPECT_EQ(again, 0);
    // The successful outcome was already handed out, so asking again gives the same -3 and text as
    // having no attempt at all.
    EXPECT_EQ(client.checkConnection(index), -3);
    EXPECT_EQ(client.getErrMsg(), "No connection is in progress");

    EXPECT_TRUE(client.isConnected(0));
    EXPECT_TRUE(server->isConnected(acceptedSlot));
    EXPECT_EQ(client.getConnectionNum(0), 1);
    EXPECT_EQ(server->getConnectionNum(acceptedSlot), 1);
    EXPECT_EQ(client.getRemoteAddr(0), "127.0.0.1");
    EXPECT_EQ(server->getRemoteAddr(acceptedSlot), "127.0.0.1");
    EXPECT_FALSE(client.udpEnabled(0));

    for (const char* m : {"one", "two", "three"}) {
        CvBytes b = cvText(m);
        client.sendTCP(0, b);
    }
    CvBytes got = cvText("leftover");
    for (const char* m : {"one", "two", "three"}) {
        ASSERT_TRUE(waitMessage(*server, acceptedSlot, got));
        EXPECT_EQ(got.getAsString(), m) << "whole and in order";
    }
    EXPECT_FALSE(server->getMessage(acceptedSlot, got));
    EXPECT_EQ(got.getAsString(), "three") << "a call without a message leaves the buffer alone";

    // 60000 bytes still fit the frame's two-byte length, which ends at 65535. The empty message
    // must arrive as a message of its own, emptying a buffer that held the big one.
    CvBytes big = cvBytes(Bytes(60000, 0x5A)), empty;
    server->sendTCP(acceptedSlot, big);
    server->sendTCP(acceptedSlot, empty);
    ASSERT_TRUE(waitMessage(client, 0, got));
    EXPECT_EQ(plain(got), Bytes(60000, 0x5A));
    ASSERT_TRUE(waitMessage(client, 0, got));
    EXPECT_EQ(got.size(), 0u);
}

TEST_F(Engines, ABurstArrivesWholeAndInOrderThoughItsSenderCallsNoMoreOrHangsUp) {
    // Both rounds use the same server. The first client stays connected, so the second round gets
    // another slot and the checks go through l.serverSlot.
    for (const bool hangUp : {false, true}) {
        CorvelEngine& client = newClient();
        const Link l = join(client);
        ASSERT_GE(l.serverSlot, 0);
        for (int i = 0; i < 50; ++i) {
            CvBytes b = cvText("m" + std::to_string(i));
            client.sendTCP(l.clientSlot, b);
        }
        // No read of the client from here on: what waits behind the first
        // message is sent by its socket thread, or before the close.
        if (hangUp) client.disconnectHost(l.clientSlot);
        CvBytes got;
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(waitMessage(*server, l.serverSlot, got)) << hangUp << " " << i;
            EXPECT_EQ(got.getAsString(), "m" + std::to_string(i)) << hangUp;
        }
    }
}

TEST_F(Engines, SeveralClientsEachOnTheirOwnSlot) {
    std::vector<Link> links;
    for (int i = 0; i < 3; ++i) links.push_back(join(newClient()));
    for (int i = 0; i < 3; ++i) {
        // The clients join one after another, so each gets the lowest free slot. The server's
        // report and the number told to the client must agree on it.
        EXPECT_EQ(links[i].serverSlot, i);
        EXPECT_EQ(links[i].serverIndex, i);
        CvBytes hello = cvText("from " + std::to_string(i));
        clients[i]->sendTCP(links[i].clientSlot, hello);
    }
    for (int i = 0; i < 3; ++i) {
        CvBytes got;
        ASSERT_TRUE(waitMessage(*server, i, got));
        EXPECT_EQ(got.getAsString(), "from " + std::to_string(i));
        CvBytes answer = cvText("to " + std::to_string(i));
        server->sendTCP(i, answer);
    }
    for (int i = 0; i < 3; ++i) {
        CvBytes got;
        ASSERT_TRUE(waitMessage(*clients[i], links[i].clientSlot, got));
        EXPECT_EQ(got.getAsString(), "to " + std::to_string(i));
        // After its one answer each client's queue is empty, so no answer meant for another client
        // reached it.
        EXPECT_FALSE(clients[i]->getMessage(links[i].clientSlot, got));
    }
}

TEST_F(Engines, DisconnectAndReuseOfTheSlotAfterItsPause) {
    CorvelEngine& first = newClient();
    const Link a = join(first);
    ASSERT_EQ(a.serverSlot, 0);
    CvBytes last = cvText("last words");
    first.sendTCP(a.clientSlot, last);
    // The message has reached the server's side before the connection goes.
    ASSERT_TRUE(eventually([&] { return server->getUnsentBytes(0) == 0 && first.getUnsentBytes(a.clientSlot) == 0; }));
    first.disconnectHost(a.clientSlot);
    EXPECT_FALSE(first.isConnected(a.clientSlot));
    CvBytes got;
    ASSERT_TRUE(waitMessage(*server, 0, got)) << "what came before the close is still read";
    EXPECT_EQ(got.getAsString(), "last words");
    // The client's side is closed at once, but the server learns of it through its socket, so this
    // has to be polled.
    ASSERT_TRUE(eventually([&] { return !server->isConnected(0); }));
    EXPECT_FALSE(server->getMessage(0, got));

    const Link b = join(newClient());
    EXPECT_EQ(b.serverSlot, 1) << "slot 0 is still in its pause";
    clock.advanceMs(2000);
    Link c;
    ASSERT_TRUE(loopback::eventually([&] {
        clock.advanceMs(10);  // the slot's pause may have begun after the advance above
        c = join(newClient());
        return c.serverSlot == 0;  // a connection that came as the pause ended is tried again
    }));
    // The number counts the connections a slot has had: 0 on an unused slot, 1 for the first
    // client, 2 now that the slot is reused.
    EXPECT_EQ(server->getConnectionNum(0), 2);
    EXPECT_TRUE(server->isConnected(0));
    EXPECT_FALSE(server->getMessage(0, got)) << "nothing of the old connection remains";
}

TEST_F(Engines, NothingIsSentBeforeTheHandshakeIsDone) {
    RawPeer peer(port);
    ASSERT_TRUE(peer.ok());
    CvBytes early = cvText("early");
    ASSERT_TRUE(loopback::eventually([&] {
        // Sending on every pass covers the time before and after the socket takes slot 0. The loop
        // ends once the slot has the peer's address but does not count as connected.
        server->sendTCP(0, early);  // dropped: the slot is not ready
        return !server->isConnected(0) && server->getRemoteAddr(0) == "127.0.0.1";
    }));
    ASSERT_TRUE(peer.send(joinFrame()));
    ASSERT_TRUE(eventually([&] { return server->acceptClient(0); }));
    // The answer is 15 bytes, a 6-byte header and a 9-byte body. A leaked "early" frame would come
    // first and spoil the comparison.
    EXPECT_EQ(peer.read(15), ackFrame(0, 0, 0, 0)) << "the answer, and nothing sent before it";
    CvBytes now = cvText("now");
    server->sendTCP(0, now);
    // 9 bytes are the 6-byte header and the three letters of "now".
    EXPECT_EQ(peer.read(9), loopback::frame(0, loopback::text("now"))) << "the first message after the answer";
}

TEST_F(Engines, CancellingDoesNotStopAHandshakeUnderWay) {
    loopback::RawServer fake;
    CorvelEngine& client = newClient();
    ASSERT_TRUE(client.connectToHost("127.0.0.1", fake.port));
    RawPeer far = fake.accept();
    // The bytes are written out, not built with joinFrame, so the helper is checked as well:
    // "COR", type 1, length 7, "1.80", then a zero offer byte and a zero two-byte port. That is 6
    // + 7 = 13 bytes.
    EXPECT_EQ(awaitJoin(client, far),
              Bytes({0x43, 0x4F, 0x52, 0x01, 0x00, 0x07, 0x31, 0x2E, 0x38, 0x30, 0x00, 0x00, 0x00}));
    int index = -1;
    client.cancelConnection();
    // Slot 7 is more than this client's own two slots, which shows that index passes on the
    // server's number while result is the client's slot, 0.
    ASSERT_TRUE(far.send(ackFrame(0, 0, 0, 7)));
    int result = -1;
    ASSERT_TRUE(eventually([&] { return (result = client.checkConnection(index)) != -1; }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(index, 7);
}

TEST_F(Engines, AFailedClientHandshakeClosesItsConnection) {
    loopback::RawServer silent;
    CorvelEngine& client = newClient();
    ASSERT_TRUE(client.connectToHost("127.0.0.1", silent.port));
    RawPeer far = silent.accept();
    int index = -1, result = -1;
    // JOIN goes out at once, and again after each 5 s without an answer.
    for (int join = 1; join <= 3; ++join) {
        SCOPED_TRACE(join);
        ASSERT_EQ(awaitJoin(client, far), joinFrame());
        // The first two steps each bring the next JOIN. The third, at 15 s in all, brings no
        // fourth one but ends the attempt.
        clock.advanceMs(5000);
    }
    ASSERT_TRUE(eventually([&] { return (result = client.checkConnection(index)) != -1; }));
    EXPECT_EQ(result, -3);
    EXPECT_EQ(client.getErrMsg(), "Connected, but handshaking timed out.");
    EXPECT_TRUE(far.closes()) << "the connection is not left open";
    EXPECT_FALSE(client.isConnected(0));
}

TEST_F(Engines, AServerThatHangsUpDuringTheHandshakeIsReportedAtOnce) {
    loopback::RawServer rude;
    CorvelEngine& client = newClient();
    ASSERT_TRUE(client.connectToHost("127.0.0.1", rude.port));
    RawPeer far = rude.accept();
    // Waiting for the JOIN makes sure the handshake has begun; an earlier close would test a
    // different failure.
    ASSERT_EQ(awaitJoin(client, far), joinFrame());
    far.close();
    int index = -1, result = -1;
    // No clock moves: the failure comes from the closed socket, not a time-out.
    ASSERT_TRUE(eventually([&] { return (result = client.checkConnection(index)) != -1; }));
    EXPECT_EQ(result, -3);
    EXPECT_EQ(client.getErrMsg(), "Connected, but handshaking timed out.");
    EXPECT_EQ(client.getUnsentBytes(0), 0) << "no JOIN waits on the empty slot";
}

TEST_F(Engines, AHandshakeGivenUpForANewAttemptClosesItsConnection) {
    loopback::RawServer silent;
    CorvelEngine& client = newClient();
    ASSERT_TRUE(client.connectToHost("127.0.0.1", silent.port));
    RawPeer far = silent.accept();
    ASSERT_EQ(awaitJoin(client, far), joinFrame());  // the handshake is under way
    // The same client starts a second attempt while the first still waits for its answer. The new
    // one must succeed and the old socket must be closed.
    const Link l = join(client);
    EXPECT_GE(l.clientSlot, 0);
    EXPECT_TRUE(far.closes());
}

}  // namespace
