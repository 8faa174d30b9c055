// One bad client never harms the others: garbage, floods and a client that
// never reads leave a bystander's answers as they were. And the test mode's
// scripted misbehaviour.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include "cvbytes_util.h"
#include "engine_util.h"
#include "lobby/lobby_protocol.h"
#include "lobby_harness.h"
#include "loopback.h"

namespace {

using loopback::operator+;

// The bystander's answers, checked while the others misbehave.
void expectServed(LobbyPeer& p, const char* when) {
    // The first text read must be the MOTD answer, so p may have no unread messages waiting when
    // this is called.
    SCOPED_TRACE(when);
    p.send("MOTD");
    EXPECT_EQ(p.nextText(), "MOTD Welcome to the Quorvane lobby.");
    LobbyList l;
    EXPECT_TRUE(askList(p, l));
    EXPECT_TRUE(p.connected());
}

TEST(LobbyRobust, GarbageOnTheWireDisturbsNobodyElse) {
    RunningLobby lobbyd;
    LobbyPeer bystander(lobbyd.port);
    bystander.login("Calm");
    expectServed(bystander, "before");

    struct Garbage {
        const char* what;
        loopback::Bytes bytes;
    };
    const std::vector<Garbage> table = {
        {"no frame at all", loopback::text("GET / HTTP/1.0\r\n\r\n")},
        {"a frame of an unknown module before the handshake", loopback::frame(9, loopback::text("hello"))},
        {"a frame that says it is longer than it is", {'C', 'O', 'R', 0, 0xff, 0xff, 1, 2, 3}},
    };
    for (const Garbage& g : table) {
        SCOPED_TRACE(g.what);
        // The raw connection lives to the end of the loop body, so the bystander is checked while
        // the garbage sender is still connected.
        loopback::RawPeer raw(lobbyd.port);
        ASSERT_TRUE(raw.ok());
        raw.send(g.bytes);
        expectServed(bystander, g.what);
    }
}

TEST(LobbyRobust, AFlooderIsDroppedWhileOthersAreAnswered) {
    RunningLobby lobbyd;
    // The order of connecting matters: the bystander takes slot 0 and the flooder slot 1, which
    // the expected log line names.
    LobbyPeer bystander(lobbyd.port), flooder(lobbyd.port);
    bystander.login("Calm");
    flooder.login("Loud");
    expectServed(bystander, "before");
    const auto floodStart = std::chrono::steady_clock::now();
    // The loop ends as soon as the flooder sees itself cut off. The limit of 2000 makes it end
    // even if the server never drops anyone.
    for (int i = 0; i < 2000 && flooder.connected(); ++i) flooder.send("CHAT", "Loud: spam " + std::to_string(i));
    EXPECT_TRUE(flooder.closes());
    EXPECT_TRUE(lobbyd.logged("refused: \"Loud\" from 127.0.0.1 (slot 1): more than 20 messages a second"));
    // The time is taken after the close and the log line were seen, so it covers the whole flood.
    // Measuring too long merely loosens the upper limit below.
    const double floodSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    // What got through before the cut is at most the burst and what the
    // bucket refilled while the flood lasted; then the answers come.
    std::string tag;
    // Reading until nothing more arrives also empties the bystander's queue, which expectServed
    // needs in order to find its own answer first.
    CvBytes body;
    int relayed = 0;
    while (bystander.next(tag, body, 300)) relayed += tag == "TEXT" ? 1 : 0;
    const lobby::LobbyOptions o;
    // At 20 messages a second, for example, a flood of 0.57 seconds refills 11.4; the cast keeps
    // 11 and the added 1 covers the lost fraction.
    EXPECT_LE(relayed, o.floodBurst + static_cast<int>(o.floodPerSecond * floodSeconds) + 1);
    // This lower limit keeps the test from passing on a server that relays nothing at all.
    EXPECT_GE(relayed, o.floodBurst - 2) << "the burst itself is let through";
    expectServed(bystander, "after");
}

TEST(LobbyRobust, AClientThatNeverReadsIsDroppedBeforeItsAnswersPileUp) {
    lobby::LobbyOptions o;
    // The small limit on unsent bytes is reached after a few dozen answers at most, while the high
    // flood limits below keep the drop from being put down to sending too fast.
    o.maxUnsentBytes = 64 * 1024;
    o.floodPerSecond = 5000;
    o.floodBurst = 5000;
    RunningLobby lobbyd(o);
    LobbyPeer bystander(lobbyd.port), host(lobbyd.port);
    bystander.login("Calm");
    host.login("Host");
    // Tiles that hardly compress, so that each answer is a few kilobytes.
    lobby::WireGame big = hostedGame("Big", 1, 50, 50);
    unsigned seed = 7;
    // A fixed seed gives the same 2500 tiles on every run. The top byte of the state is used
    // because the low bits of such a generator repeat after short periods, which would compress
    // well.
    for (int8_t& t : big.sets) t = static_cast<int8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    host.send(gameUpdate(big));
    ASSERT_TRUE(lobbyd.logged("game listed"));
    // A connection that shakes hands and then asks for the list again and
    // again, reading nothing.
    loopback::RawPeer raw(lobbyd.port);
    ASSERT_TRUE(raw.ok());
    const int small = 4096;
    // A small receive buffer lets the client's system hold little, so the unread answers pile up
    // at the server.
    setsockopt(raw.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(raw.send(joinFrame()));
    // The handshake reply is the last thing read from this connection; from here on the answers
    // stay unread.
    ASSERT_EQ(raw.read(15).size(), 15u);
    auto message = [](const std::string& text) { return loopback::frame(0, loopback::text(text)); };
    // Both messages go out in one send, and the wait for the log line makes sure the login is done
    // before the requests begin.
    ASSERT_TRUE(raw.send(message("NAMERaw") + message(std::string("CVER") + lobby::kGameVersion)));
    ASSERT_TRUE(lobbyd.logged("is \"Raw\""));
    const loopback::Bytes ask = message("QLOB");
    // The polled condition does the sending itself, four requests at a time, so the pressure goes
    // on until the log gives this very reason or the patience runs out.
    const bool dropped = loopback::eventually([&] {
        raw.sendSome(ask + ask + ask + ask);
        return lobbyd.logText().find("does not read its answers") != std::string::npos;
    });
    EXPECT_TRUE(dropped) << lobbyd.logText();
    expectServed(bystander, "after");
}

TEST(LobbyMisbehaviour, AsksForTheNameAndTheVersionAfterEveryList) {
    lobby::LobbyOptions o;
    o.misbehave.askName = true;
    o.misbehave.askVersion = true;
    RunningLobby lobbyd(o);
    LobbyPeer p(lobbyd.port);
    p.login("Quinn");
    // The second round shows that the questions come after a later list too, in the same order:
    // the list, QNAM, then QVER.
    for (int round = 0; round < 2; ++round) {
        p.send("QLOB");
        CvBytes body;
        EXPECT_TRUE(p.await("LOBD", body));
        EXPECT_EQ(p.nextText(), "QNAM");
        EXPECT_EQ(p.nextText(), "QVER");
        // The game's answers are taken as ever.
        p.login("Quinn");
    }
    p.send("MOTD");
    EXPECT_EQ(p.nextText(), "MOTD Welcome to the Quorvane lobby.");
}

TEST(LobbyMisbehaviour, TellsEveryHostItsPortsCannotBeReached) {
    lobby::LobbyOptions o;
    o.misbehave.portError = true;
    RunningLobby lobbyd(o);
    LobbyPeer host(lobbyd.port);
    host.login("Hope");
    host.send(gameUpdate(hostedGame("Isles")));
    EXPECT_EQ(host.nextText(), "EPRT");
    // The same game is sent again to show that an update of a listed game draws the error as well
    // as the first listing.
    host.send(gameUpdate(hostedGame("Isles")));
    EXPECT_EQ(host.nextText(), "EPRT");
}

TEST(LobbyMisbehaviour, BrokenListsComeInTurn) {
    lobby::LobbyOptions o;
    o.misbehave.badList = true;
    RunningLobby lobbyd(o);
    LobbyPeer host(lobbyd.port), p(lobbyd.port);
    host.login("Hope");
    p.login("Pat");
    host.send(gameUpdate(hostedGame("Isles")));
    ASSERT_TRUE(lobbyd.logged("game listed"));
    std::vector<loopback::Bytes> seen;
    // One request more than there are kinds of broken answer, so the last one shows the sequence
    // starting over.
    for (int i = 0; i < lobby::kBadAnswers + 1; ++i) {
        p.send("QLOB");
        CvBytes body;
        ASSERT_TRUE(p.await("LOBD", body));
        LobbyList strict;
        EXPECT_FALSE(readLobbyList(body, strict)) << "answer " << i;
        // Answer 0 is no zlib stream and the last answer repeats it, so those two are left out.
        // The ones between must decompress, which puts their fault in the list itself.
        if (i > 0 && i < lobby::kBadAnswers) {
            EXPECT_TRUE(body.decompress()) << "answer " << i;
        }
        seen.push_back(plain(body));
    }
    EXPECT_EQ(seen[0], plain(cvText("this is not a zlib stream")));
    EXPECT_EQ(seen[lobby::kBadAnswers], seen[0]);
    // Three rejected entries, then the real one in full.
    const loopback::Bytes& rejected = seen[1];
    // This has to be an ASSERT: with a shorter answer, begin() + 18 below would run past the end
    // of the vector.
    ASSERT_GE(rejected.size(), 18u);
    EXPECT_EQ(loopback::Bytes(rejected.begin(), rejected.begin() + 18),
              (loopback::Bytes{0, 4, 1, 5, 2, 10, 10, 1, 2, 2, 0, 10, 1, 2, 2, 10, 51, 1}));
    // seen holds kBadAnswers + 1 entries, so this index needs kBadAnswers to be at least 4.
    EXPECT_EQ(seen[4], (loopback::Bytes{0, 0, 0xff, 0xff, 3, 'a', 'b', 'c'}));
}

TEST(LobbyMisbehaviour, SilentTakesConnectionsAndNeverAnswers) {
    lobby::LobbyOptions o;
    o.misbehave.silent = true;
    RunningLobby lobbyd(o);
    LobbyPeer p(lobbyd.port);
    ASSERT_TRUE(p.ok());
    p.send("NAME", "Default");
    p.send("CVER", "1.1.00");
    p.send("MOTD");
    p.send("QLOB");
    EXPECT_EQ(p.nextText(500), "");
    // The connection has to stay open, so that the client meets silence and not a closed socket.
    EXPECT_TRUE(p.connected());
}

}  // namespace
