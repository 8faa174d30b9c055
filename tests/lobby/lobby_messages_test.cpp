// The lobby server against a table of client messages: what it answers to
// the good ones, and that each bad one gets its sender dropped and logged
// while a bystander is served as before.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvbytes_util.h"
#include "engine_util.h"
#include "lobby/lobby_protocol.h"
#include "lobby_harness.h"
#include "loopback.h"

namespace {

using lobby::WireGame;

// The limit of 40 is what the row with 41 held games goes past by one, and the greeting is the
// text the tables expect back.
lobby::LobbyOptions tableOptions() {
    lobby::LobbyOptions o;
    o.maxClients = 40;
    o.motd = "Hello there";
    return o;
}

// The login may be answered too: a changed name comes back as "NAME", ahead of the answers to
// messages.
struct Exchange {
    const char* what;
    std::string name;                  // logged in with this name first
    std::vector<CvBytes> messages;
    std::vector<std::string> answers;  // "TAG body", in order
};

TEST(LobbyMessages, GoodMessagesGetTheirAnswers) {
    RunningLobby lobbyd(tableOptions());
    ASSERT_GT(lobbyd.port, 0);
    // These two stay connected through the whole table, so that "Bob" and the name of 49 are taken
    // whenever a row asks for them.
    LobbyPeer bob(lobbyd.port);
    LobbyPeer longName(lobbyd.port);
    ASSERT_TRUE(bob.ok() && longName.ok());
    bob.login("Bob");
    longName.login(std::string(49, 'y'));
    // The row that wants this name taken relies on it being registered before the table starts.
    ASSERT_TRUE(lobbyd.logged("is \"" + std::string(49, 'y') + "\""));

    // The number "(2)" is three characters, so 46 of the 49 are left for the name itself. Eve's
    // line does not start with "Eve: ", so that is put in front and the rest stays as sent. Gus's
    // line keeps 250 characters after "Gus: ", 255 in all. Fay's literal is split in two because
    // "\x07b" would be read as one longer hex escape.
    const std::vector<Exchange> table = {
        {"the message of the day", "Ann", {lobby::tagged("MOTD")}, {"MOTD Hello there"}},
        {"a taken name is renamed and told", "Bob", {}, {"NAME Bob(2)"}},
        {"asked again, the renamed keeps its new name", "Bob", {lobby::tagged("NAME", "Bob")},
         {"NAME Bob(2)", "NAME Bob(2)"}},
        {"a taken name of 49 makes room for its number", std::string(49, 'y'), {},
         {"NAME " + std::string(46, 'y') + "(2)"}},
        {"a long name is cut to 49 characters", std::string(60, 'x'), {}, {"NAME " + std::string(49, 'x')}},
        {"control characters and outer blanks leave a name", " A\tB\x7f ", {}, {"NAME AB"}},
        {"no name at all", "", {}, {"NAME Player"}},
        {"a name the lobby keeps as it is is not answered", "Cid", {lobby::tagged("MOTD")}, {"MOTD Hello there"}},
        {"chat comes back under the sender's name", "Dee", {lobby::tagged("CHAT", "Dee: hello")}, {"TEXT Dee: hello"}},
        {"chat under another name keeps the sender's", "Eve", {lobby::tagged("CHAT", "Bob: I am Bob")},
         {"TEXT Eve: Bob: I am Bob"}},
        {"control characters in chat are shown as ?", "Fay", {lobby::tagged("CHAT", "Fay: a\x07" "b")},
         {"TEXT Fay: a?b"}},
        {"a long chat line is cut to what the game shows", "Gus",
         {lobby::tagged("CHAT", "Gus: " + std::string(400, 'z'))}, {"TEXT Gus: " + std::string(250, 'z')}},
        {"JOIN and INLB are not answered", "Hal", {lobby::tagged("JOIN"), lobby::tagged("INLB"), lobby::tagged("MOTD")},
         {"MOTD Hello there"}},
        {"the version sent again changes nothing", "Ida",
         {lobby::tagged("CVER", lobby::kGameVersion), lobby::tagged("MOTD")}, {"MOTD Hello there"}},
    };
    // Counts the rows finished. The two peers above never leave meanwhile, so the number of "left:
    // " lines must equal it exactly.
    size_t done = 0;
    for (const Exchange& x : table) {
        SCOPED_TRACE(x.what);
        {
            LobbyPeer p(lobbyd.port);
            ASSERT_TRUE(p.ok());
            p.login(x.name);
            for (const CvBytes& m : x.messages) p.send(m);
            // Read strictly in order, so an answer that was not expected fails the row at its
            // place.
            for (const std::string& a : x.answers) EXPECT_EQ(p.nextText(), a);
            // Silence is part of the row: Cid gets no "NAME", and "JOIN" and "INLB" bring nothing
            // beyond the greeting.
            EXPECT_EQ(p.nextText(150), "");
            EXPECT_TRUE(p.connected());
        }
        // Gone before the next one comes, so that its name is free again.
        ASSERT_TRUE(lobbyd.loggedTimes("left: ", ++done));
    }
}

// Takes raw bytes, so a body may hold zeros and lengths that do not fit what follows.
CvBytes withBody(const char* tag, const loopback::Bytes& body) {
    CvBytes m = lobby::tagged(tag);
    m.append(cvBytes(body));
    return m;
}

// The list is well formed and its CRCs do not matter: the number of entries is the one thing wrong
// with it.
CvBytes manyHeld(int n) {
    std::vector<lobby::HeldGame> held;
    for (int i = 0; i < n; ++i) held.push_back({"game " + std::to_string(i), 0});
    CvBytes m = lobby::tagged("QLOB");
    m.append(lobby::heldGamesBody(held));
    return m;
}

// A host's update whose wire form was changed after it was written.
CvBytes brokenUpdate(const std::function<void(loopback::Bytes&)>& change) {
    // The change is made to the plain bytes, which are then compressed afresh. The stream itself
    // stays whole, so the refusal comes from the game's contents.
    CvBytes wire;
    // Four bytes of counts and sizes, six sets and six numbers make 16. The empty name takes 1
    // byte, "Isles" 6 and the address 10, each with its length in front: 33 bytes in all.
    hostedGame("Isles").appendTo(wire);  // 3x2: strings start at offset 16
    loopback::Bytes b = plain(wire);
    change(b);
    return lobby::taggedCompressed("GUPD", cvBytes(b));
}

// Without loggedIn neither "NAME" nor "CVER" goes out, so the message is the first thing the lobby
// hears from that peer.
struct Refusal {
    const char* what;
    bool loggedIn;
    CvBytes message;
    std::string logged;  // in the server's "refused" line
};

TEST(LobbyMessages, ABadMessageDropsItsSenderAloneAndIsLogged) {
    RunningLobby lobbyd(tableOptions());
    ASSERT_GT(lobbyd.port, 0);
    LobbyPeer bystander(lobbyd.port);
    ASSERT_TRUE(bystander.ok());
    bystander.login("Bystander");

    // A held list is a two-byte count, then for each game a length, the name and four bytes of
    // CRC. So {0, 3, 1, 'A', 0, 0, 0, 0} promises three games and brings one, and a length of 9
    // has five bytes behind it. In the updates, byte 0 is the players, byte 1 the seats and byte
    // 16 the length of the name. Cut to 10 bytes, an update has its sets but no numbers; 10 bytes
    // less at the end takes off the whole address.
    const std::vector<Refusal> table = {
        {"shorter than a tag", true, cvText("QL"), "a message of 2 bytes, shorter than a tag"},
        {"an unknown tag", true, lobby::tagged("ZZZZ"), "unknown message \"ZZZZ\""},
        {"an unknown tag of control bytes", true, cvBytes({1, 2, 3, 4}), "unknown message \"????\""},
        {"a body where none belongs", true, lobby::tagged("MOTD", "x"), "\"MOTD\" of 1 bytes, at most 0"},
        {"JOIN with a body", true, lobby::tagged("JOIN", "now"), "\"JOIN\" of 3 bytes"},
        {"a name past its cap", false, lobby::tagged("NAME", std::string(300, 'n')), "\"NAME\" of 300 bytes"},
        {"chat past its cap", true, lobby::tagged("CHAT", std::string(600, 'c')), "\"CHAT\" of 600 bytes"},
        {"a list request before the version", false, lobby::tagged("QLOB"), "\"QLOB\" before \"CVER\""},
        {"chat before the version", false, lobby::tagged("CHAT", "hi"), "\"CHAT\" before \"CVER\""},
        {"a held list longer than its entries", true, withBody("QLOB", {0, 3, 1, 'A', 0, 0, 0, 0}),
         "list of held games does not add up"},
        {"a held list with a byte behind it", true, withBody("QLOB", {0, 1, 1, 'A', 0, 0, 0, 0, 9}),
         "does not add up"},
        {"a held list of 65535 with nothing behind", true, withBody("QLOB", {0xff, 0xff}), "does not add up"},
        {"a held name past the end", true, withBody("QLOB", {0, 1, 9, 'A', 0, 0, 0, 0}), "does not add up"},
        {"more held games than can be listed", true, manyHeld(41), "holds 41 games, more than can be listed"},
        {"a game update that is no zlib stream", true, lobby::tagged("GUPD", "plain text"), "no zlib stream"},
        {"an empty game update", true, lobby::tagged("GUPD"), "no zlib stream"},
        {"five players", true, brokenUpdate([](loopback::Bytes& b) { b[0] = 5; }),
         "no listed game (33 bytes): 5 players, at most 4"},
        {"five seats", true, brokenUpdate([](loopback::Bytes& b) { b[1] = 5; }), "5 seats, at most 4"},
        // Whole in every other way: the tables of a map 0 wide are empty.
        {"a map 0 wide", true, gameUpdate(hostedGame("Isles", 1, 0, 2)), "a map of 0 x 2 tiles, 1 to 50 a side"},
        {"a map 51 high", true, gameUpdate(hostedGame("Isles", 1, 1, 51)), "a map of 1 x 51 tiles"},
        {"tiles cut short", true, brokenUpdate([](loopback::Bytes& b) { b.resize(10); }),
         "(10 bytes): its tiles stop short"},
        {"no address", true, brokenUpdate([](loopback::Bytes& b) { b.resize(b.size() - 10); }),
         "its names stop short"},
        {"a name longer than what follows", true, brokenUpdate([](loopback::Bytes& b) { b[16] = 200; }),
         "its names stop short"},
        {"a byte behind the game", true, brokenUpdate([](loopback::Bytes& b) { b.push_back(0); }),
         "(34 bytes): 1 bytes after the game"},
        {"a game that inflates past any wire form", true,
         brokenUpdate([](loopback::Bytes& b) { b.resize(100000, 0); }),
         "no listed game (100000 bytes): longer than any listed game"},
    };
    size_t done = 0;
    for (const Refusal& r : table) {
        SCOPED_TRACE(r.what);
        LobbyPeer p(lobbyd.port);
        ASSERT_TRUE(p.ok());
        if (r.loggedIn) p.login("Tester");
        p.send(r.message);
        EXPECT_TRUE(p.closes());
        // Waiting for the count first makes sure that the last "refused: " line below is this
        // row's and not the one before. It also fails if one message is logged twice.
        EXPECT_TRUE(lobbyd.loggedTimes("refused: ", ++done));
        EXPECT_NE(lobbyd.lastLineWith("refused: ").find(r.logged), std::string::npos) << lobbyd.logText();
        // Asked after each refusal, so a row that harms other connections is named by the trace.
        bystander.send("MOTD");
        EXPECT_EQ(bystander.nextText(), "MOTD Hello there");
        EXPECT_TRUE(bystander.connected());
    }
}

TEST(LobbyMessages, AnotherVersionIsToldAndClosed) {
    RunningLobby lobbyd(tableOptions());
    ASSERT_GT(lobbyd.port, 0);
    LobbyPeer old(lobbyd.port);
    ASSERT_TRUE(old.ok());
    // The name goes first, so that the log line can give it.
    old.send("NAME", "Old");
    old.send("CVER", "1.0.99");
    // The explanation has to be readable before the connection closes, so it is read first.
    EXPECT_EQ(old.nextText(), "TEXT This lobby is for Quorvane 1.1.00; your version is 1.0.99.");
    EXPECT_TRUE(old.closes());
    EXPECT_TRUE(lobbyd.logged("refused: \"Old\" from 127.0.0.1 (slot 0): version \"1.0.99\", this lobby is for 1.1.00"));
}

// A client that says its piece and closes at once, before the lobby has even
// seen its handshake, is still heard to the end.
TEST(LobbyMessages, AClientThatSpeaksAndClosesAtOnceIsStillHeard) {
    RunningLobby lobbyd(tableOptions());
    ASSERT_GT(lobbyd.port, 0);
    // Frames the bytes by hand, as a raw socket has no engine to do it.
    auto message = [](const std::string& text) { return loopback::frame(0, loopback::text(text)); };
    using loopback::operator+;
    // How the close and the lobby's first read fall together varies from run to run, so it is
    // tried thirty times. A new name each round keeps an earlier round's line from passing for
    // this one.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "Quick" + std::to_string(round);
        {
            loopback::RawPeer raw(lobbyd.port);
            ASSERT_TRUE(raw.ok());
            // Handshake, name and version leave in one send, and the socket is gone at the end of
            // this block, before the log is looked at.
            ASSERT_TRUE(raw.send(joinFrame() + message("NAME" + name) + message("CVER1.0.99")));
        }
        // The closing quote belongs to the search: without it "Quick1" would also be found in
        // "Quick10".
        ASSERT_TRUE(lobbyd.logged("refused: \"" + name + "\" from 127.0.0.1")) << lobbyd.logText();
        EXPECT_NE(lobbyd.lastLineWith("refused: \"" + name + "\"").find("version \"1.0.99\""), std::string::npos);
    }
}

TEST(LobbyMessages, WhoConnectsAndLeavesIsLogged) {
    RunningLobby lobbyd(tableOptions());
    ASSERT_GT(lobbyd.port, 0);
    {
        LobbyPeer p(lobbyd.port);
        ASSERT_TRUE(p.ok());
        p.login("Kay");
        // Waits for the name while still connected, so that the line about leaving can carry it.
        EXPECT_TRUE(lobbyd.logged("name: from 127.0.0.1 (slot 0) is \"Kay\""));
    }
    EXPECT_TRUE(lobbyd.logged("left: \"Kay\" from 127.0.0.1 (slot 0)"));
    // No wait is needed: the connection was logged before the leaving that has just been seen.
    EXPECT_NE(lobbyd.logText().find("connected: from 127.0.0.1 (slot 0)"), std::string::npos);
}

TEST(LobbyMessages, AConnectionThatNeverSendsItsVersionIsClosed) {
    lobby::LobbyOptions o = tableOptions();
    // Short, so that the test need not sit through the usual limit, and the same number the log
    // line must give.
    o.loginTimeoutMs = 300;
    RunningLobby lobbyd(o);
    ASSERT_GT(lobbyd.port, 0);
    LobbyPeer p(lobbyd.port);
    ASSERT_TRUE(p.ok());
    // A name alone does not count as logging in: the time keeps running until "CVER" comes.
    p.send("NAME", "Mute");
    EXPECT_TRUE(p.closes());
    EXPECT_TRUE(lobbyd.logged("no \"CVER\" within 300 ms"));
}

}  // namespace
