// A network game of computer seats on three machines, each a process of its
// own: the host is killed in the middle of the game, the two others elect the
// next player's machine, which takes the other back, and both play on for ten
// more turns and end with the same world. The host's own seat may be a human
// killed in its own turn, its units in slots in an order a computer's sort
// changes: the new host's computer plays on from the middle of that turn.
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "machines.h"
#include "net/networking.h"
#include "platform/input.h"

namespace game_test {
namespace {

using namespace machines;

// A bound on no progress: each new turn gives the game this long again.
constexpr auto STALL_LIMIT = std::chrono::seconds(150);
constexpr int TURNS_AFTER = 10;

// When the host goes: at any tick, or while it plays out a move or a battle,
// after three turns; or in its human's first turn.
struct host_loss {
    const char* name;
    int state;  // -1 any
    bool human = false;  // the old host's seat is a human at its machine
    int turns_before = 3;  // turns played before the host goes
};
void PrintTo(const host_loss& c, std::ostream* os) { *os << c.name; }

class HostKilled : public MachineGame, public ::testing::WithParamInterface<host_loss> {
protected:
    pid_t host_ = -1, other_ = -1;
    bool pressed_ = false;
    std::string turn_end_;  // the world as the first turn in which the host may go ends
    clock_type::time_point deadline_ = clock_type::now() + STALL_LIMIT;

    void TearDown() override {
        children_ = {host_, other_};
        MachineGame::TearDown();
    }

    // Machine `me` runs its own seat; every seat has a machine on loopback.
    void start_machine(int me) {
        ASSERT_NO_FATAL_FAILURE(start_shipped("Triad"));
        ASSERT_EQ(numplayers, 3);
        for (int i = 0; i < 3; ++i) {
            player[i].controller = i == me ? 1 : 3;
            net.address[i] = "127.0.0.1";
        }
        if (GetParam().human) player[0].controller = me == 0 ? 0 : 2;
        net.client_pnum = me;
        net.hostnum = 0;
        net.server = me == 0;
        input::set_mouse(799, 599, 0);
    }

    // One tick; the new host stops waiting once everybody is back.
    int pass_tick(int& passes, int& last) {
        if (pressed_) {
            input::set_mouse(300, 470, 0);
            pressed_ = false;
        } else if (queued_text("Continue Game")) {
            input::set_mouse(300, 470, 1);
            pressed_ = true;
        }
        tick();
        if (ticks_ % 1000 == 0) ol::Recorder::Clear();
        if (game->pturn != last) {
            last = game->pturn;
            ++passes;
            deadline_ = clock_type::now() + STALL_LIMIT;
            if (passes == GetParam().turns_before + 1) turn_end_ = digest();
        }
        return game->state;
    }

    // Plays until `turns` turns have passed; "" or what went wrong.
    std::string play_to(int turns, int& passes, int& last) {
        while (passes < turns && before(deadline_)) {
            pass_tick(passes, last);
            if (HasFailure()) return "a tick failed";
            if (game->state == WINNER || game->state == ONE_TEAM_LEFT) return "the game ended";
        }
        return passes < turns ? "no new turn for a long while after " + std::to_string(passes) + " turns" : "";
    }

    // What the two machines left must agree on.
    std::string report() const { return turn_end_ + "--- at the end\n" + digest(); }

    bool connect_to_host() {
        if (!init_networking() || !net.init(false) || !net.engine->connectToHost("127.0.0.1", NET_GAME_PORT)) return false;
        int index = -1;
        while (net.thread < 0 && before(deadline_)) {
            const int r = net.engine->checkConnection(index);
            if (r < -1) return false;
            if (r >= 0) net.thread = r;
        }
        return net.thread >= 0;
    }

    // The old host: takes players 1 and 2 in the order they come, plays, and
    // once its turns are played and it is in the case's state, says so and waits
    // for its end.
    [[noreturn]] void old_host(int to_test) {
        start_machine(0);
        if (!init_networking() || !net.init(true) || !net.engine->enableTCPListen(NET_GAME_PORT)) _exit(2);
        write_all(to_test, "listening\n");
        for (int k = 0; k < 2 && before(deadline_);)
            for (int s = 0; s < net.engine->getMaxConnections(); ++s)
                if (net.engine->acceptClient(s)) {
                    net.address[k + 1] = net.engine->getRemoteAddr(s);
                    net.clientthread[k++] = s;
                }
        int passes = 0, last = game->pturn;
        while (before(deadline_)) {
            const int s = pass_tick(passes, last);
            // A human's turn is under way once its start is over on every machine.
            if (GetParam().human && ticks_ < 200) continue;
            if (passes >= GetParam().turns_before && (GetParam().state < 0 || s == GetParam().state)) break;
        }
        usleep(300000);  // what it sent has left
        write_all(to_test, "going\n");
        pause();
        _exit(0);
    }

    // Player 2's machine: connects after player 1, plays on, reports its world.
    [[noreturn]] void other_client(int from_test, int to_test) {
        start_machine(2);
        std::string line;
        if (!read_from(from_test, line, deadline_, false) || !connect_to_host()) _exit(2);
        int passes = 0, last = game->pturn;
        const std::string why = play_to(GetParam().turns_before + TURNS_AFTER, passes, last);
        write_all(to_test, why.empty() ? report() : "FAIL " + why);
        close(to_test);
        // Stays until the test has the report, so the new host keeps its client.
        read_from(from_test, line, deadline_, false);
        _exit(0);
    }
};

TEST_P(HostKilled, TheOthersElectTheNextAndPlayOnWithTheSameWorld) {
    int from_host[2], to_other[2], from_other[2];
    ASSERT_EQ(pipe(from_host), 0);
    ASSERT_EQ(pipe(to_other), 0);
    ASSERT_EQ(pipe(from_other), 0);
    host_ = fork();
    ASSERT_GE(host_, 0);
    if (host_ == 0) {
        std::filesystem::create_directory("oldhost");
        std::filesystem::current_path("oldhost");
        old_host(from_host[1]);
    }
    std::string line;
    ASSERT_TRUE(read_from(from_host[0], line, deadline_, false)) << "the host never listened";
    other_ = fork();
    ASSERT_GE(other_, 0);
    if (other_ == 0) {
        std::filesystem::create_directory("other");
        std::filesystem::current_path("other");
        other_client(to_other[0], from_other[1]);
    }
    close(from_other[1]);

    // Player 1's machine, the next host.
    ASSERT_NO_FATAL_FAILURE(start_machine(1));
    ASSERT_TRUE(connect_to_host());
    write_all(to_other[1], "go\n");
    int passes = 0, last = game->pturn;
    bool killed = false;
    while (!killed && before(deadline_)) {
        pass_tick(passes, last);
        ASSERT_FALSE(HasFailure());
        if (line_waiting(from_host[0]) && read_from(from_host[0], line, deadline_, false) && line == "going") {
            kill(host_, SIGKILL);
            waitpid(host_, nullptr, 0);
            host_ = -1;
            killed = true;
        }
    }
    ASSERT_TRUE(killed) << "the host never reached its moment";
    const std::string why = play_to(GetParam().turns_before + TURNS_AFTER, passes, last);
    std::string theirs;
    const bool reported = read_from(from_other[0], theirs, deadline_, true);
    write_all(to_other[1], "done\n");
    ASSERT_TRUE(why.empty()) << "new host: " << why;
    ASSERT_TRUE(reported) << "the other machine never reported";
    ASSERT_EQ(theirs.rfind("FAIL", 0), std::string::npos) << "other machine: " << theirs;
    EXPECT_TRUE(net.server) << "player 1's machine became the host";
    EXPECT_EQ(net.hostnum, 1);
    EXPECT_EQ(player[0].controller, 1) << "the old host's seat is played here";
    EXPECT_EQ(report(), theirs);
    for (int p = 0; p < 3; ++p) EXPECT_GT(player[p].stats.produced, 0) << "player " << p << " bought nothing";
}

INSTANTIATE_TEST_SUITE_P(Moments, HostKilled,
                         ::testing::Values(host_loss{"AnyTick", -1}, host_loss{"DuringAMove", UNIT_MOVING},
                                           host_loss{"DuringABattle", IN_BATTLE},
                                           host_loss{"InItsHumansTurn", NOTHING_HAPPENING, true, 0}),
                         [](const ::testing::TestParamInfo<host_loss>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace game_test
