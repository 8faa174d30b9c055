// A peer made of plain sockets says what no engine would: wrong versions,
// malformed handshake frames, garbage, floods. The engine reports, drops
// what it must and keeps serving its other slots.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/CorvelEngine.h"
#include "engine_util.h"
#include "fake_clock.h"
#include "listen_util.h"
#include "loopback.h"
#include "temp_dir.h"

namespace {

using loopback::Bytes;
using loopback::frame;
using loopback::RawPeer;
using loopback::eventually;
using loopback::operator+;

// A server engine logging into a folder of its own, with a well-behaved
// client on slot 0 that must keep being served.
class Hostile : public FakeTime {
protected:
    void SetUp() override {
        FakeTime::SetUp();
        server = std::make_unique<CorvelEngine>();
        server->setMaxConnections(4);
        server->enableLogging();
        ASSERT_TRUE(server->initialize());
        port = listenOnFreePort(*server);
        ASSERT_GT(port, 0);
        good = std::make_unique<CorvelEngine>();
        good->setMaxConnections(1);
        ASSERT_TRUE(good->initialize());
        link = connectEngines(*server, *good, port);
        ASSERT_EQ(link.serverSlot, 0);
    }
    void TearDown() override {
        good.reset();
        server.reset();
        FakeTime::TearDown();
    }
    // The good client and the server still exchange a message each way.
    void stillServed(const std::string& tag) {
        SCOPED_TRACE(tag);
        CvBytes up = cvText("up " + tag), down = cvText("down " + tag), got;
        good->sendTCP(link.clientSlot, up);
        ASSERT_TRUE(waitMessage(*server, 0, got));
        EXPECT_EQ(got.getAsString(), "up " + tag);
        server->sendTCP(0, down);
        ASSERT_TRUE(waitMessage(*good, link.clientSlot, got));
        EXPECT_EQ(got.getAsString(), "down " + tag);
    }
    // Connects a raw peer and waits until the server has it on the slot.
    RawPeer arrive(int slot) {
        RawPeer p(port);
        EXPECT_TRUE(eventually([&] { return server->getRemoteAddr(slot) == "127.0.0.1"; }));
        return p;
    }
    // Polls acceptClient on the slot until the log holds the line.
    bool logs(int slot, const std::string& line) {
        return eventually([&] {
            EXPECT_FALSE(server->acceptClient(slot));
            return logFiles().find(line) != std::string::npos;
        });
    }

    InTempDir dir;
    std::unique_ptr<CorvelEngine> server, good;
    Link link;
    int port = 0;
};

TEST_F(Hostile, BadJoinsAreReportedAndTheWaitGoesOn) {
    RawPeer peer = arrive(1);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"garbage", loopback::text("GET / HTTP/1.0\r\n"), "Got invalid header: G Header size: 1"},
        {"short", frame(1, loopback::text("1.80\0\0")), "Received a JOIN message with an invalid length"},
        {"long", frame(1, Bytes(8, '1')), "Received a JOIN message with an invalid length"},
        {"version", joinFrame("1.79", 0, 0), "Client's Corvel version doesn't match ours."},
        {"udp byte", joinFrame("1.80", 2, 0), "Client sent a malformed UDP byte"},
        {"port without udp", joinFrame("1.80", 0, 5000), "Client hasn't activated UDP, but sent a UDP port."},
        {"udp without port", joinFrame("1.80", 1, 0), "Client activated UDP, but sent 0 for the port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(peer.send(c.bytes));
        EXPECT_TRUE(logs(1, c.line));
        EXPECT_FALSE(server->isConnected(1));
    }
    EXPECT_TRUE(peer.take().empty()) << "no answer to a bad JOIN";
    stillServed("after bad joins");

    // An offer of UDP to a server without it is taken, without UDP.
    ASSERT_TRUE(peer.send(joinFrame("1.80", 1, 5000)));
    ASSERT_TRUE(eventually([&] { return server->acceptClient(1); }));
    EXPECT_EQ(peer.read(15), ackFrame(0, 0, 0, 1));
    EXPECT_TRUE(server->isConnected(1));
    EXPECT_FALSE(server->udpEnabled(1));
    ASSERT_TRUE(peer.send(frame(0, loopback::text("hi"))));
    CvBytes got;
    ASSERT_TRUE(waitMessage(*server, 1, got));
    EXPECT_EQ(got.getAsString(), "hi");
}

TEST_F(Hostile, PeersThatNeverJoinAreDropped) {
    RawPeer polled = arrive(1);
    RawPeer ignored = arrive(2);  // nobody ever asks the engine about its slot
    EXPECT_FALSE(server->acceptClient(1));
    clock.advanceMs(19999);
    EXPECT_FALSE(server->acceptClient(1));
    EXPECT_FALSE(polled.closedWithin(100));
    clock.advanceMs(1);
    EXPECT_TRUE(logs(1, "No handshake from client."));
    EXPECT_TRUE(polled.closes());
    EXPECT_FALSE(server->isConnected(1));
    EXPECT_FALSE(ignored.closedWithin(100));
    clock.advanceMs(1000);
    EXPECT_TRUE(ignored.closes()) << "dropped without anybody polling";
    stillServed("after the drops");
}

TEST_F(Hostile, GarbageBetweenFramesCostsOnlyTheFramesItHits) {
    RawPeer peer = arrive(1);
    ASSERT_TRUE(peer.send(joinFrame()));
    ASSERT_TRUE(eventually([&] { return server->acceptClient(1); }));
    const Bytes mess = Bytes(5000, 0x00) + frame(5, Bytes(1000, 5)) + Bytes{'C', 'O', 'X'} + frame(0, {1}) +
                       frame(0, Bytes(60000, 9)) + Bytes{'C', 'O', 'R'} + frame(0, {2});
    ASSERT_TRUE(peer.send(mess));
    std::vector<size_t> sizes;
    CvBytes got;
    ASSERT_TRUE(eventually([&] {
        while (server->getMessage(1, got)) sizes.push_back(got.size());
        return sizes.size() >= 2;
    }));
    EXPECT_EQ(sizes, std::vector<size_t>({1, 60000}));
    // The stray "COR" reads the next frame's 'C' as its module and "OR" as a
    // length: that frame is swallowed, as the frame format has it. Once that
    // body is complete, the next frame is the next message.
    ASSERT_TRUE(peer.send(Bytes(0x4F52 - 4, 0) + frame(0, {3})));
    ASSERT_TRUE(waitMessage(*server, 1, got));
    EXPECT_EQ(plain(got), Bytes({3}));
    EXPECT_TRUE(server->isConnected(1));
    stillServed("after garbage");
}

TEST_F(Hostile, AFloodBacksUpIntoThePeerWhileNobodyReads) {
    RawPeer peer = arrive(1);
    ASSERT_TRUE(peer.send(joinFrame()));
    ASSERT_TRUE(eventually([&] { return server->acceptClient(1); }));
    const Bytes big = frame(0, Bytes(60000, 7));
    size_t sent = 0;
    int idle = 0;
    ASSERT_TRUE(loopback::eventually([&] {
        const long n = peer.sendSome(big);
        sent += static_cast<size_t>(n);
        idle = n > 0 ? 0 : idle + 1;
        return idle >= 300;  // nothing taken for 300 ms
    })) << "the peer could send on and on: " << sent;
    // The sockets on both ends hold some megabytes; the engine itself stops
    // reading at its limit.
    EXPECT_LT(sent, size_t{64} << 20);
    stillServed("during the flood");
    size_t taken = 0;
    CvBytes got;
    EXPECT_TRUE(eventually([&] {
        while (server->getMessage(1, got)) ++taken;
        return peer.sendSome(big) > 0;
    })) << "reading again lets the peer go on";
    EXPECT_GT(taken, 0u);
    EXPECT_TRUE(server->isConnected(1));
}

TEST_F(Hostile, APeerThatStopsReadingIsDisconnected) {
    RawPeer peer = arrive(1);
    ASSERT_TRUE(peer.send(joinFrame()));
    ASSERT_TRUE(eventually([&] { return server->acceptClient(1); }));
    CvBytes block = cvBytes(Bytes(CV_MAX_MESSAGE, 3));
    int sends = 0;
    ASSERT_TRUE(loopback::eventually([&] {
        for (int i = 0; i < 16; ++i, ++sends) server->sendTCP(1, block);
        return !server->isConnected(1);
    })) << "still connected after " << sends << " messages";
    EXPECT_LT(static_cast<int64_t>(sends) * CV_MAX_MESSAGE, int64_t{256} << 20);
    EXPECT_EQ(server->getErrMsg(), "Connection 1 has more than 4194304 bytes waiting to be sent and was closed.");
    EXPECT_TRUE(peer.closes());
    stillServed("after the disconnect");
}

TEST_F(Hostile, MalformedAcksDoNotCompleteAClientsHandshake) {
    loopback::RawServer fake;
    CorvelEngine client;
    client.setMaxConnections(1);
    client.enableLogging();
    ASSERT_TRUE(client.initialize());
    ASSERT_TRUE(client.connectToHost("127.0.0.1", fake.port));
    RawPeer far = fake.accept();
    ASSERT_EQ(awaitJoin(client, far), joinFrame());
    int index = -1;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"size", frame(2, Bytes(8, 0)), "Invalid handshake ack size: 8"},
        {"udp byte", ackFrame(3, 0, 0, 5), "We got an invalid UDP byte"},
        {"garbage", Bytes(100, 0xFF), "Got invalid header:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(far.send(c.bytes));
        EXPECT_TRUE(eventually([&] {
            EXPECT_EQ(client.checkConnection(index), -1);
            return logFiles().find(c.line) != std::string::npos;
        }));
    }
    clock.advanceMs(5000);
    EXPECT_EQ(awaitJoin(client, far), joinFrame()) << "no valid answer yet: JOIN again";
    ASSERT_TRUE(far.send(ackFrame(0, 0, 0, 3)));
    int result = -1;
    ASSERT_TRUE(eventually([&] { return (result = client.checkConnection(index)) != -1; }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(index, 3);
}

}  // namespace
