// A network game of computer seats, on the host and on a client, each machine
// a process of its own (the network state and the world are the process's
// globals) on loopback. Each seat plays its turns through the real turn
// machine; afterwards both worlds must be the same. A human seat handed to
// the computer in the middle of its turn too.
#include "game_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/netchat.h"
#include "core/map.h"
#include "listen_util.h"
#include "machines.h"
#include "net/netplay.h"
#include "net/networking.h"

namespace game_test {
namespace {

// A bound on no progress: each new turn gives the game this long again, so a
// slow machine is never failed for being slow; a turn takes a few seconds,
// under the sanitizers a few more.
constexpr auto STALL_LIMIT = std::chrono::seconds(120);

// A shipped map and the turns each seat plays: enough on Ford for battles and
// unloading on both sides, on Triad for the host's teleports.
struct netgame_case {
    const char* map;
    int rounds;
};
void PrintTo(const netgame_case& c, std::ostream* os) { *os << c.map << ", " << c.rounds << " rounds"; }

using namespace machines;

// The client's report, after the dots it wrote as its turns passed: each dot
// is progress and gives the client the stall limit again.
bool read_report(int fd, std::string& out) {
    std::string all;
    for (auto deadline = clock_type::now() + STALL_LIMIT; before(deadline);) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0) continue;
        char c[4096];
        const ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) {
            const size_t text = all.find_first_not_of('.');
            out = text == std::string::npos ? "" : all.substr(text);
            return true;
        }
        all.append(c, size_t(n));
        deadline = clock_type::now() + STALL_LIMIT;
    }
    return false;
}

// Two machines of one game: the test's process is the host, a child the
// client (client index 0, player 1).
class TwoMachines : public MachineGame {
protected:
    pid_t child_ = -1;
    clock_type::time_point deadline_ = clock_type::now() + STALL_LIMIT;
    int progress_fd_ = -1;  // the client's: a dot for each of its turns goes to the test

    void TearDown() override {
        children_ = {child_};
        MachineGame::TearDown();
    }

    // Ticks until `turns` turns have passed, each_tick after every tick; ""
    // or what went wrong.
    std::string play(int turns, const std::function<void()>& each_tick = nullptr) {
        int passes = 0, last = game->pturn;
        while (passes < turns && before(deadline_)) {
            tick();
            if (HasFailure()) return "a tick failed";
            const ::testing::AssertionResult ok = world_invariant();
            if (!ok) return std::string("invariant: ") + ok.message();
            if (ticks_ % 1000 == 0) ol::Recorder::Clear();
            if (each_tick) each_tick();
            if (game->pturn != last) {
                last = game->pturn;
                ++passes;
                deadline_ = clock_type::now() + STALL_LIMIT;
                if (progress_fd_ >= 0) write_all(progress_fd_, ".");
            }
            const logicstates s = game->state;
            if (s == WINNER || s == ONE_TEAM_LEFT) return "the game ended";
        }
        if (passes < turns)
            return "no new turn for a long while after " + std::to_string(passes) + " turns, state " +
                   std::to_string(game->state);
        return "";
    }

    // The client's machine connects to the port the host names.
    std::string connect_client(int from_host) {
        std::string line;
        if (!read_from(from_host, line, deadline_, false)) return "no port from the host";
        if (!init_networking() || !net.init(false)) return "no engines";
        if (!net.engine->connectToHost("127.0.0.1", std::atoi(line.c_str()))) return "no connect";
        int index = -1;
        while (net.thread < 0 && before(deadline_)) {
            const int r = net.engine->checkConnection(index);
            if (r < -1) return "the connect failed";
            if (r >= 0) net.thread = r;
        }
        return net.thread < 0 ? "never connected" : "";
    }

    // Forks the client's machine, which runs client_side once connected and
    // reports what it returns; this process hosts and runs host_side. The
    // host's result is mine, the client's report theirs.
    void run(const std::function<std::string()>& client_side, const std::function<std::string()>& host_side,
             std::string& mine, std::string& theirs) {
        int down[2], up[2];  // host to client, client to host
        ASSERT_EQ(pipe(down), 0);
        ASSERT_EQ(pipe(up), 0);
        deadline_ = clock_type::now() + STALL_LIMIT;
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            close(down[1]);
            close(up[0]);
            // Its own folder, for its own logs.
            std::filesystem::create_directory("client");
            std::filesystem::current_path("client");
            net.server = false;
            std::string report = connect_client(down[0]);
            if (report.empty()) {
                write_all(up[1], "connected\n");
                progress_fd_ = up[1];
                report = client_side();
            } else {
                report = "FAIL " + report;
            }
            write_all(up[1], report);
            _exit(0);
        }
        close(down[0]);
        close(up[1]);

        net.server = true;
        ASSERT_TRUE(init_networking());
        ASSERT_TRUE(net.init(true));
        const int port = listenOnFreePort(*net.engine);
        ASSERT_GT(port, 0);
        write_all(down[1], std::to_string(port) + "\n");
        while (net.clientthread[0] < 0 && before(deadline_))
            for (int s = 0; s < net.engine->getMaxConnections(); ++s)
                if (net.engine->acceptClient(s)) net.clientthread[0] = s;
        ASSERT_GE(net.clientthread[0], 0) << "the client never came";
        std::string line;
        ASSERT_TRUE(read_from(up[0], line, deadline_, false)) << "the client never connected";
        ASSERT_EQ(line, "connected");

        mine = host_side();
        // The host's engine stays up until the client has read everything;
        // a client that is slower than the host is waited for while it plays on.
        const bool reported = read_report(up[0], theirs);
        close(up[0]);
        close(down[1]);
        deadline_ = clock_type::now() + STALL_LIMIT;
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(child_, &status, WNOHANG)) == 0 && before(deadline_)) usleep(10000);
        if (done == child_) child_ = -1;
        ASSERT_TRUE(reported) << "the client never reported";
        ASSERT_EQ(theirs.rfind("FAIL", 0), std::string::npos) << "client: " << theirs;
        EXPECT_EQ(child_, -1) << "the client's process never ended";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's process failed";
    }
};

// Player 1 is the client's seat; every other seat is the host's.
class NetworkComputerSeats : public TwoMachines, public ::testing::WithParamInterface<netgame_case> {
protected:
    // Who runs each seat, from this machine's point of view.
    static void seats(bool host) {
        for (int i = 0; i < numplayers; ++i) player[i].controller = (i == 1) != host ? 1 : 3;
    }
};

TEST_P(NetworkComputerSeats, OnTheHostAndOnAClientPlayTheirTurnsAndBothWorldsAgree) {
    ASSERT_NO_FATAL_FAILURE(start_shipped(GetParam().map));
    ASSERT_GE(numplayers, 2);
    const std::string at_start = digest();
    const int turns = numplayers * GetParam().rounds;
    std::string why, theirs;
    ASSERT_NO_FATAL_FAILURE(run(
        [&] {
            seats(false);
            const std::string w = play(turns);
            return w.empty() ? digest() : "FAIL " + w;
        },
        [&] {
            seats(true);
            return play(turns);
        },
        why, theirs));
    ASSERT_TRUE(why.empty()) << "host: " << why;
    EXPECT_EQ(digest(), theirs);
    EXPECT_NE(digest(), at_start);
    for (int p = 0; p < numplayers; ++p) EXPECT_GT(player[p].stats.produced, 0) << "player " << p << " bought nothing";
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, NetworkComputerSeats,
                         ::testing::Values(netgame_case{"Ford", 6}, netgame_case{"Triad", 6}),
                         [](const ::testing::TestParamInfo<netgame_case>& i) { return std::string(i.param.map); });

// A human seat handed to the computer in the middle of its turn, by the host's
// /AIify: its units stand in slots in an order the computer's sort changes,
// and its light tank, in slot 5, stands on a teleporter from which the
// computer sends it on by slot.
struct handover_case {
    const char* name;
    int seat;  // 0 the host's own player, 1 the client's
    _loc teleporter;
};
void PrintTo(const handover_case& c, std::ostream* os) { *os << c.name; }

// The teleports of one seat's units that the host's messages start here.
struct {
    int seat = -1;
    bool on = false;
    int seen = 0;
    void (*game_teleport)(_unit*, int, int) = nullptr;
} watch;

class HandedOverMidTurn : public TwoMachines, public ::testing::WithParamInterface<handover_case> {
protected:
    static constexpr int ROUNDS = 3;
    int seat() const { return GetParam().seat; }

    // The seat is a human at its machine, every other seat a computer player.
    void seats(bool host) const {
        for (int i = 0; i < numplayers; ++i) {
            const bool here = (i == 1) != host;
            player[i].controller = i == seat() ? (here ? 0 : 2) : (here ? 1 : 3);
        }
    }

    static bool computer(int p) { return player[p].controller == 1 || player[p].controller == 3; }

    // What a machine reports: the teleports it saw of the seat's units in the
    // handed-over turn, its world as that turn ended, and its world at the end.
    std::string play_handover(bool host) {
        seats(host);
        watch = {seat(), true, 0, netplay_hooks.teleport};
        netplay_hooks.teleport = [](_unit* u, int x, int y) {
            if (u->owner == watch.seat && watch.on) ++watch.seen;
            watch.game_teleport(u, x, y);
        };
        int ticks_in_turn = 0;
        std::string after_turn;
        const std::string why = play(numplayers * ROUNDS, [&] {
            const int p = game->pturn;
            // Once the human's turn is well under way and the host idle.
            if (host && !computer(seat()) && p == seat() && game->state == NOTHING_HAPPENING && ++ticks_in_turn > 100)
                hostcommand(nullptr, "/AIify " + std::to_string(seat()));
            if (!computer_turn_done_ && computer(seat()) && p != seat()) {
                computer_turn_done_ = true;
                watch.on = false;
                after_turn = digest();
            }
        });
        netplay_hooks.teleport = watch.game_teleport;
        if (!why.empty()) return "FAIL " + why;
        if (!computer_turn_done_) return "FAIL the seat was never handed over";
        return "teleports " + std::to_string(watch.seen) + "\n" + after_turn + "--- at the end\n" + digest();
    }

    bool computer_turn_done_ = false;
};

TEST_P(HandedOverMidTurn, EveryMachineKeepsTheSeatsSlotsAndTheWorldsAgree) {
    ASSERT_NO_FATAL_FAILURE(start_shipped("Triad"));
    ASSERT_EQ(numplayers, 3);
    std::vector<int> order;
    for (const _unit& u : player[seat()].unit)
        if (u.exists == 1) order.push_back(move_priority(&u));
    ASSERT_FALSE(std::is_sorted(order.begin(), order.end())) << "the sort would change nothing";
    _unit& tank = player[seat()].unit[5];
    ASSERT_EQ(unitstats[tank.type].name, "Light Tank");
    tank.set_tiles(GetParam().teleporter.x, GetParam().teleporter.y);
    std::string mine, theirs;
    ASSERT_NO_FATAL_FAILURE(run([&] { return play_handover(false); }, [&] { return play_handover(true); }, mine, theirs));
    ASSERT_EQ(mine.rfind("FAIL", 0), std::string::npos) << "host: " << mine;
    // A report's first line counts its teleports, the rest is its worlds.
    const auto split = [](const std::string& r) {
        const size_t n = r.find('\n');
        return std::pair{r.substr(0, n), r.substr(n)};
    };
    const auto [my_count, my_worlds] = split(mine);
    const auto [their_count, their_worlds] = split(theirs);
    // The machine that doesn't run the computer starts the teleport the host
    // allowed; the host refuses one that names another unit's slot.
    EXPECT_EQ(seat() == 1 ? my_count : their_count, "teleports 1");
    EXPECT_EQ(my_worlds, their_worlds);
}

INSTANTIATE_TEST_SUITE_P(Seats, HandedOverMidTurn,
                         ::testing::Values(handover_case{"TheClientsSeat", 1, {27, 11}},
                                           handover_case{"TheHostsOwnSeat", 0, {8, 11}}),
                         [](const ::testing::TestParamInfo<handover_case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace game_test
