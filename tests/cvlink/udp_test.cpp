/*
 * Tests UDP over real loopback sockets from the bottom up: the bare socket, the receiver that
 * matches datagrams to slots, NetworkTools, then whole engines. A datagram is an 8-byte header
 * (module, id, side, body size) followed by its body. The receiver picks the slot by the id
 * together with a label made of the sender's address, port and side. Arrival is not immediate, so
 * the tests poll with a time limit. The slot reuse tests also run on a fake clock, to get past a
 * slot's pause without waiting.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/CorvelEngine.h"
#include "corvel/LogWriter.h"
#include "corvel/NetworkTools.h"
#include "corvel/UDPReceiver.h"
#include "corvel/lowlevel/UDPSock.h"
#include "engine_util.h"
#include "fake_clock.h"
#include "listen_util.h"
#include "loopback.h"

namespace {

using cvlink::UDPReceiver;
using loopback::Bytes;
using loopback::RawPeer;
using loopback::RawUdp;
using loopback::eventually;

// A datagram as the library lays it out.
Bytes datagram(uint8_t module, uint32_t id, uint8_t side, const Bytes& body, int sizeField = -1) {
    // A negative sizeField stands for the real body size; any other value lets a test send a
    // header that contradicts its body. Both numbers go most significant byte first: a body of 300
    // bytes gives the size bytes 1 and 44.
    const uint16_t size = static_cast<uint16_t>(sizeField < 0 ? body.size() : sizeField);
    Bytes d = {module,
               static_cast<uint8_t>(id >> 24),
               static_cast<uint8_t>(id >> 16),
               static_cast<uint8_t>(id >> 8),
               static_cast<uint8_t>(id),
               side,
               static_cast<uint8_t>(size >> 8),
               static_cast<uint8_t>(size)};
    for (uint8_t b : body) d.push_back(b);
    return d;
}

// Opens a UDPSock on a free port (a few ports are tried).
int openSomewhere(UDPSock& s) {
    // A port that was free when picked may be taken before it is opened, so each try picks a new
    // one. After five failures the result is -1, which callers must check.
    for (int i = 0; i < 5; ++i) {
        const int port = loopback::freePort(SOCK_DGRAM);
        if (s.openSocket(port)) return port;
    }
    return -1;
}

// Waits for one datagram on the socket.
int receiveOne(UDPSock& s, std::string& ip, int& port, CvBytes& data) {
    int n = -1;
    // Only -1, nothing waiting, keeps the wait going. Any other result, errors such as -3
    // included, ends it at once and is returned; when time runs out the result is still -1.
    eventually([&] { return (n = s.recvData(ip, port, data)) != -1; });
    return n;
}

// The negative results tell the states apart: -3 for a socket that is not open, -1 for nothing
// waiting and -4 for an address that cannot be resolved. Only the first calls for opening the
// socket again.
TEST(UDPSock, OpeningAndClosing) {
    UDPSock s;
    EXPECT_EQ(s.getErrMsg(), "AllOK");
    std::string ip;
    int port = 0;
    CvBytes data;
    EXPECT_EQ(s.recvData(ip, port, data), -3);
    EXPECT_EQ(s.getErrMsg(), "The socket isn't open");
    EXPECT_EQ(s.sendData("127.0.0.1", 1, data), -3);

    const int mine = openSomewhere(s);
    ASSERT_GT(mine, 0) << s.getErrMsg();
    EXPECT_EQ(s.recvData(ip, port, data), -1) << "nothing waiting";
    // Opening an open socket does more than fail: it also closes the working one, so the test has
    // to open it anew before it goes on.
    EXPECT_FALSE(s.openSocket(mine));
    EXPECT_EQ(s.getErrMsg(), "socket is already open");
    EXPECT_EQ(s.recvData(ip, port, data), -3) << "a refused open leaves the socket closed";

    ASSERT_GT(openSomewhere(s), 0);
    CvBytes one = cvBytes({1});
    EXPECT_EQ(s.sendData("::1", 5000, one), -4) << "no IPv6 address under IPv4";
    // Searching backwards from position 0 matches at the very start or not at all. Only the prefix
    // is compared, as the rest is the platform's own error text.
    EXPECT_EQ(s.getErrMsg().rfind("getaddrinfo() failed! ", 0), 0u);
    EXPECT_EQ(s.recvData(ip, port, data), -1) << "still open";

    UDPSock other;
    loopback::DeadPort taken(SOCK_DGRAM);
    EXPECT_FALSE(other.openSocket(taken.port));
    EXPECT_EQ(other.getErrMsg().rfind("bind() failed! ", 0), 0u) << other.getErrMsg();
}

TEST(UDPSock, DatagramsBothWays) {
    UDPSock a, b;
    const int pa = openSomewhere(a), pb = openSomewhere(b);
    ASSERT_GT(pa, 0);
    ASSERT_GT(pb, 0);
    CvBytes abc = cvText("abc");
    // The name is resolved on sending, and the receiver sees the numeric address. The port it sees
    // is the one a was opened on, so a reply to it would reach a.
    EXPECT_EQ(a.sendData("localhost", pb, abc), 3);
    std::string ip;
    int port = 0;
    CvBytes got;
    EXPECT_EQ(receiveOne(b, ip, port, got), 3);
    EXPECT_EQ(got.getAsString(), "abc");
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, pa);
}

TEST(UDPSock, DatagramsItCannotUseAreDroppedAndTheSocketStaysOpen) {
    UDPSock s;
    const int mine = openSomewhere(s);
    ASSERT_GT(mine, 0);
    s.setBufferSize(100);
    RawUdp peer;
    // The three datagrams are empty, one byte over the buffer and exactly its size. One wait must
    // pass over the first two and deliver the third. The error text still tells of the last drop,
    // although the read itself succeeded.
    ASSERT_TRUE(peer.sendTo(mine, {}));
    ASSERT_TRUE(peer.sendTo(mine, Bytes(101, 1)));
    ASSERT_TRUE(peer.sendTo(mine, Bytes(100, 2)));
    std::string ip;
    int port = 0;
    CvBytes got;
    EXPECT_EQ(receiveOne(s, ip, port, got), 100);
    EXPECT_EQ(plain(got), Bytes(100, 2));
    EXPECT_EQ(port, peer.port);
    EXPECT_EQ(s.getErrMsg(), "Dropped a datagram of 101 bytes from 127.0.0.1:" + std::to_string(peer.port) +
                                 ", longer than the buffer of 100 bytes");

    // A read of 0 bytes means a closed connection on TCP but just an empty datagram on UDP.
    // Polling until -1 drains the queue and shows the socket is still open, as a closed one would
    // give -3.
    for (int i = 0; i < 100; ++i) peer.sendTo(mine, {});
    EXPECT_TRUE(eventually([&] { return s.recvData(ip, port, got) == -1; })) << "empty datagrams close nothing";
    EXPECT_EQ(s.getErrMsg(), "Dropped an empty datagram from 127.0.0.1:" + std::to_string(peer.port));
    ASSERT_TRUE(peer.sendTo(mine, {9}));
    EXPECT_EQ(receiveOne(s, ip, port, got), 1);
}

TEST(UDPSock, DatagramsTooLongAreRefusedNotCut) {
    UDPSock s;
    ASSERT_GT(openSomewhere(s), 0);
    RawUdp peer;
    s.setBufferSize(100);
    CvBytes big = cvBytes(Bytes(101, 3));
    EXPECT_EQ(s.sendData("127.0.0.1", peer.port, big), -2);
    EXPECT_EQ(s.getErrMsg(), "A datagram of 101 bytes is longer than the buffer of 100 bytes");
    CvBytes fits = cvBytes(Bytes(100, 4));
    EXPECT_EQ(s.sendData("127.0.0.1", peer.port, fits), 100);
    // The first datagram the peer reads is the one of 100 bytes, so no part of the refused one was
    // sent.
    EXPECT_EQ(peer.receive(), Bytes(100, 4));

    // The platform's own limit lies a little below what the header allows.
    s.setBufferSize(65535);
    // Over IPv4 the body can be at most 65535 - 20 - 8 = 65507 bytes, after the IP and UDP
    // headers. This one passes the buffer check and fails in sendto(). Both refusals return -2, so
    // the error text has to tell them apart.
    CvBytes largest = cvBytes(Bytes(65535, 5));
    EXPECT_EQ(s.sendData("127.0.0.1", peer.port, largest), -2);
    EXPECT_EQ(s.getErrMsg().rfind("sendto() failed! ", 0), 0u) << s.getErrMsg();
    EXPECT_EQ(s.sendData("127.0.0.1", peer.port, fits), 100) << "the socket stays usable";
}

// A receiver with three slots on a socket of its own; its log lines are collected.
class Receiver : public testing::Test {
protected:
    void SetUp() override {
        mine = openSomewhere(sock);
        ASSERT_GT(mine, 0);
        sock.setBufferSize(65535);
        // Log lines have to be shown on standard output, since that is where logged() captures
        // them.
        log.displayLogEvents();
        receiver.initialize(&log, 3);
    }
    // Sends the datagram from the peer and reads it; the body, or null.
    std::unique_ptr<CvBytes> pass(const Bytes& d, RawUdp& from) {
        EXPECT_TRUE(from.sendTo(mine, d));
        bool udpOK = true;
        std::unique_ptr<CvBytes> body;
        // getMessage() gives null both when nothing has come and when it rejects a datagram, so a
        // rejected one makes this wait run out and null is returned. The caller owns the body,
        // hence the reset() into a unique_ptr. The module and slot members are filled on the way.
        eventually([&] {
            body.reset(receiver.getMessage(sock, module, udpOK, slot));
            return body != nullptr;
        });
        EXPECT_TRUE(udpOK);
        return body;
    }
    // Sends the datagram from the peer and returns the log lines its reading wrote.
    std::string logged(const Bytes& d, RawUdp& from) {
        EXPECT_TRUE(from.sendTo(mine, d));
        bool udpOK = true;
        std::string out;
        // Each try has a capture of its own, so polls that find nothing add nothing. A body ends
        // the wait too: a datagram accepted by mistake returns an empty text, which then fails the
        // caller's comparison.
        eventually([&] {
            testing::internal::CaptureStdout();
            std::unique_ptr<CvBytes> body(receiver.getMessage(sock, module, udpOK, slot));
            out = testing::internal::GetCapturedStdout();
            return !out.empty() || body;
        });
        return out;
    }

    UDPSock sock;
    cvlink::LogWriter log;
    UDPReceiver receiver;
    RawUdp peer;
    // The tests expect no module or slot of 99, so an output that getMessage() leaves unset is
    // noticed.
    unsigned char module = 99;
    unsigned int slot = 99;
    int mine = 0;
};

TEST_F(Receiver, DatagramsAreCheckedAndMatchedToTheirSlot) {
    // Before any connection is registered, each slot's id is its own number. The cases below build
    // on this: ids 0 to 2 have entries without an address, and 3 has none.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(receiver.getUdpID(s), static_cast<unsigned>(s));
    EXPECT_THROW(receiver.getUdpID(3), std::out_of_range);
    const std::string server = "127.0.0.1:" + std::to_string(peer.port) + "s";
    struct Case {
        const char* what;
        Bytes datagram;
        std::string line;
    };
    // Id 1 is followed by an entry with another id and id 2 is the last one, and the two ends of
    // the search log different lines. The short case is one byte below the 8-byte header, and side
    // 2 is one above the valid values 0 and 1.
    const std::vector<Case> cases = {
        {"next entry has another id", datagram(0, 1, 0, {1}), "UDPReceiver error: IP address not found\n"},
        {"last entry", datagram(0, 2, 0, {1}), "UDPReceiver error: IP address " + server + " not found.\n"},
        {"no such id", datagram(0, 3, 0, {1}), "UDPReceiver note: orphaned UDP packet 3\n"},
        {"short", Bytes(7, 0), "Got a UDP message smaller than the header size\n"},
        {"side", datagram(0, 0, 2, {1}), "Got a UDP message with an invalid client/server byte\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(logged(c.datagram, peer), c.line);
    }

    // Slot 2 now answers to id 7 and registers the peer under a label ending in "c", which side
    // byte 1 looks up. Side byte 0 looks up the label ending in "s", so the same peer is not found
    // that way.
    receiver.newClientConnection(7, 2, "127.0.0.1", static_cast<unsigned short>(peer.port));
    EXPECT_EQ(receiver.getUdpID(2), 7u);
    auto body = pass(datagram(4, 7, 1, {'x', 'y', 'z'}), peer);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getAsString(), "xyz");
    EXPECT_EQ(module, 4);
    EXPECT_EQ(slot, 2u);
    // An empty body is a valid message: the result is an object of size 0, not null.
    auto empty = pass(datagram(0, 7, 1, {}), peer);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 0u);

    EXPECT_EQ(logged(datagram(0, 7, 0, {1}), peer), "UDPReceiver error: IP address " + server + " not found.\n")
        << "sent as from the client side: the server label is not registered";
    EXPECT_EQ(logged(datagram(0, 7, 1, {}, 1), peer), "Got a UDP message with body size 0, should have been 1\n");
    // The id is right but the port is not, and so the label differs: knowing an id is not enough
    // to reach its slot.
    RawUdp stranger;
    EXPECT_EQ(logged(datagram(0, 7, 1, {1}), stranger),
              "UDPReceiver error: IP address 127.0.0.1:" + std::to_string(stranger.port) + "c not found.\n");
}

TEST_F(Receiver, ServerIdsAndSharedIds) {
    EXPECT_EQ(UDPReceiver::makeLabel("10.0.0.2", 5000, true), "10.0.0.2:5000s");
    EXPECT_EQ(UDPReceiver::makeLabel("10.0.0.2", 5000, false), "10.0.0.2:5000c");
    // Here the receiver hands out the ids itself, one higher for each new connection, whereas
    // newClientConnection() is told which id to use.
    receiver.newServerConnection(0, "10.0.0.2", 5000);
    receiver.newServerConnection(1, "10.0.0.3", 5000);
    EXPECT_EQ(receiver.getUdpID(1), receiver.getUdpID(0) + 1u);

    // Two servers that gave us the same id: each one's datagrams reach its own slot.
    RawUdp other;
    receiver.newClientConnection(9, 0, "127.0.0.1", static_cast<unsigned short>(peer.port));
    receiver.newClientConnection(9, 1, "127.0.0.1", static_cast<unsigned short>(other.port));
    auto a = pass(datagram(0, 9, 1, {1}), peer);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(slot, 0u);
    auto b = pass(datagram(0, 9, 1, {2}), other);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(slot, 1u);

    testing::internal::CaptureStdout();
    // The first removal is silent. The second finds neither the label nor the slot's entry, and
    // logs a line for each.
    receiver.removeMapEntry(1);
    receiver.removeMapEntry(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "UDPReceiver error: IP address 127.0.0.1:" + std::to_string(other.port) + "c not found.\n" +
                  "Tried to remove UDPReceiver map entry 1, but no entry was found!\n");
}

TEST(NetworkToolsUDP, ActivationAndSendingWhileOff) {
    NetworkEngine threads;
    threads.setMaxConnections(1);
    cvlink::NetworkTools tools(&threads);
    tools.displayLogEvents();
    ASSERT_TRUE(tools.initialize());
    testing::internal::CaptureStdout();
    tools.sendUDP(0, cvlink::CV_MOD_CORV, cvText("x"), 5000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NetworkTools::sendUDP() called, but UDP is not activated!\n");

    loopback::DeadPort taken(SOCK_DGRAM);
    testing::internal::CaptureStdout();
    // A failed activation must leave UDP off, so that the later call with a free port can still
    // switch it on.
    EXPECT_FALSE(tools.activateUDP(taken.port));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tools.getErrMsg().rfind("bind() failed! ", 0), 0u);
    EXPECT_FALSE(tools.getUdpActive());
    const int port = loopback::freePort(SOCK_DGRAM);
    ASSERT_TRUE(tools.activateUDP(port));
    EXPECT_EQ(tools.getUdpPort(), port);
    EXPECT_TRUE(tools.activateUDP(port + 1)) << "healthy and open: kept as it is";
    EXPECT_EQ(tools.getUdpPort(), port);
}

// Two engines with UDP on, connected over loopback.
class UdpPair : public testing::Test {
protected:
    void SetUp() override {
        server.setMaxConnections(2);
        client.setMaxConnections(2);
        serverUdp = loopback::freePort(SOCK_DGRAM);
        clientUdp = loopback::freePort(SOCK_DGRAM);
        // UDP has to be enabled before initialize(), which is why this comes ahead of it. The
        // engines share one host, so each needs a UDP port of its own.
        ASSERT_TRUE(server.enableUDP(static_cast<uint16_t>(serverUdp))) << server.getErrMsg();
        ASSERT_TRUE(client.enableUDP(static_cast<uint16_t>(clientUdp))) << client.getErrMsg();
        ASSERT_TRUE(server.initialize());
        ASSERT_TRUE(client.initialize());
        const int port = listenOnFreePort(server);
        ASSERT_GT(port, 0);
        link = connectEngines(server, client, port);
        ASSERT_GE(link.clientSlot, 0) << client.getErrMsg();
        ASSERT_GE(link.serverSlot, 0);
    }
    CorvelEngine server, client;
    Link link;
    int serverUdp = 0, clientUdp = 0;
};

TEST_F(UdpPair, DatagramsBetweenEngines) {
    // The late call is refused without touching the UDP already running: the exchange below still
    // works.
    EXPECT_FALSE(server.enableUDP(1));
    EXPECT_EQ(server.getErrMsg(), "enableUDP must be called before initialize.");
    EXPECT_TRUE(server.udpEnabled(link.serverSlot));
    EXPECT_TRUE(client.udpEnabled(link.clientSlot));

    CvBytes up = cvText("up"), down = cvText("down"), got;
    client.sendUDP(link.clientSlot, up);
    ASSERT_TRUE(waitMessage(server, link.serverSlot, got));
    EXPECT_EQ(got.getAsString(), "up");
    server.sendUDP(link.serverSlot, down);
    ASSERT_TRUE(waitMessage(client, link.clientSlot, got));
    EXPECT_EQ(got.getAsString(), "down");
}

TEST_F(UdpPair, BadDatagramsAndBodiesTooLongLeaveUdpWorking) {
    RawUdp stranger;
    stranger.sendTo(serverUdp, {});
    stranger.sendTo(serverUdp, datagram(0, 12345, 0, {1, 2}));
    CvBytes got;
    // Neither the empty datagram nor the one with an id of no connection may turn up as a message
    // on the connected slot.
    EXPECT_TRUE(loopback::staysFalseFor(100, [&] { return server.getMessage(link.serverSlot, got); }));

    // Fits our limit, not the platform's: refused with an error, nothing more.
    CvBytes largest = cvBytes(Bytes(CV_MAX_MESSAGE, 1));
    client.sendUDP(link.clientSlot, largest);
    EXPECT_EQ(client.getErrMsg().rfind("NetworkTools::sendUDP(): got a MSGTOOLONG error", 0), 0u) << client.getErrMsg();

    CvBytes small = cvText("still here");
    client.sendUDP(link.clientSlot, small);
    ASSERT_TRUE(waitMessage(server, link.serverSlot, got));
    EXPECT_EQ(got.getAsString(), "still here");
}

// A server with UDP whose slot 0 served a peer that used UDP and now serves
// one that does not; slot 1 keeps a UDP client, whose polling takes in
// every datagram that arrives.
class UdpSlotReuse : public FakeTime {
protected:
    void SetUp() override {
        FakeTime::SetUp();
        serverUdp = loopback::freePort(SOCK_DGRAM);
        // The engines are held by pointer so that they can be created after the fake clock is in
        // place.
        server = std::make_unique<CorvelEngine>();
        server->setMaxConnections(2);
        ASSERT_TRUE(server->enableUDP(static_cast<uint16_t>(serverUdp))) << server->getErrMsg();
        ASSERT_TRUE(server->initialize());
        port = listenOnFreePort(*server);
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // The engines go first, while the fake clock they were created under is still there.
        client.reset();
        server.reset();
        FakeTime::TearDown();
    }
    // Connects the peer until slot 0 holds it. The slot may still be in its
    // pause after a former connection, so fake time is moved past the pause
    // before each try; a connection that comes while no slot is free is
    // closed by the server, and then tried again.
    void arriveOnSlot0(RawPeer& peer) {
        bool placed = false;
        loopback::eventually([&] {
            clock.advanceMs(2000);
            if (!peer.connectTo(port)) return false;
            // Two outcomes end this wait: slot 0 shows the peer's address, or the server has
            // closed the connection. Only the first sets placed; after the second the outer loop
            // moves the clock on and connects again.
            eventually([&] {
                placed = server->getRemoteAddr(0) == "127.0.0.1";
                return placed || peer.closedWithin(0);
            });
            return placed;
        });
        EXPECT_TRUE(placed) << "slot 0 never took a connection";
    }
    // A raw peer on slot 0 that joins with the offer and port given; the UDP
    // id the server's ACK gave it.
    uint32_t joinOnSlot0(RawPeer& peer, uint8_t offer, uint16_t udpPort) {
        arriveOnSlot0(peer);
        // Fatal assertions need a void function, so this one returns 0 after a recorded failure
        // and the callers check HasFailure() themselves.
        if (HasFailure()) return 0;
        EXPECT_TRUE(peer.send(joinFrame("1.80", offer, udpPort)));
        EXPECT_TRUE(eventually([&] { return server->acceptClient(0); }));
        const Bytes ack = peer.read(6 + cvlink::CV_ACK_SIZE);
        if (ack.size() != 6 + cvlink::CV_ACK_SIZE) return 0;
        // The ACK follows 6 bytes of framing, and the id is in its bytes 3 to 6, most significant
        // first: 0, 0, 1, 2 at ack[9] to ack[12] give 258.
        return static_cast<uint32_t>(ack[9]) << 24 | static_cast<uint32_t>(ack[10]) << 16 |
               static_cast<uint32_t>(ack[11]) << 8 | ack[12];
    }

    std::unique_ptr<CorvelEngine> server, client;
    int serverUdp = 0, port = 0;
};

TEST_F(UdpSlotReuse, AFormerPeersDatagramsDoNotReachTheSlotsNextConnection) {
    RawUdp formerUdp;
    RawPeer former;
    // The stale datagram sent later carries this id from this same UDP port, so it matches the
    // former connection in full. Only the server's having dropped that entry can keep it out of
    // slot 0.
    const uint32_t id = joinOnSlot0(former, 1, static_cast<uint16_t>(formerUdp.port));
    ASSERT_FALSE(HasFailure());

    client = std::make_unique<CorvelEngine>();
    client->setMaxConnections(1);
    ASSERT_TRUE(client->enableUDP(static_cast<uint16_t>(loopback::freePort(SOCK_DGRAM))));
    ASSERT_TRUE(client->initialize());
    // The client has to connect while the former peer still holds slot 0, or it would not be sure
    // to land in slot 1.
    const Link link = connectEngines(*server, *client, port);
    ASSERT_EQ(link.serverSlot, 1);
    ASSERT_TRUE(server->udpEnabled(1));

    former.close();
    // The server must have noticed the close before the next peer comes, as slot 0 is not free
    // until then.
    ASSERT_TRUE(eventually([&] { return !server->isConnected(0); }));
    RawPeer next;
    joinOnSlot0(next, 0, 0);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(server->udpEnabled(0));

    // The stale datagram is queued before the fresh one, so once the fresh
    // one is in, the stale one has been read too.
    ASSERT_TRUE(formerUdp.sendTo(serverUdp, datagram(0, id, 0, {'s'})));
    CvBytes fresh = cvText("fresh"), got;
    client->sendUDP(link.clientSlot, fresh);
    ASSERT_TRUE(waitMessage(*server, 1, got));
    EXPECT_EQ(got.getAsString(), "fresh");
    EXPECT_FALSE(server->getMessage(0, got)) << "the former peer's datagram went to the new connection";
}

}  // namespace
