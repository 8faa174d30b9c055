// Where others find a host: a host on the lobby's own machine is listed under
// the address each asker reached the lobby at, and the lobby connects back to
// every new host's game port, telling it "EPRT" when nobody can reach it.
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lobby/lobby_protocol.h"
#include "lobby_harness.h"
#include "loopback.h"

namespace {

TEST(LobbyPorts, AHostOnTheLobbysMachineIsListedWhereEachAskerReachedTheLobby) {
    RunningLobby lobbyd;
    LobbyPeer host(lobbyd.port);  // over loopback: on the lobby's machine
    host.login("Hope");
    host.send(gameUpdate(hostedGame("Isles")));
    ASSERT_TRUE(lobbyd.logged("game listed: \"Hope\""));
    // Each asker connects to another of the lobby's addresses.
    for (const char* reached : {"127.0.0.2", "127.0.0.1", "127.0.0.3"}) {
        SCOPED_TRACE(reached);
        LobbyPeer player(lobbyd.port, reached);
        ASSERT_TRUE(player.ok());
        player.login(std::string("Pat") + reached);
        LobbyList list;
        ASSERT_TRUE(askList(player, list));
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_EQ(list.entries[0].game.address, reached);
        // What it holds under that address is kept for it.
        LobbyList again;
        ASSERT_TRUE(askList(player, again, {heldFrom(list.entries[0].game)}));
        ASSERT_EQ(again.entries.size(), 1u);
        EXPECT_TRUE(again.entries[0].kept);
    }
}

// A lobby that connects back to the given game port, and a host that has
// just listed its game there.
struct ListedHost {
    explicit ListedHost(int gamePort, int limitMs = 3000) : lobbyd(probing(gamePort, limitMs)), host(lobbyd.port) {
        host.login("Hope");
        host.send(gameUpdate(hostedGame("Isles")));
    }
    static lobby::LobbyOptions probing(int port, int limitMs) {
        lobby::LobbyOptions o;
        o.probePort = port;
        o.probeTimeoutMs = limitMs;
        return o;
    }
    RunningLobby lobbyd;
    LobbyPeer host;
};

TEST(LobbyPorts, AHostWhoseGamePortAnswersIsNotWarned) {
    loopback::RawServer game;
    ListedHost s(game.port);
    EXPECT_TRUE(s.lobbyd.logged("port check: \"Hope\" from 127.0.0.1 (slot 0): game port " +
                                std::to_string(game.port) + " reached"))
        << s.lobbyd.logText();
    EXPECT_TRUE(game.accept().ok()) << "the lobby connected back";
    s.host.send("MOTD");
    EXPECT_EQ(s.host.nextText(), "MOTD Welcome to the Quorvane lobby.") << "and told nothing else";
}

TEST(LobbyPorts, AHostWhoseGamePortIsClosedIsToldOnceWhenItsGameIsFirstListed) {
    loopback::DeadPort game;
    ListedHost s(game.port);
    EXPECT_EQ(s.host.nextText(), "EPRT");
    EXPECT_NE(s.lobbyd.lastLineWith("port check: ").find("game port " + std::to_string(game.port) +
                                                          " cannot be reached"),
              std::string::npos)
        << s.lobbyd.logText();
    // Its later updates are not tried again.
    s.host.send(gameUpdate(hostedGame("Isles", 2)));
    s.host.send("MOTD");
    EXPECT_EQ(s.host.nextText(), "MOTD Welcome to the Quorvane lobby.");
}

// A listening socket whose queue is full: a connect to it gets no answer.
struct SilentPort {
    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 0);
        for (int i = 0; i < 3; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(c);
        }
    }
    ~SilentPort() {
        for (int c : fillers) ::close(c);
        ::close(fd);
    }
    int fd = -1;
    int port = 0;
    std::vector<int> fillers;
};

TEST(LobbyPorts, AGamePortThatNeverAnswersIsGivenUpWhileOthersAreServed) {
    SilentPort game;
    ListedHost s(game.port, 3000);
    LobbyPeer other(s.lobbyd.port);
    other.login("Olly");
    ASSERT_TRUE(s.lobbyd.logged("game listed: \"Hope\""));
    // While the lobby waits for the host's port, everyone is answered well
    // before the wait is over.
    for (int i = 0; i < 3; ++i) {
        other.send("MOTD");
        EXPECT_EQ(other.nextText(1500), "MOTD Welcome to the Quorvane lobby.");
        s.host.send("MOTD");
        EXPECT_EQ(s.host.nextText(1500), "MOTD Welcome to the Quorvane lobby.");
    }
    EXPECT_EQ(s.host.nextText(), "EPRT");
    EXPECT_NE(s.lobbyd.lastLineWith("port check: ").find("no answer within 3000 ms"), std::string::npos)
        << s.lobbyd.logText();
}

}  // namespace
