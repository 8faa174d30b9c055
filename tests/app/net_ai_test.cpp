// A network game of computer seats, on the host and on a client, each machine
// a process of its own (the network state and the world are the process's
// globals) on loopback. Each seat plays its turns through the real turn
// machine; afterwards both worlds must be the same.
#include "game_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "core/map.h"
#include "listen_util.h"
#include "machines.h"
#include "net/networking.h"

namespace game_test {
namespace {

// Generous: a game takes a few seconds, under the sanitizers a few more.
constexpr auto TIME_LIMIT = std::chrono::seconds(120);

// A shipped map and the turns each seat plays: enough on Ford for battles and
// unloading on both sides, on Triad for the host's teleports.
struct netgame_case {
    const char* map;
    int rounds;
};
void PrintTo(const netgame_case& c, std::ostream* os) { *os << c.map << ", " << c.rounds << " rounds"; }

using namespace machines;

// Player 1 is the client's seat (client index 0); every other seat is the host's.
class NetworkComputerSeats : public MachineGame, public ::testing::WithParamInterface<netgame_case> {
protected:
    pid_t child_ = -1;

    void TearDown() override {
        children_ = {child_};
        MachineGame::TearDown();
    }

    // The same game on both machines: the shipped map, a seat per player.
    void start_game() {
        ASSERT_NO_FATAL_FAILURE(start_shipped(GetParam().map));
        ASSERT_GE(numplayers, 2);
    }

    // Who runs each seat, from this machine's point of view.
    static void seats(bool host) {
        for (int i = 0; i < numplayers; ++i) player[i].controller = (i == 1) != host ? 1 : 3;
    }

    // Ticks until every seat has played its rounds; "" or what went wrong.
    std::string play() {
        const int turns = numplayers * GetParam().rounds;
        int passes = 0, last = game->pturn;
        while (passes < turns && before(deadline_)) {
            tick();
            if (HasFailure()) return "a tick failed";
            const ::testing::AssertionResult ok = world_invariant();
            if (!ok) return std::string("invariant: ") + ok.message();
            if (ticks_ % 1000 == 0) ol::Recorder::Clear();
            if (game->pturn != last) {
                last = game->pturn;
                ++passes;
            }
            const logicstates s = game->state;
            if (s == WINNER || s == ONE_TEAM_LEFT) return "the game ended";
        }
        if (passes < turns)
            return "ran out of time after " + std::to_string(passes) + " turns, state " + std::to_string(game->state);
        return "";
    }

    // The client's machine: connects, plays its seat, and reports its world.
    std::string client_side(int from_host, int to_host) {
        net.server = false;
        seats(false);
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
        if (net.thread < 0) return "never connected";
        write_all(to_host, "connected\n");
        const std::string why = play();
        return why.empty() ? digest() : "FAIL " + why;
    }

    clock_type::time_point deadline_ = clock_type::now() + TIME_LIMIT;
};

TEST_P(NetworkComputerSeats, OnTheHostAndOnAClientPlayTheirTurnsAndBothWorldsAgree) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    const std::string at_start = digest();
    int down[2], up[2];  // host to client, client to host
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    deadline_ = clock_type::now() + TIME_LIMIT;
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
        close(down[1]);
        close(up[0]);
        // Its own folder, for its own logs.
        std::filesystem::create_directory("client");
        std::filesystem::current_path("client");
        const std::string report = client_side(down[0], up[1]);
        write_all(up[1], report);
        _exit(0);
    }
    close(down[0]);
    close(up[1]);

    net.server = true;
    seats(true);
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

    const std::string why = play();
    // The host's engine stays up until the client has read everything.
    std::string theirs;
    const bool reported = read_from(up[0], theirs, deadline_, true);
    close(up[0]);
    close(down[1]);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child_, &status, WNOHANG)) == 0 && before(deadline_)) usleep(10000);
    if (done == child_) child_ = -1;
    ASSERT_TRUE(reported) << "the client never reported";
    ASSERT_TRUE(why.empty()) << "host: " << why;
    ASSERT_EQ(theirs.rfind("FAIL", 0), std::string::npos) << "client: " << theirs;
    EXPECT_EQ(child_, -1) << "the client's process never ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's process failed";

    EXPECT_EQ(digest(), theirs);
    EXPECT_NE(digest(), at_start);
    for (int p = 0; p < numplayers; ++p) EXPECT_GT(player[p].stats.produced, 0) << "player " << p << " bought nothing";
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, NetworkComputerSeats,
                         ::testing::Values(netgame_case{"Ford", 6}, netgame_case{"Triad", 6}),
                         [](const ::testing::TestParamInfo<netgame_case>& i) { return std::string(i.param.map); });

}  // namespace
}  // namespace game_test
