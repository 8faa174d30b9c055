// A network game that loses a machine: the host drops a lost client's player,
// and the change of host — the election, the new host taking its players back
// by number and address, the client trying to reach the new host. Real
// engines on the game's own ports, so the program runs in a network namespace
// of its own (see CMakeLists.txt).
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/reconnect.h"
#include "core/player.h"
#include "core/units.h"
#include "engine_util.h"
#include "game_fixture.h"
#include "net/netcodec.h"
#include "net/netplay.h"
#include "net/networking.h"
#include "platform/input.h"

namespace game_test {
namespace {

const char* const kHere = "127.0.0.1";

// A machine of the test: its own game and chat engine.
struct Peer {
    netengine game, chat;
    int gslot = -1, cslot = -1;
    Peer() {
        for (netengine* e : {&game, &chat}) {
            e->setMaxConnections(2);
            e->initialize();
        }
    }
};

std::vector<int> bytes_of(const CvBytes& m) {
    std::vector<int> v;
    for (uint32_t i = 0; i < m.size(); ++i) v.push_back(m.getByte(int32_t(i)));
    return v;
}

// A wait gives up only after this long without what it waits for: a busy
// machine may hold the engines' threads up a long while.
constexpr auto kNoProgress = std::chrono::milliseconds(loopback::kPatienceMs);

// Every message that reaches slot within the time, identifiers first.
std::vector<std::vector<int>> drain(netengine& e, int slot, int ms = 300) {
    std::vector<std::vector<int>> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        CvBytes m;
        if (e.isConnected(slot) && e.getMessage(slot, m) && m.size() > 0) out.push_back(bytes_of(m));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

// The next n messages that reach slot, fewer when none came for the
// no-progress time.
std::vector<std::vector<int>> take(netengine& e, int slot, size_t n) {
    std::vector<std::vector<int>> out;
    auto last = std::chrono::steady_clock::now();
    while (out.size() < n && std::chrono::steady_clock::now() - last < kNoProgress) {
        CvBytes m;
        if (e.isConnected(slot) && e.getMessage(slot, m) && m.size() > 0) {
            out.push_back(bytes_of(m));
            last = std::chrono::steady_clock::now();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

// Runs step until done() holds, false when it did not in the no-progress time.
template <class F, class G>
bool step_until(F step, G done) {
    const auto end = std::chrono::steady_clock::now() + kNoProgress;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Reconnect : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        static bool fonts = false;
        if (!fonts) fonts = med.Load(recording_kit::kFont, 13, 14);
        ASSERT_TRUE(init_networking());
        ASSERT_TRUE(net.init(false));
        four_players();
    }
    // Four humans at one address, each machine's own seat still to be named.
    static void four_players() {
        global.netgame = true;
        reset_reconnect();
        input::set_mouse(799, 599, 0);
        const char* names[] = {"Ann", "Bob", "Cid", "Dee"};
        for (int p = 0; p < 4; ++p) {
            player[p].name = names[p];
            player[p].playing = player[p].everplaying = true;
            player[p].controller = 2;
            player[p].team = p + 1;
            net.address[p] = kHere;
        }
    }
    void TearDown() override {
        reset_reconnect();
        net = _netstuff();
        for (_player& p : player) p.controller = 0;
        Game::TearDown();
    }

    // The next row of a table starts as a new test does.
    void fresh() {
        TearDown();
        SetUp();
    }
    // One tick of the change-of-host screen, its drawing kept.
    int screen() {
        reset_mouse_counter();
        check_mouse_stuff();
        drawqueue.clear();
        return reconnect();
    }
    int click_button() {
        input::set_mouse(300, 470, 1);
        screen();
        input::set_mouse(300, 470, 0);
        const int r = screen();
        input::set_mouse(799, 599, 0);
        return r;
    }
    static bool shown(const std::string& s) {
        for (const drawthing& d : drawqueue)
            if (d.str == s) return true;
        return false;
    }
    void screen_for(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            EXPECT_EQ(screen(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Ticks the screen until done(), the no-progress time at most; the last result.
    template <class F>
    int screen_until(F done) {
        const auto end = std::chrono::steady_clock::now() + kNoProgress;
        int r = 0;
        while (std::chrono::steady_clock::now() < end) {
            r = screen();
            if (r != 0 || done()) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "timed out";
        return r;
    }

    // This machine plays `own` and the old host was player 0.
    static void machine_of(int own) {
        player[own].controller = 0;
        net.client_pnum = own;
        net.hostnum = 0;
        net.server = false;
    }

    // A scripted new host: game and chat engines listening on the game's ports.
    static void listen_as_host(netengine& game, netengine& chat) {
        for (netengine* e : {&game, &chat}) {
            e->setMaxConnections(6);
            ASSERT_TRUE(e->initialize());
        }
        ASSERT_TRUE(game.enableTCPListen(NET_GAME_PORT));
        ASSERT_TRUE(chat.enableTCPListen(NET_CHAT_PORT));
    }
    // A returning machine connects game and chat to the new host, which the
    // screen ticks meanwhile, and says which player it is (-1: says nothing).
    void come_back(Peer& m, int number) {
        ASSERT_TRUE(m.game.connectToHost(kHere, NET_GAME_PORT));
        ASSERT_TRUE(m.chat.connectToHost(kHere, NET_CHAT_PORT));
        int si = 0;
        screen_until([&] {
            if (m.gslot < 0) m.gslot = std::max(-1, m.game.checkConnection(si));
            if (m.cslot < 0) m.cslot = std::max(-1, m.chat.checkConnection(si));
            return m.gslot >= 0 && m.cslot >= 0;
        });
        if (number < 0) return;
        CvBytes say;
        pack_fields(say, NET_PLAYER_UPDATE, NET_FROM_CLIENT, {number});
        m.game.sendTCP(m.gslot, say);
    }
};

// ---- The host loses a client ---------------------------------------------

class HostLosesClient : public Reconnect {
protected:
    std::unique_ptr<Peer> bob, cid;  // players 1 and 2

    void SetUp() override {
        Reconnect::SetUp();
        player[3].playing = false;
        player[0].controller = 0;
        net.server = true;
        ASSERT_TRUE(net.engine->enableTCPListen(NET_GAME_PORT));
        bob = std::make_unique<Peer>();
        cid = std::make_unique<Peer>();
        for (auto [peer, s] : {std::pair{bob.get(), 0}, std::pair{cid.get(), 1}}) {
            const Link l = connectEngines(*net.engine, peer->game, NET_GAME_PORT);
            ASSERT_GE(l.serverSlot, 0);
            peer->gslot = l.clientSlot;
            net.clientthread[s] = l.serverSlot;
        }
        building(2, 2, FACTORY, 1);
        unit(1, TANK, 5, 5);
        unit(2, INFANTRY, 8, 8);
        unit(0, INFANTRY, 1, 1);
        game->game_just_started = true;
        tick();
        settle();
    }
};

TEST_F(HostLosesClient, ItsPlayerLeavesEverybodyIsToldAndHisTurnPasses) {
    struct row {
        const char* what;
        int pturn;
        std::vector<std::vector<int>> told;  // what player 2's machine hears first
    };
    // He leaves before the next turn starts, on every machine.
    const row rows[] = {{"on his turn", 1, {{NET_PLAYERGONE, 1}, {NET_NEWTURN, 2}}},
                        {"on another's turn", 0, {{NET_PLAYERGONE, 1}}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (&r != rows) fresh();
        game->pturn = r.pturn;
        game->state = NOTHING_HAPPENING;
        drain(cid->game, cid->gslot, 100);  // what the game's start sent
        bob.reset();  // the machine goes away
        step_until([&] { tick(); }, [] { return !player[1].playing; });
        EXPECT_FALSE(player[1].playing);
        EXPECT_EQ(net.clientthread[0], -1);
        EXPECT_NE(player[1].unit[0].exists, 1) << "his units are gone";
        EXPECT_EQ(worldmap.tile[2][2].owner, -1) << "his buildings are neutral";
        EXPECT_EQ(game->pturn, r.pturn == 1 ? 2 : r.pturn);
        EXPECT_EQ(take(cid->game, cid->gslot, r.told.size()), r.told);
    }
}

// A client found gone just as a turn starts: the turn start's synchronisation
// goes out whole, and the player leaves after it, on every machine alike.
TEST_F(HostLosesClient, ATurnStartUnderWayIsSentWholeBeforeThePlayerLeaves) {
    game->pturn = 0;
    game->state = NOTHING_HAPPENING;
    drain(cid->game, cid->gslot, 100);
    const int slot = net.clientthread[0];
    bob.reset();
    ASSERT_TRUE(step_until([] {}, [&] { return !net.engine->isConnected(slot); })) << "the host never saw the client go";
    game->new_turn = true;
    for (int i = 0; i < 50 && player[1].playing; ++i) tick();
    EXPECT_FALSE(player[1].playing);
    std::vector<int> ids;
    for (const auto& m : take(cid->game, cid->gslot, 3)) ids.push_back(m[0]);
    EXPECT_EQ(ids, (std::vector<int>{NET_UPDATINGTILES, NET_FINISHEDSYNC, NET_PLAYERGONE}));
}

TEST_F(HostLosesClient, AMoveUnderWayEndsBeforeThePlayerLeaves) {
    game->pturn = 0;
    _unit& tank = player[1].unit[0];
    game->unitselected = &tank;
    tank.set_moves({2, 2});
    game->state = UNIT_MOVING;
    const int slot = net.clientthread[0];
    bob.reset();
    // Gone before the move ends.
    ASSERT_TRUE(step_until([] {}, [&] { return !net.engine->isConnected(slot); }));
    for (int i = 0; i < 500 && player[1].playing; ++i) {
        tick();
        if (game->state == UNIT_MOVING) {
            EXPECT_TRUE(player[1].playing) << "tick " << i;
        }
    }
    EXPECT_FALSE(player[1].playing);
    EXPECT_EQ(tank.tiley, 7) << "the move ended first";
}

// ---- The election --------------------------------------------------------

// Each seat as every machine knows it: whether it plays, whether a human or
// a computer plays it, and whether it has a machine (an address) of its own:
// a computer seat of the old host has none.
struct seat {
    bool playing, human, machine;
};
constexpr seat H{true, true, true}, C{true, false, true}, HOSTS_C{true, false, false}, OUT{false, true, true};

TEST_F(Reconnect, EveryMachineElectsTheSameNextPlayerWithAMachine) {
    struct row {
        const char* what;
        seat seats[4];
        int from, expected;
    };
    const row rows[] = {
        {"the next player", {H, H, H, H}, 0, 1},
        {"the old host's computer seat is passed over", {H, HOSTS_C, H, H}, 0, 2},
        {"a player out of the game is passed over", {H, OUT, H, OUT}, 0, 2},
        {"a client's computer seat has its machine", {H, C, H, H}, 0, 1},
        {"a second loss goes on from the new host", {HOSTS_C, H, H, H}, 1, 2},
        {"nobody after the old host", {H, HOSTS_C, OUT, HOSTS_C}, 0, 4},
        {"the last seat lost", {H, H, H, H}, 3, 4},
    };
    for (const row& r : rows) {
        for (int m = 0; m < 4; ++m) {
            if (m == r.from || !r.seats[m].playing || !r.seats[m].machine) continue;  // the machines left
            net.client_pnum = m;
            for (int j = 0; j < 4; ++j) {
                const seat& s = r.seats[j];
                player[j].playing = s.playing;
                player[j].controller = j == m ? (s.human ? 0 : 1) : (s.human ? 2 : 3);
                net.address[j] = s.machine ? kHere : "";
            }
            EXPECT_EQ(elect_host(r.from), r.expected) << r.what << ", on the machine of player " << m;
        }
    }
}

// ---- The new host --------------------------------------------------------

TEST_F(Reconnect, PlayersFromOneAddressTakeTheirOwnSeatsByNumber) {
    machine_of(1);
    EXPECT_EQ(screen(), 0);
    EXPECT_TRUE(net.server);
    EXPECT_TRUE(shown("You are the new host."));
    EXPECT_EQ(player[0].controller, 1) << "the old host's player goes to this machine's computer";
    Peer dee, cid;  // the later player comes back first
    come_back(dee, 3);
    come_back(cid, 2);
    screen_until([] { return clientconnected(1) && clientconnected(2); });
    EXPECT_EQ(net.engine->getRemoteAddr(net.clientthread[2]), kHere);
    // Each seat's connection is its own machine's: a line on it reaches that machine.
    for (auto [who, s] : {std::pair{&cid, 1}, std::pair{&dee, 2}}) {
        CvBytes hi;
        hi.appendByte(uint8_t(100 + s));
        net.engine->sendTCP(net.clientthread[s], hi);
        EXPECT_EQ(take(who->game, who->gslot, 1), (std::vector<std::vector<int>>{{100 + s}}));
    }
    screen();
    EXPECT_TRUE(shown("All Players Connected / Transferred to AI"));
    screen();
    EXPECT_TRUE(shown("Continue Game")) << "from the next tick on";
    EXPECT_EQ(click_button(), 1);
    // The old host's player is this machine's computer's now, for every machine.
    const std::vector<std::vector<int>> told = {
        {NET_NEWCONTROLLER, 0, 3}, {NET_NEWCONTROLLER, 2, 2}, {NET_NEWCONTROLLER, 3, 2}, {NET_RESUMEGAME}};
    EXPECT_EQ(take(cid.game, cid.gslot, told.size()), told);
    EXPECT_EQ(take(dee.game, dee.gslot, told.size()), told);
    EXPECT_TRUE(cid.chat.isConnected(cid.cslot)) << "chat paired with its game connection stays";
}

TEST_F(Reconnect, AConnectionThatIsNobodyWaitedForIsClosed) {
    struct row {
        const char* what;
        int number;  // what the machine says it is; -1 nothing
        std::function<void()> prep;
        bool seated;
    };
    const row rows[] = {
        {"the same address as another player number", 3, [] { player[3].playing = false; }, false},
        {"a number that is no seat", 9, [] {}, false},
        {"the new host's own number", 1, [] {}, false},
        {"a player from another address", 2, [] { net.address[2] = "10.9.9.9"; }, false},
        {"a peer that does not say: placed by its address", -1, [] { player[3].playing = false; }, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (&r != rows) fresh();
        machine_of(1);
        r.prep();
        screen();
        Peer m;
        come_back(m, r.number);
        screen_until([&] { return clientconnected(1) || !m.game.isConnected(m.gslot); });
        EXPECT_EQ(clientconnected(1), r.seated);
        EXPECT_EQ(m.game.isConnected(m.gslot), r.seated);
        if (!r.seated) {
            screen_until([&] { return !m.chat.isConnected(m.cslot); });
            EXPECT_FALSE(m.chat.isConnected(m.cslot)) << "its chat goes with it";
        }
    }
}

TEST_F(Reconnect, AChatConnectionWithoutItsGameConnectionIsClosed) {
    machine_of(1);
    screen();
    Peer m;
    ASSERT_TRUE(m.chat.connectToHost(kHere, NET_CHAT_PORT));
    int si = 0;
    screen_until([&] { return (m.cslot = std::max(-1, m.chat.checkConnection(si))) >= 0; });
    screen_until([&] { return !m.chat.isConnected(m.cslot); });
    EXPECT_FALSE(m.chat.isConnected(m.cslot));
}

TEST_F(Reconnect, StopWaitingGivesTheMissingToTheComputer) {
    machine_of(1);
    player[3].controller = 3;  // the old host's computer seat
    net.address[3].clear();
    screen();
    Peer cid;
    come_back(cid, 2);
    screen_until([] { return clientconnected(1); });
    screen();
    screen();
    EXPECT_TRUE(shown("Continue Game"));
    EXPECT_EQ(player[3].controller, 1);
    EXPECT_EQ(click_button(), 1);
    EXPECT_EQ(take(cid.game, cid.gslot, 4),
              (std::vector<std::vector<int>>{
                  {NET_NEWCONTROLLER, 0, 3}, {NET_NEWCONTROLLER, 2, 2}, {NET_NEWCONTROLLER, 3, 3}, {NET_RESUMEGAME}}));
}

TEST_F(Reconnect, ANewHostThatCannotListenSaysSo) {
    netengine squatter;
    ASSERT_TRUE(squatter.initialize());
    ASSERT_TRUE(squatter.enableTCPListen(NET_GAME_PORT));
    machine_of(1);
    screen();
    EXPECT_TRUE(shown("Error: Couldn't listen for the other players.  Nobody can reconnect."));
    EXPECT_TRUE(shown("Stop Waiting"));
    EXPECT_EQ(click_button(), 1);
    EXPECT_EQ(player[2].controller, 1);
    EXPECT_EQ(player[3].controller, 1);
}

TEST_F(Reconnect, ANewHostAloneCannotGoOn) {
    machine_of(1);
    player[2].playing = player[3].playing = false;
    player[0].playing = false;
    screen();
    EXPECT_TRUE(shown("No other players left.  Can't continue the game."));
    EXPECT_TRUE(shown("Return to Netplay Menu"));
    EXPECT_EQ(click_button(), -1);
}

// ---- A client of the new host --------------------------------------------

TEST_F(Reconnect, AClientKeepsTryingUntilTheNewHostListens) {
    machine_of(2);  // player 1 becomes the host
    EXPECT_EQ(screen(), 0);
    EXPECT_FALSE(net.server);
    EXPECT_TRUE(shown("Attempting to connect to the new host..."));
    screen_for(1000);  // refused a few times meanwhile
    netengine host, hostchat;
    ASSERT_NO_FATAL_FAILURE(listen_as_host(host, hostchat));
    int slot = -1;
    screen_until([&] {
        hostchat.acceptClient(0);
        for (int j = 0; j < 6; ++j)
            if (host.acceptClient(j)) slot = j;
        return slot >= 0 && net.thread >= 0 && net.chatthread >= 0;
    });
    ASSERT_GE(slot, 0) << net.thread << " " << net.chatthread;
    CvBytes said;
    ASSERT_TRUE(waitMessage(host, slot, said));
    EXPECT_EQ(bytes_of(said), (std::vector<int>{NET_PLAYER_UPDATE, 2})) << "it says which player it is";
    screen();
    EXPECT_TRUE(shown("Connected to new host!"));
    for (std::vector<int> m : {std::vector<int>{NET_NEWCONTROLLER, 2, 1}, {NET_NEWCONTROLLER, 3, 3}, {NET_RESUMEGAME}}) {
        CvBytes b;
        for (int x : m) b.appendByte(uint8_t(x));
        host.sendTCP(slot, b);
    }
    EXPECT_EQ(screen_until([] { return false; }), 1);
    EXPECT_EQ(player[2].controller, 0) << "its own player is its own";
    EXPECT_EQ(player[3].controller, 3);
}

TEST_F(Reconnect, AClientGivesUpWhenTheNewHostNeverAnswers) {
    machine_of(2);
    const auto start = std::chrono::steady_clock::now();
    screen_until([&] { return shown("Error connecting to the new host.  Can't continue the game."); });
    const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_GE(took, NET_RECONNECT_TRY_MS - 100) << "it kept trying";
    EXPECT_EQ(screen(), 0);
    EXPECT_EQ(click_button(), -1);
}

TEST_F(Reconnect, AClientWithoutANewHostCanOnlyLeave) {
    machine_of(2);
    player[1].controller = player[3].controller = 3;  // the old host's computer seats
    net.address[1] = net.address[3] = "";
    player[2].playing = false;  // this machine's player is out of the game
    screen();
    EXPECT_TRUE(shown("Error: There is no new host.  Can't continue the game."));
    EXPECT_TRUE(shown("Exit to Netplay Menu"));
    EXPECT_EQ(click_button(), -1);
}

// ---- Two machines: the new host and its client, each a process -----------

// The engines are made after the fork, so each process has its own threads.
class TwoMachines : public Reconnect {
protected:
    void SetUp() override {
        Game::SetUp();
        ASSERT_TRUE(init_networking());
        four_players();
        player[3].controller = 3;  // the old host's computer seat
        net.address[3].clear();
    }
    // In the child: the machine of player `own` follows the change of host
    // until it resumes or gives up; the screen's last result, 0 when neither.
    int client_machine(int own, const std::function<void()>& seats = [] {}) {
        int r = 0;
        if (!net.init(false)) return r;
        machine_of(own);
        seats();
        step_until([&] { r = screen(); }, [&] { return r != 0; });
        return r;
    }
    // In the parent, the new host: Continue Game, then whether the child's
    // machine played on as it should.
    bool continue_and_child_ok(pid_t child) {
        screen();
        screen();
        EXPECT_EQ(click_button(), 1);
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// Player 1 is a computer seat that its own machine runs: that machine hosts.
TEST_F(TwoMachines, TheNextPlayerHostsAndTheOtherPlaysOnWithIt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Player 2's machine: a client of player 1.
        const int r = client_machine(2, [] { player[1].controller = 3; });
        const bool ok = r == 1 && net.hostnum == 1 && !net.server && net.thread >= 0 && player[2].controller == 0 &&
                        player[3].controller == 3;
        _exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(net.init(false));
    machine_of(1);
    player[1].controller = 1;
    screen_until([] { return clientconnected(1); });
    EXPECT_TRUE(continue_and_child_ok(child)) << "the client played on with the new host";
    EXPECT_TRUE(net.server);
    EXPECT_EQ(player[0].controller, 1);
    EXPECT_EQ(player[2].controller, 2);
    EXPECT_EQ(player[3].controller, 1);
}

// ---- The running game's use ----------------------------------------------

TEST_F(Reconnect, TheGameOfALostHostShowsTheChangeOfHostAndLeavesForTheNetworkScreens) {
    machine_of(2);
    player[1].playing = player[3].playing = false;  // no new host: only leaving is possible
    netengine host;
    host.setMaxConnections(6);
    ASSERT_TRUE(host.initialize());
    ASSERT_TRUE(host.enableTCPListen(NET_GAME_PORT));
    const Link l = connectEngines(host, *net.engine, NET_GAME_PORT);
    net.thread = l.clientSlot;
    game->game_just_started = true;
    tick();
    game->state = NOTHING_HAPPENING;
    game->new_turn = false;
    host.disconnectHost(l.serverSlot);
    step_until([&] { tick(); }, [&] { return queued_text("Error: There is no new host.  Can't continue the game."); });
    EXPECT_TRUE(queued_text("Lost connection to host"));
    input::set_mouse(300, 470, 1);
    tick();
    input::set_mouse(300, 470, 0);
    EXPECT_EQ(tick(), SCREEN_NETWORK);
    EXPECT_TRUE(game->game_just_started);
}

TEST_F(Reconnect, AClientEndsTheMoveItPlaysThenPlaysOnWithTheNewHost) {
    machine_of(2);
    player[3].playing = false;
    auto old_host = std::make_unique<netengine>();
    old_host->setMaxConnections(6);
    ASSERT_TRUE(old_host->initialize());
    ASSERT_TRUE(old_host->enableTCPListen(NET_GAME_PORT));
    net.thread = connectEngines(*old_host, *net.engine, NET_GAME_PORT).clientSlot;
    unit(0, INFANTRY, 1, 1);
    unit(1, INFANTRY, 2, 1);
    _unit& tank = unit(2, TANK, 5, 5);
    game->game_just_started = true;
    tick();
    game->state = NOTHING_HAPPENING;
    game->new_turn = false;
    CvBytes move;
    pack_moveunit(move, NET_MOVEUNIT, 5, 5, {2, 2});
    ASSERT_TRUE(client_apply(move));
    old_host.reset();  // killed in the middle of the move
    step_until([&] { tick(); }, [&] { return queued_text("Lost connection to host"); });
    ASSERT_TRUE(queued_text("Lost connection to host"));
    EXPECT_EQ(tank.tiley, 7) << "the move ended first";
    EXPECT_FALSE(tank.is_moving());

    netengine host, hostchat;
    ASSERT_NO_FATAL_FAILURE(listen_as_host(host, hostchat));
    int slot = -1;
    step_until(
        [&] {
            tick();
            for (int j = 0; j < 6; ++j) {
                hostchat.acceptClient(j);
                if (host.acceptClient(j)) slot = j;
            }
        },
        [&] { return slot >= 0 && net.thread >= 0 && net.chatthread >= 0; });
    ASSERT_GE(slot, 0);
    CvBytes resume;
    resume.appendByte(NET_RESUMEGAME);
    host.sendTCP(slot, resume);
    step_until([&] { EXPECT_EQ(tick(), SCREEN_GAME); }, [&] { return !queued_text("Lost connection to host"); });
    EXPECT_FALSE(queued_text("Lost connection to host")) << "the game plays on";
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(net.hostnum, 1);
    EXPECT_TRUE(host.isConnected(slot));
}

// A client's own computer seat comes back with its machine: after the change
// every machine still counts it as a machine, so the next election, on the
// new host and on another client alike, goes to it.
TEST_F(TwoMachines, AClientsComputerSeatBackWithItsMachineIsElectedNextEverywhere) {
    player[2].controller = 3;  // run by its own machine
    player[3].controller = 2;
    net.address[2] = net.address[3] = kHere;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Player 3's machine: a client of player 1.
        const int r = client_machine(3);
        _exit(r == 1 && net.hostnum == 1 && elect_host(net.hostnum) == 2 ? 0 : 1);
    }
    ASSERT_TRUE(net.init(false));
    machine_of(1);
    screen();
    Peer seat2;
    come_back(seat2, 2);
    screen_until([] { return clientconnected(1) && clientconnected(2); });
    EXPECT_TRUE(continue_and_child_ok(child)) << "player 3's machine elects player 2 next";
    EXPECT_EQ(elect_host(net.hostnum), 2) << "and so does the new host";
    const auto told = drain(seat2.game, seat2.gslot);
    for (const auto& m : told)
        EXPECT_FALSE(m.size() == 3 && m[0] == NET_NEWCONTROLLER && m[1] == 2) << "nothing changed for seat 2";
}

}  // namespace
}  // namespace game_test
