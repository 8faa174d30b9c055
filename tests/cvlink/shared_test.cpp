/*
 * Checks the state kept for each connection slot: its bounds, its flags, its send and receive
 * queues, and its use with a real socket. The tests set the number of connections and then call
 * initialize, because before that even slot 0 is out of range. Where a socket is needed, a
 * loopback connection is accepted into slot 1 and slot 0 stays empty for comparison. The table of
 * named operations lets one bounds check run over many calls.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/lowlevel/SharedMemory.h"
#include "corvel/lowlevel/TCPListen.h"
#include "cvbytes_util.h"
#include "fatal_text.h"
#include "listen_util.h"
#include "loopback.h"

namespace {

using cvlink::SharedMemory;
using cvlink::TCPSock;
using loopback::Bytes;

// Every per-slot operation of the shared state, by name.
const std::vector<std::pair<const char*, std::function<void(SharedMemory&, int)>>> kSlotOps = {
    {"isThreadAvailable", [](SharedMemory& m, int s) { m.isThreadAvailable(s); }},
    {"makeThreadAvailable", [](SharedMemory& m, int s) { m.makeThreadAvailable(s); }},
    {"theClientsNULL", [](SharedMemory& m, int s) { m.theClientsNULL(s); }},
    {"deleteTheClients", [](SharedMemory& m, int s) { m.deleteTheClients(s); }},
    {"getRemoteIP", [](SharedMemory& m, int s) { std::string ip; m.getRemoteIP(s, ip); }},
    {"getRemotePort", [](SharedMemory& m, int s) { int p = 0; m.getRemotePort(s, p); }},
    {"recvBufferGetSize", [](SharedMemory& m, int s) { m.recvBufferGetSize(s); }},
    {"recvBufferClearData", [](SharedMemory& m, int s) { m.recvBufferClearData(s); }},
    {"recvBufferGetData", [](SharedMemory& m, int s) { CvBytes b; m.recvBufferGetData(s, &b); }},
    {"sendBufferGetSize", [](SharedMemory& m, int s) { m.sendBufferGetSize(s); }},
    {"sendBufferAddData", [](SharedMemory& m, int s) { CvBytes b; m.sendBufferAddData(s, &b); }},
    {"fillOutputBuffer", [](SharedMemory& m, int s) { int c = 0; unsigned char k[4096]; m.fillOutputBuffer(s, c, k); }},
    {"removeSentBytes", [](SharedMemory& m, int s) { m.removeSentBytes(s, 0); }},
    {"getClientIsNew", [](SharedMemory& m, int s) { m.getClientIsNew(s); }},
    {"disconnectThread", [](SharedMemory& m, int s) { m.disconnectThread(s); }},
    {"checkDisconnect", [](SharedMemory& m, int s) { m.checkDisconnect(s); }},
    {"resetDisconnect", [](SharedMemory& m, int s) { m.resetDisconnect(s); }},
    {"getHandshakeDone", [](SharedMemory& m, int s) { m.getHandshakeDone(s); }},
};

// With 6 connections the valid slots are 0 to 5, so 5 must pass while 6 and -1 throw. No slot
// holds a client here, so the run on slot 5 also shows that the listed operations do not throw on
// an empty slot.
TEST(SharedMemory, SlotsOutsideTheTablesThrow) {
    SharedMemory m;
    for (const auto& op : kSlotOps) {
        SCOPED_TRACE(op.first);
        EXPECT_THROW(op.second(m, 0), std::out_of_range) << "before initialize";
    }
    m.setMaxConnections(6);
    m.initialize();
    for (const auto& op : kSlotOps) {
        SCOPED_TRACE(op.first);
        EXPECT_NO_THROW(op.second(m, 5));
        EXPECT_THROW(op.second(m, 6), std::out_of_range);
        EXPECT_THROW(op.second(m, -1), std::out_of_range);
    }
    unsigned char chunk[16];
    // The bytes of chunk are never set, so these calls rely on the slot number being rejected
    // before the data is used.
    EXPECT_THROW(m.recvMessage(6, chunk, 0), std::out_of_range);
    EXPECT_THROW(m.sendMessage(6, chunk, 1), std::out_of_range);
}

TEST(SharedMemory, FreshSlotsAndTheirFlags) {
    SharedMemory m;
    EXPECT_EQ(m.getListenErr(), "AllOK");
    EXPECT_EQ(m.getTcpListenerStatus(), CV_NOT_RUNNING);
    EXPECT_EQ(m.getBufferSize(), 4096);
    EXPECT_EQ(m.getTimeoutSeconds(), 60);
    m.setListenErr("bind() failed! x");
    EXPECT_EQ(m.getListenErr(), "bind() failed! x");

    m.setMaxConnections(3);
    m.initialize();
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        // Only the slot's own socket thread opens it for claiming.
        EXPECT_FALSE(m.peekThreadAvailable(s));
        // This call claims the slot when it succeeds, while peekThreadAvailable only looks. A
        // failed claim leaves the slot closed until makeThreadAvailable opens it.
        EXPECT_FALSE(m.isThreadAvailable(s));
        EXPECT_TRUE(m.theClientsNULL(s));
        EXPECT_FALSE(m.checkDisconnect(s));
        // Reading the flag also clears it, so the first call gets true and the second false;
        // setClientIsNew arms it again.
        EXPECT_TRUE(m.getClientIsNew(s));
        EXPECT_FALSE(m.getClientIsNew(s)) << "told once";
    }
    m.makeThreadAvailable(1);
    EXPECT_TRUE(m.peekThreadAvailable(1));
    EXPECT_TRUE(m.isThreadAvailable(1)) << "claimed";
    EXPECT_FALSE(m.isThreadAvailable(1)) << "a claimed slot is not claimed again";
    m.setClientIsNew(2, true);
    EXPECT_TRUE(m.getClientIsNew(2));
    EXPECT_FALSE(m.getClientIsNew(2));

    // Both flags are set before the one resetDisconnect, which has to clear the handshake mark
    // along with the disconnect request.
    m.disconnectThread(0);
    m.setHandshakeDone(0);
    EXPECT_TRUE(m.checkDisconnect(0));
    EXPECT_TRUE(m.getHandshakeDone(0));
    m.resetDisconnect(0);
    EXPECT_FALSE(m.checkDisconnect(0));
    EXPECT_FALSE(m.getHandshakeDone(0));
}

// Sending takes two steps: fillOutputBuffer copies from the front of the queue, and
// removeSentBytes then drops as many bytes as really went out. A short send therefore loses
// nothing, because the rest is copied again next time.
TEST(SharedMemory, SendQueueGivesOutChunksAndKeepsWhatWasNotSent) {
    SharedMemory m;
    m.setMaxConnections(1);
    m.initialize();
    unsigned char chunk[4096];
    // Starts at 99 so that the 0 below must have been written by the call.
    int count = 99;
    EXPECT_FALSE(m.fillOutputBuffer(0, count, chunk));
    EXPECT_EQ(count, 0);

    CvBytes ten = cvBytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(m.sendBufferAddData(0, &ten));
    EXPECT_TRUE(m.fillOutputBuffer(0, count, chunk));
    EXPECT_EQ(count, 10);
    EXPECT_EQ(m.sendBufferGetSize(0), 10) << "copying out takes nothing off";
    // Of the ten bytes 0 to 9 the first four go, so the next copy starts at the value 4 and has 6
    // bytes.
    m.removeSentBytes(0, 4);
    EXPECT_TRUE(m.fillOutputBuffer(0, count, chunk));
    EXPECT_EQ(Bytes(chunk, chunk + count), Bytes({4, 5, 6, 7, 8, 9}));
    // Six bytes are queued, so taking off seven is a fatal error.
    EXPECT_EQ(fatalText([&] { m.removeSentBytes(0, 7); }), "Encountered error: SharedMemory::removeSentBytes()\n");

    // The 300 bytes added next exceed the new size of 128, so the buffer size decides the count
    // and not the queue. It must not be set above the 4096 bytes that chunk can hold.
    m.setBufferSize(128);
    CvBytes many(cvBytes(Bytes(300, 0xAB)));
    m.sendBufferAddData(0, &many);
    EXPECT_TRUE(m.fillOutputBuffer(0, count, chunk));
    EXPECT_EQ(count, 128) << "one chunk at the most";
    m.sendBufferClearData(0);
    EXPECT_EQ(m.sendBufferGetSize(0), 0);
}

// The limit is inclusive: one byte short of it plus one byte is accepted, and the next byte is
// refused whole. An empty piece still succeeds on a full queue, as it adds nothing.
TEST(SharedMemory, SendBacklogHasALimit) {
    SharedMemory m;
    m.setMaxConnections(1);
    m.initialize();
    CvBytes big(cvBytes(Bytes(CV_MAX_SEND_BACKLOG - 1, 7)));
    ASSERT_TRUE(m.sendBufferAddData(0, &big));
    CvBytes one = cvBytes({1});
    EXPECT_TRUE(m.sendBufferAddData(0, &one)) << "exactly at the limit";
    EXPECT_FALSE(m.sendBufferAddData(0, &one));
    EXPECT_EQ(m.sendBufferGetSize(0), CV_MAX_SEND_BACKLOG) << "a refused piece is not queued";
    CvBytes none;
    EXPECT_TRUE(m.sendBufferAddData(0, &none));
}

TEST(SharedMemory, ReceiveBufferIsHandedOutWhole) {
    SharedMemory m;
    m.setMaxConnections(1);
    m.initialize();
    unsigned char in[] = {5, 6, 7};
    m.recvBufferAddData(0, in, 3);
    EXPECT_EQ(m.recvBufferGetSize(0), 3);
    CvBytes out = cvBytes({1});
    m.recvBufferGetData(0, &out);
    EXPECT_EQ(plain(out), Bytes({1, 5, 6, 7})) << "appended to what the caller holds";
    EXPECT_EQ(m.recvBufferGetSize(0), 0);
    // Taking from an empty buffer leaves the caller's four bytes alone and is not an error.
    m.recvBufferGetData(0, &out);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(out.getErrMsg(), "AllOK");
}

// A slot holding the accepted side of a real loopback connection.
class SlotWithSocket : public testing::Test {
protected:
    // The peer can connect before anyone accepts, since the system completes the connection in the
    // listen queue. The tables must be initialized before setTheClients, which hands them the
    // accepted socket; the fixture does not delete it itself.
    void SetUp() override {
        port = listenOnFreePort(listener);
        ASSERT_GT(port, 0) << listener->getErrMsg();
        ASSERT_TRUE(peer.connectTo(port));
        bool ok = true;
        TCPSock* got = nullptr;
        ASSERT_TRUE(loopback::eventually([&] { return (got = listener->acceptConnection(ok)) != nullptr; }));
        m.setMaxConnections(2);
        m.initialize();
        m.setTheClients(1, got);
    }

    // What one receive with this rate, chunk and count so far reads.
    int receive(long rate, int chunkSize, unsigned long received) {
        // Rate and chunk size are settings of m, so they are set anew before each read. chunkSize
        // must stay within the 8192 bytes of chunk.
        m.setRecvRate(rate);
        m.setBufferSize(chunkSize);
        return m.recvMessage(1, chunk, received);
    }

    std::unique_ptr<cvlink::TCPListen> listener;
    loopback::RawPeer peer;
    SharedMemory m;
    unsigned char chunk[8192];
    int port = 0;
};

TEST_F(SlotWithSocket, ReceiveAllowance) {
    // Enough data for the whole table: the cases read 128 + 200 + 4096 = 4424 bytes, which leaves
    // 1576 for the unlimited read after the loop.
    ASSERT_TRUE(peer.send(Bytes(6000, 0x42)));
    struct Case {
        long rate;
        int chunk;
        unsigned long received;
        int read;
    };
    const Case cases[] = {
        {1024, 4096, 1000, 0},    // 24 left: below the least worth reading
        {1024, 4096, 1024, 0},    // the second's allowance is used up
        {1024, 4096, 896, 128},   // exactly the least worth reading
        {1024, 100, 0, 0},        // the chunk is below it too
        {1024, 200, 0, 200},      // allowance cut to the chunk
        {0, 4096, 999999, 4096},  // no limit: a whole chunk
    };
    int total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.chunk << "/" << c.received);
        const int n = receive(c.rate, c.chunk, c.received);
        EXPECT_EQ(n, c.read);
        // A negative result is a status and must not lower the total.
        if (n > 0) total += n;
    }
    EXPECT_EQ(receive(0, 8192, 0), 6000 - total) << "nothing was lost between the calls";
    // An empty socket gives -1, whereas 0 above meant that the allowance permitted no read.
    // Neither closes the connection.
    EXPECT_EQ(receive(0, 8192, 0), -1) << "nothing waiting";
    EXPECT_TRUE(m.connectionIsOpen(1));
}

TEST_F(SlotWithSocket, PeerAddressAndClose) {
    // Values no real peer would give, to show that a slot without a client leaves the outputs
    // untouched.
    std::string ip = "unchanged";
    int p = -5;
    EXPECT_FALSE(m.getRemoteIP(0, ip));
    EXPECT_FALSE(m.getRemotePort(0, p));
    EXPECT_EQ(ip, "unchanged");
    EXPECT_EQ(p, -5);
    EXPECT_TRUE(m.getRemoteIP(1, ip));
    EXPECT_TRUE(m.getRemotePort(1, p));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(p, peer.localPort());

    unsigned char hi[] = {'h', 'i'};
    EXPECT_EQ(m.sendMessage(1, hi, 2), 2);
    EXPECT_EQ(peer.read(2), Bytes({'h', 'i'}));

    m.clearVectors();
    EXPECT_TRUE(peer.closes()) << "clearing the tables closes their sockets";
}

}  // namespace
