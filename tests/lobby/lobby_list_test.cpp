// The list of games and players: what a host lists, what others see of it,
// keep markers for what they hold, and when a game goes.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lobby/lobby_protocol.h"
#include "lobby_harness.h"
#include "loopback.h"

namespace {

using lobby::WireGame;

// A host and a player logged in, the host's game listed.
struct HostAndPlayer {
    // The members are built in the order they are declared, so the lobby has its port before the
    // two peers connect to it.
    explicit HostAndPlayer(lobby::LobbyOptions o = {}) : lobbyd(o), host(lobbyd.port), player(lobbyd.port) {
        host.login("Hope");
        player.login("Pat");
        // The host's address as it says it is not what the others get.
        WireGame g = hostedGame("Isles");
        g.address = "10.9.9.9";
        host.send(gameUpdate(g));
        // Host and player use separate connections, so a list request sent without this wait could
        // be served before the update is.
        lobbyd.logged("game listed: \"Hope\"");
    }
    RunningLobby lobbyd;
    LobbyPeer host;
    LobbyPeer player;
};

TEST(LobbyList, AListedGameCarriesTheHostsNameAndTheAddressItCameFrom) {
    HostAndPlayer s;
    LobbyList list;
    ASSERT_TRUE(askList(s.player, list));
    ASSERT_EQ(list.entries.size(), 1u);
    const WireGame& g = list.entries[0].game;
    EXPECT_FALSE(list.entries[0].kept);
    // hostedGame leaves the name empty, so this one can only come from the host's login.
    EXPECT_EQ(g.name, "Hope");
    EXPECT_EQ(g.address, "127.0.0.1");
    EXPECT_EQ(g.mapname, "Isles");
    EXPECT_EQ(g.players, 1);
    EXPECT_EQ(g.maxplayers, 4);
    EXPECT_EQ(g.sets, hostedGame("Isles").sets);
    EXPECT_EQ(g.numbers, hostedGame("Isles").numbers);
    // The host is setting up its game, not in the lobby.
    EXPECT_EQ(list.players, std::vector<std::string>{"Pat"});
}

TEST(LobbyList, AGameHeldUnchangedIsKeptAndAChangedOneSentAgain) {
    HostAndPlayer s;
    LobbyList first;
    ASSERT_TRUE(askList(s.player, first));
    ASSERT_EQ(first.entries.size(), 1u);
    // Taken from the entry as answered, with the name and address the lobby filled in. A CRC of
    // what the host sent would differ, and the game would never be kept.
    const lobby::HeldGame held = heldFrom(first.entries[0].game);

    LobbyList again;
    ASSERT_TRUE(askList(s.player, again, {held}));
    ASSERT_EQ(again.entries.size(), 1u);
    EXPECT_TRUE(again.entries[0].kept);
    EXPECT_EQ(again.entries[0].name, "Hope");

    struct Case {
        const char* what;
        lobby::HeldGame held;
    };
    // Each case spoils one half of the pair and leaves the other right, so a match on name or CRC
    // alone would show. Flipping the lowest bit gives a different CRC whatever the value was.
    const std::vector<Case> notKept = {
        {"another CRC", {"Hope", held.crc ^ 1}},
        {"another name", {"Hope2", held.crc}},
    };
    for (const Case& c : notKept) {
        SCOPED_TRACE(c.what);
        LobbyList l;
        ASSERT_TRUE(askList(s.player, l, {c.held}));
        ASSERT_EQ(l.entries.size(), 1u);
        EXPECT_FALSE(l.entries[0].kept);
    }

    // A second player joins the host's game: the entry changes.
    s.host.send(gameUpdate(hostedGame("Isles", 2)));
    LobbyList changed;
    // The same old mark goes out on each try. Until the host's update is handled the answer is
    // still a keep marker, so the first full entry is the changed game.
    ASSERT_TRUE(loopback::eventually([&] {
        return askList(s.player, changed, {held}) && changed.entries.size() == 1 && !changed.entries[0].kept;
    }));
    EXPECT_EQ(changed.entries[0].game.players, 2);
}

TEST(LobbyList, GamesStayInTheOrderTheyWereFirstListed) {
    RunningLobby lobbyd;
    LobbyPeer a(lobbyd.port), b(lobbyd.port), viewer(lobbyd.port);
    a.login("A");
    b.login("B");
    viewer.login("V");
    a.send(gameUpdate(hostedGame("First")));
    // B must not send before A's game is in, or the order of the two would be left to chance.
    ASSERT_TRUE(lobbyd.logged("game listed: \"A\""));
    b.send(gameUpdate(hostedGame("Second")));
    ASSERT_TRUE(lobbyd.logged("game listed: \"B\""));
    a.send(gameUpdate(hostedGame("First, changed")));
    LobbyList l;
    // Were an update to move a game to the end, the first entry would stay "Second" and this would
    // run out of patience.
    ASSERT_TRUE(loopback::eventually([&] {
        return askList(viewer, l) && l.entries.size() == 2 && l.entries[0].game.mapname == "First, changed";
    }));
    EXPECT_EQ(l.entries[1].game.name, "B");
}

TEST(LobbyList, AGameGoesWhenItsHostLeaves) {
    HostAndPlayer s;
    LobbyList l;
    ASSERT_TRUE(askList(s.player, l));
    ASSERT_EQ(l.entries.size(), 1u);
    s.host.close();
    // The log line comes first, so that the request below cannot overtake the host's leaving.
    EXPECT_TRUE(s.lobbyd.logged("game dropped: Hope, its host left"));
    ASSERT_TRUE(askList(s.player, l));
    EXPECT_TRUE(l.entries.empty());
}

TEST(LobbyList, AGameGoesWhenItsHostStopsUpdating) {
    using Clock = std::chrono::steady_clock;
    const auto timeout = std::chrono::milliseconds(1500);
    lobby::LobbyOptions o;
    o.gameTimeoutMs = 1500;
    // Read before the fixture sends its first update, so the measured time is never shorter than
    // the game's real time without one.
    auto before_update = Clock::now();
    HostAndPlayer s(o);
    LobbyList l;
    // Updates 700 ms apart keep it listed. A busy machine may let more than
    // the time-out pass from one update to the answer after the next: such a
    // round proves nothing, and another is played.
    int kept = 0;
    // Thirty rounds bound the test on a slow machine: at least 21 seconds of sleep before it gives
    // up.
    for (int round = 0; kept < 3 && round < 30; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const auto sent = Clock::now();
        s.host.send(gameUpdate(hostedGame("Isles")));
        ASSERT_TRUE(askList(s.player, l));
        // The answer may have been made before this round's update was handled, so the time is
        // counted from the update before it. Some 700 ms passes and the game must be listed; 1600
        // ms would not count as a round.
        if (Clock::now() - before_update < timeout) {
            ASSERT_EQ(l.entries.size(), 1u) << "round " << round;
            ++kept;
        }
        // Moves on after a skipped round too, so one slow round does not spoil those that follow.
        before_update = sent;
    }
    EXPECT_EQ(kept, 3) << "no three rounds within the time-out";
    // Then no more updates: it goes.
    EXPECT_TRUE(s.lobbyd.logged("game dropped: Hope, no update from its host for 1500 ms"));
    EXPECT_TRUE(loopback::eventually([&] { return askList(s.player, l) && l.entries.empty(); }));
    // Only the game goes: the host that fell silent keeps its connection.
    EXPECT_TRUE(s.host.connected());
}

TEST(LobbyList, JoinAndBackInLobbyDecideWhoIsListedAsInTheLobby) {
    RunningLobby lobbyd;
    LobbyPeer a(lobbyd.port), b(lobbyd.port), c(lobbyd.port);
    a.login("Ada");
    b.login("Ben");
    c.login("Cy");
    LobbyList l;
    // Three logins on three connections may be handled after the first request, so it asks until
    // all are in.
    ASSERT_TRUE(loopback::eventually([&] { return askList(a, l) && l.players.size() == 3; }));
    EXPECT_EQ(l.players, (std::vector<std::string>{"Ada", "Ben", "Cy"}));
    b.send("JOIN");
    ASSERT_TRUE(loopback::eventually([&] { return askList(a, l) && l.players.size() == 2; }));
    EXPECT_EQ(l.players, (std::vector<std::string>{"Ada", "Cy"}));
    b.send("INLB");
    ASSERT_TRUE(loopback::eventually([&] { return askList(a, l) && l.players.size() == 3; }));
    // Ben comes back between the other two, not at the end.
    EXPECT_EQ(l.players, (std::vector<std::string>{"Ada", "Ben", "Cy"}));
}

TEST(LobbyList, ChatReachesEveryoneInTheLobbyButNotHostsOrThoseWhoJoined) {
    RunningLobby lobbyd;
    LobbyPeer talker(lobbyd.port), listener(lobbyd.port), host(lobbyd.port), joined(lobbyd.port);
    talker.login("Tal");
    listener.login("Lis");
    host.login("Hos");
    joined.login("Joy");
    host.send(gameUpdate(hostedGame("Isles")));
    joined.send("JOIN");
    ASSERT_TRUE(lobbyd.logged("game listed"));
    LobbyList l;
    // JOIN travels on a connection of its own, so without this wait the chat could be handled
    // first and reach Joy.
    ASSERT_TRUE(loopback::eventually([&] { return askList(talker, l) && l.players.size() == 2; }));
    talker.send("CHAT", "Tal: hi all");
    EXPECT_EQ(talker.nextText(), "TEXT Tal: hi all");
    EXPECT_EQ(listener.nextText(), "TEXT Tal: hi all");
    // Both listeners have had the line by now, so a short wait is enough to show that nothing
    // comes here.
    EXPECT_EQ(host.nextText(200), "");
    EXPECT_EQ(joined.nextText(200), "");
}

TEST(LobbyList, AListTooLargeForOneMessageComesOverSeveralAnswers) {
    // Thirty large maps whose tiles do not compress: some 150 kB, where one
    // message carries 64 kB.
    constexpr int kHosts = 30;
    lobby::LobbyOptions o;
    // The harness would put 16 in place of the default, too few for thirty hosts and the viewer.
    o.maxClients = kHosts + 4;
    RunningLobby lobbyd(o);
    std::vector<std::unique_ptr<LobbyPeer>> hosts;
    unsigned seed = 3;
    for (int i = 0; i < kHosts; ++i) {
        hosts.push_back(std::make_unique<LobbyPeer>(lobbyd.port));
        hosts.back()->login("Host " + std::to_string(i));
        WireGame g = hostedGame("Map " + std::to_string(i), 1, 50, 50);
        // A generator with a fixed seed gives the same maps on each run. Unsigned arithmetic
        // wraps, and the shift keeps the top byte of 32 bits. Two tables of 2500 bytes for each of
        // 30 games make the 150,000 bytes.
        for (int8_t& t : g.sets) t = static_cast<int8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        for (int8_t& t : g.numbers) t = static_cast<int8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        hosts.back()->send(gameUpdate(g));
    }
    ASSERT_TRUE(lobbyd.loggedTimes("game listed", kHosts));
    LobbyPeer viewer(lobbyd.port);
    viewer.login("View");
    // The game keeps what is marked kept and takes what comes in full.
    std::vector<WireGame> held;
    int answers = 0;
    // Each answer has to mark what is held and may add games in full, so held grows towards
    // thirty. The limit of ten ends the loop if no new ones come.
    while (held.size() < kHosts && answers < 10) {
        std::vector<lobby::HeldGame> marks;
        for (const WireGame& g : held) marks.push_back(heldFrom(g));
        LobbyList l;
        ASSERT_TRUE(askList(viewer, l, marks)) << "answer " << answers;
        ++answers;
        std::vector<WireGame> next;
        for (const LobbyList::Entry& e : l.entries) {
            if (!e.kept) {
                next.push_back(e.game);
                continue;
            }
            // A keep marker carries just a name, so the game itself is taken over from the last
            // round.
            for (const WireGame& g : held)
                if (g.name == e.name) next.push_back(g);
        }
        // Without this check an answer could swap some games for others and the loop would still
        // seem to get on.
        ASSERT_GE(next.size(), held.size()) << "a held game was left out";
        held = next;
    }
    EXPECT_EQ(held.size(), static_cast<size_t>(kHosts));
    // A single answer would mean that the list had fitted into one message and the test had shown
    // nothing.
    EXPECT_GT(answers, 1);
}

TEST(LobbyList, ARenamedHostsGameTakesItsNewName) {
    RunningLobby lobbyd;
    LobbyPeer host(lobbyd.port), viewer(lobbyd.port);
    host.login("Old");
    viewer.login("View");
    host.send(gameUpdate(hostedGame("Isles")));
    // No update follows the new name, so the listed game has to take it from this message alone.
    // Both go over one connection, so the game arrives first.
    host.send("NAME", "New");
    LobbyList l;
    ASSERT_TRUE(loopback::eventually([&] { return askList(viewer, l) && l.entries.size() == 1 && l.entries[0].game.name == "New"; }));
}

}  // namespace
