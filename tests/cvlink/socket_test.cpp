/*
 * Tests the library's client and listening sockets against each other and against plain system
 * calls, on the loopback interface. Connecting, accepting and receiving do not wait, so the tests
 * poll them until the result settles. For checkConnection, -1 means still under way, 0 connected,
 * and -3 failed or not connecting; for recvMessage, -1 means nothing has arrived and -3 that the
 * connection is gone. A connect is started first, polled to its end, and then matched by an accept
 * on the listener.
 */
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvel/lowlevel/GlobalSettings.h"
#include "corvel/lowlevel/TCPListen.h"
#include "corvel/lowlevel/TCPSock.h"
#include "fatal_text.h"
#include "listen_util.h"
#include "loopback.h"
#include "platform/threads.h"

namespace {

using cvlink::TCPListen;
using cvlink::TCPSock;
using loopback::DeadPort;
using loopback::freePort;
using loopback::rawConnect;
using loopback::eventually;

class Loopback : public testing::Test {
protected:
    void SetUp() override {
        port = listenOnFreePort(listener);
        ASSERT_GT(port, 0) << listener->getErrMsg();
    }

    // Connects a client through the library and accepts it on the listener.
    std::unique_ptr<TCPSock> connectPair(TCPSock& client, const std::string& host = "localhost") {
        // A true result means only that the connect was started; its outcome comes from polling
        // checkConnection. The checks here are EXPECT because ASSERT cannot be used in a function
        // that returns a value, so callers test the returned pointer themselves.
        EXPECT_TRUE(client.connectToHost(host, port)) << client.getErrMsg();
        int state = -1;
        EXPECT_TRUE(eventually([&] { return (state = client.checkConnection()) != -1; }));
        EXPECT_EQ(state, 0) << client.getErrMsg();
        return acceptOne();
    }

    // A null result can mean that nobody is waiting yet or that accepting failed, and ok tells the
    // two apart. The polling stops on either a socket or an error, so a broken listener does not
    // use up the whole patience. The caller owns the socket returned.
    std::unique_ptr<TCPSock> acceptOne() {
        TCPSock* got = nullptr;
        bool ok = true;
        EXPECT_TRUE(eventually([&] { return (got = listener->acceptConnection(ok)) != nullptr || !ok; }));
        EXPECT_TRUE(ok) << listener->getErrMsg();
        return std::unique_ptr<TCPSock>(got);
    }

    int port = 0;
    std::unique_ptr<TCPListen> listener = std::make_unique<TCPListen>();
};

TEST(TCPSockAlone, StatesWithoutAPeer) {
    TCPSock s;
    EXPECT_EQ(s.checkConnection(), -3);
    EXPECT_EQ(s.getErrMsg(), "No connect operation is in progress");
    EXPECT_EQ(s.getRemoteIP(), "0.0.0.0");
    EXPECT_FALSE(s.connectionOpen());

    std::string err;
    qv::sock::Address a;
    EXPECT_FALSE(TCPSock::getAddressStruct("127.0.0.1", "1", 3, a, err));
    EXPECT_EQ(err, "socketType should be SOCK_STREAM or SOCK_DGRAM");

    // After closeSocket the object cannot be opened again, even though it never had a socket:
    // connecting and adopting a handle both report it as already open, and sending gives -3.
    s.closeSocket();
    EXPECT_FALSE(s.connectToHost("127.0.0.1", 1));
    EXPECT_EQ(s.getErrMsg(), "Socket already opened!");
    qv::sock::Handle h = 0;
    EXPECT_FALSE(s.useExisting("127.0.0.1", 1, h));
    EXPECT_EQ(s.getErrMsg(), "socket already open!");
    EXPECT_EQ(s.sendMessage(reinterpret_cast<const unsigned char*>("x"), 1), -3);
}

// The socket was never opened and buf holds 4 bytes, so the length has to be rejected before the
// connection state or the buffer matters.
TEST(TCPSockAlone, TransferSizesOutOfRangeAreFatal) {
    TCPSock s;
    unsigned char buf[4] = {0};
    for (int len : {0, 65536, -1}) {
        SCOPED_TRACE(len);
        EXPECT_EQ(fatalText([&] { s.sendMessage(buf, len); }),
                  "Encountered error: TCPSock::sendMessage(): invalid bufferSize\n");
        EXPECT_EQ(fatalText([&] { s.recvMessage(buf, len); }),
                  "Encountered error: TCPSock::recvMessage(): invalid bufferSize\n");
    }
}

TEST(TCPSockAlone, NumericAddresses) {
    // Builds the address by hand in network byte order, so that getAddrAndPort is checked apart
    // from the library's own getAddressStruct.
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(41136);
    inet_pton(AF_INET, "10.0.0.5", &in.sin_addr);
    qv::sock::Address given;
    given.family = AF_INET;
    given.length = sizeof in;
    std::memcpy(given.bytes, &in, sizeof in);
    std::string ip, err;
    int port = 0;
    ASSERT_TRUE(TCPSock::getAddrAndPort(given, ip, port, err)) << err;
    EXPECT_EQ(ip, "10.0.0.5");
    EXPECT_EQ(port, 41136);

    qv::sock::Address local;
    ASSERT_TRUE(TCPSock::getAddressStruct("localhost", "41137", qv::sock::kStream, local, err)) << err;
    EXPECT_EQ(err, "AllOK");
    EXPECT_EQ(local.kind, qv::sock::kStream);
    ASSERT_TRUE(TCPSock::getAddrAndPort(local, ip, port, err));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, 41137);

    // A null host gives the wildcard address, which reads back as 0.0.0.0.
    qv::sock::Address wildcard;
    ASSERT_TRUE(TCPSock::getAddressStruct(nullptr, "41137", qv::sock::kDatagram, wildcard, err)) << err;
    EXPECT_EQ(wildcard.kind, qv::sock::kDatagram);
    ASSERT_TRUE(TCPSock::getAddrAndPort(wildcard, ip, port, err));
    EXPECT_EQ(ip, "0.0.0.0");
}

TEST(TCPSockAlone, UnresolvableHostLeavesTheObjectReusable) {
    TCPSock s;
    // An IPv6 literal cannot resolve under IPv4, and asks no name server.
    EXPECT_FALSE(s.connectToHost("::1", 80));
    // What follows the prefix is the platform's text and varies, so only its presence is checked.
    EXPECT_EQ(s.getErrMsg().rfind("getaddrinfo() failed! ", 0), 0u) << s.getErrMsg();
    EXPECT_GT(s.getErrMsg().size(), std::string("getaddrinfo() failed! ").size());

    // Unlike after closeSocket, the same object can start a new connect after a failed lookup.
    std::unique_ptr<TCPListen> l;
    const int port = listenOnFreePort(l);
    ASSERT_GT(port, 0) << l->getErrMsg();
    EXPECT_TRUE(s.connectToHost("127.0.0.1", port)) << s.getErrMsg();
}

TEST(TCPSockAlone, RefusedConnect) {
    DeadPort dead;
    TCPSock s;
    // The system may refuse a loopback connect at once or only when it is polled. Both are
    // correct, but the error texts differ, so each path has its own checks.
    if (!s.connectToHost("127.0.0.1", dead.port)) {
        // Refused inside the connect call itself: only the platform text.
        EXPECT_EQ(s.getErrMsg(), cvlink::GlobalSettings::decodeWinError(qv::sock::fromErrno(ECONNREFUSED)));
        return;
    }
    int state = -1;
    ASSERT_TRUE(eventually([&] { return (state = s.checkConnection()) != -1; }));
    EXPECT_EQ(state, -3);
    EXPECT_EQ(s.getErrMsg(), "Could not connect to server 127.0.0.1 on port " + std::to_string(dead.port));
    // The failure is told once; polling again finds no connect in progress and replaces the
    // message.
    EXPECT_EQ(s.checkConnection(), -3);
    EXPECT_EQ(s.getErrMsg(), "No connect operation is in progress");
}

TEST_F(Loopback, AcceptWithNobodyWaiting) {
    // Starts false so that the call has to set it: null together with true means that nobody is
    // waiting.
    bool ok = false;
    EXPECT_EQ(listener->acceptConnection(ok), nullptr);
    EXPECT_TRUE(ok);
}

TEST_F(Loopback, SecondInitKeepsTheFirstSocket) {
    EXPECT_FALSE(listener->initServer(port));
    EXPECT_EQ(listener->getErrMsg(), "Listen socket already opened!");
    // A full connection after the refused second call shows that the first socket still listens.
    TCPSock client;
    auto server = connectPair(client);
    EXPECT_NE(server, nullptr);
}

TEST_F(Loopback, ExchangeAndNumericPeer) {
    TCPSock client;
    auto server = connectPair(client, "localhost");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(client.getRemoteIP(), "127.0.0.1");
    EXPECT_EQ(client.getRemotePort(), port);
    EXPECT_EQ(server->getRemoteIP(), "127.0.0.1");
    EXPECT_TRUE(client.connectionOpen());
    EXPECT_TRUE(server->connectionOpen());

    unsigned char buf[64];
    // Nothing has been sent yet, which must not be taken for a close.
    EXPECT_EQ(server->recvMessage(buf, sizeof buf), -1);
    EXPECT_TRUE(server->connectionOpen());

    const unsigned char msg[] = {'C', 'O', 'R', 0, 0, 2, 0x1B, 0x05};
    EXPECT_EQ(client.sendMessage(msg, sizeof msg), static_cast<int>(sizeof msg));
    std::vector<unsigned char> got;
    // TCP keeps no message boundaries, so the eight bytes may come in several reads and are
    // collected until complete.
    ASSERT_TRUE(eventually([&] {
        int n = server->recvMessage(buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return got.size() >= sizeof msg;
    }));
    EXPECT_EQ(got, std::vector<unsigned char>(msg, msg + sizeof msg));
}

TEST_F(Loopback, AcceptedSocketNamesTheClientsOwnPort) {
    const int fd = rawConnect(port);
    ASSERT_GE(fd, 0);
    // The system chose the client's port during the connect. It is read from the client's end and
    // converted from network order to compare with what the accepted socket reports.
    sockaddr_in own{};
    socklen_t len = sizeof own;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &len);
    auto server = acceptOne();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->getRemoteIP(), "127.0.0.1");
    EXPECT_EQ(server->getRemotePort(), ntohs(own.sin_port));
    ::close(fd);
}

TEST_F(Loopback, PeerCloseIsReportedOnBothCalls) {
    TCPSock client;
    auto server = connectPair(client);
    ASSERT_NE(server, nullptr);
    const unsigned char last[] = {1, 2, 3};
    ASSERT_EQ(client.sendMessage(last, 3), 3);
    client.closeSocket();

    // The bytes sent before the close still arrive, then the close itself.
    unsigned char buf[16];
    int total = 0, n = 0;
    // Reads until -3 and adds up what came before it; stopping at the first read could miss the
    // close or part of the data.
    ASSERT_TRUE(eventually([&] {
        n = server->recvMessage(buf, sizeof buf);
        if (n > 0) total += n;
        return n == -3;
    }));
    EXPECT_EQ(total, 3);
    EXPECT_FALSE(server->connectionOpen());
    EXPECT_EQ(server->sendMessage(last, 3), -3);
}

TEST_F(Loopback, SendingToAClosedPeerNeverKillsTheProcess) {
    TCPSock client;
    auto server = connectPair(client);
    ASSERT_NE(server, nullptr);
    server.reset();  // the peer goes away
    std::vector<unsigned char> block(4096, 0x55);
    int n = 0;
    // The first sends may still succeed, as the system takes the bytes before it learns that the
    // peer is gone, so sending is repeated until -3. By default such a write can raise SIGPIPE and
    // end the process, so getting past this loop is part of the test.
    EXPECT_TRUE(eventually([&] { return (n = client.sendMessage(block.data(), 4096)) == -3; }));
    EXPECT_FALSE(client.connectionOpen());
}

TEST_F(Loopback, ReHostingOnTheSamePortWorksAtOnce) {
    {
        TCPSock client;
        auto server = connectPair(client);
        ASSERT_NE(server, nullptr);
        server->closeSocket();  // our side closes first: its port lingers
        unsigned char buf[4];
        // Waits until the client has seen the close, so that the server's side was the first to
        // close. Both sockets are then destroyed at the end of the block.
        ASSERT_TRUE(eventually([&] { return client.recvMessage(buf, 4) == -3; }));
    }
    // The assignment destroys the old listener before initServer binds; with it still listening
    // the port would be refused.
    listener = std::make_unique<TCPListen>();
    EXPECT_TRUE(listener->initServer(port)) << listener->getErrMsg();
    TCPSock again;
    EXPECT_NE(connectPair(again), nullptr);
}

TEST_F(Loopback, AbandonedConnectIsNeverPolledAgain) {
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelConnect" : "closeSocket");
        TCPSock client;
        // On loopback the connection may already be complete in the system when it is given up,
        // yet the object must not report it as connected.
        ASSERT_TRUE(client.connectToHost("127.0.0.1", port));
        if (cancel)
            client.cancelConnect();
        else
            client.closeSocket();  // its handle number may be reused at once
        EXPECT_EQ(client.checkConnection(), -3);
        EXPECT_EQ(client.getErrMsg(), "No connect operation is in progress");
        EXPECT_FALSE(client.connectionOpen());
    }
}

TEST_F(Loopback, ClientResettingBeforeAcceptLeavesTheListenerWorking) {
    const int fd = rawConnect(port);
    ASSERT_GE(fd, 0);
    // Lingering switched on with a time of zero makes close send a reset instead of an orderly
    // end.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);  // sends a reset while the connection waits to be accepted

    // One call is enough, because systems differ: the dead connection may be dropped, giving null,
    // or still be handed out. In both cases ok must be true, as the listener itself has not
    // failed.
    bool ok = false;
    std::unique_ptr<TCPSock> got(listener->acceptConnection(ok));
    EXPECT_TRUE(ok) << listener->getErrMsg();
    // If the dead connection was handed out, reading from it has to end in -3.
    if (got) {
        unsigned char buf[4];
        int n = 0;
        EXPECT_TRUE(eventually([&] { return (n = got->recvMessage(buf, 4)) == -3; }));
    }
    TCPSock next;
    EXPECT_NE(connectPair(next), nullptr);
}

TEST_F(Loopback, BindFailureIsReported) {
    TCPListen other;
    // Two listeners on one port: the second is refused even with address reuse.
    EXPECT_FALSE(other.initServer(port));
    // The system's reason follows the prefix, so only the start is compared.
    EXPECT_EQ(other.getErrMsg().rfind("bind() failed! ", 0), 0u) << other.getErrMsg();
}

}  // namespace
