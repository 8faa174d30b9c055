// What a peer sent before it closed is still read: a peer that says its piece
// and closes at once, on either side of the handshake, many times over.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "corvel/CorvelEngine.h"
#include "cvbytes_util.h"
#include "engine_util.h"
#include "listen_util.h"
#include "loopback.h"

namespace {

using loopback::operator+;

constexpr int kRounds = 50;

std::string textOf(const CvBytes& m) { return m.getAsString(); }

TEST(LastWords, AClientThatSendsAndClosesAtOnceIsReadToTheEnd) {
    CorvelEngine server;
    // A slot that served a connection pauses before the next: one per round.
    ASSERT_TRUE(server.setMaxConnections(kRounds + 4));
    ASSERT_TRUE(server.initialize());
    const int port = listenOnFreePort(server);
    ASSERT_GT(port, 0) << server.getErrMsg();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string n = std::to_string(round);
        {
            loopback::RawPeer peer(port);
            ASSERT_TRUE(peer.ok());
            ASSERT_TRUE(peer.send(joinFrame() + loopback::frame(0, loopback::text("first " + n)) +
                                  loopback::frame(0, loopback::text("last " + n))));
        }  // and closed at once
        // A calling thread held up (a busy machine, a long frame) still finds them.
        if (round == kRounds - 1) std::this_thread::sleep_for(std::chrono::seconds(3));
        int slot = -1;
        ASSERT_TRUE(loopback::eventually([&] { return (slot = acceptAny(server)) >= 0; }))
            << "the handshake that came before the close was never finished";
        CvBytes m;
        ASSERT_TRUE(waitMessage(server, slot, m));
        EXPECT_EQ(textOf(m), "first " + n);
        ASSERT_TRUE(waitMessage(server, slot, m));
        EXPECT_EQ(textOf(m), "last " + n);
        EXPECT_TRUE(loopback::eventually([&] { return !server.isConnected(slot); }));
        EXPECT_FALSE(server.getMessage(slot, m));
    }
}

TEST(LastWords, AServerThatAnswersAndClosesAtOnceIsReadToTheEnd) {
    loopback::RawServer raw;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        CorvelEngine client;
        ASSERT_TRUE(client.setMaxConnections(1));
        ASSERT_TRUE(client.initialize());
        ASSERT_TRUE(client.connectToHost("127.0.0.1", raw.port)) << client.getErrMsg();
        loopback::RawPeer far = raw.accept();
        ASSERT_TRUE(far.ok());
        ASSERT_FALSE(awaitJoin(client, far).empty());
        const std::string words = "told and closed " + std::to_string(round);
        ASSERT_TRUE(far.send(ackFrame(0, 0, 0, 3) + loopback::frame(0, loopback::text(words))));
        far.close();
        int index = -1;
        int slot = -1;
        ASSERT_TRUE(loopback::eventually([&] { return (slot = client.checkConnection(index)) != -1; }));
        ASSERT_EQ(slot, 0) << client.getErrMsg();
        EXPECT_EQ(index, 3);
        CvBytes m;
        ASSERT_TRUE(waitMessage(client, slot, m));
        EXPECT_EQ(textOf(m), words);
        EXPECT_TRUE(loopback::eventually([&] { return !client.isConnected(slot); }));
    }
}

// What we close ourselves is not read on.
TEST(LastWords, AConnectionClosedOnOurSideIsNotReadOn) {
    CorvelEngine server;
    ASSERT_TRUE(server.initialize());
    const int port = listenOnFreePort(server);
    ASSERT_GT(port, 0) << server.getErrMsg();
    loopback::RawPeer peer(port);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.send(joinFrame()));
    int slot = -1;
    ASSERT_TRUE(loopback::eventually([&] { return (slot = acceptAny(server)) >= 0; }));
    ASSERT_TRUE(peer.send(loopback::frame(0, loopback::text("unread"))));
    ASSERT_TRUE(peer.read(15).size() == 15u);  // the ACK: the server has taken the connection
    server.disconnectHost(slot);
    EXPECT_FALSE(server.isConnected(slot));
    CvBytes m;
    EXPECT_FALSE(server.getMessage(slot, m));
}

}  // namespace
