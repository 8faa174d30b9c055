// Machines of a network game as processes of their own: what they must agree
// on, and the pipes they talk to the test through.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_types.h"
#include "app/ai_turn.h"
#include "core/beaches.h"
#include "core/map.h"
#include "core/player.h"
#include "game_fixture.h"
#include "net/networking.h"
#include "shipped_content.h"
#include "shipped_game.h"

namespace machines {

using clock_type = std::chrono::steady_clock;

// What every machine of one game must agree on: every unit slot, every tile, the cash.
inline std::string digest() {
    std::ostringstream o;
    o << std::setprecision(9);
    for (int p = 0; p < 4; ++p) {
        o << "player " << p << " cash " << player[p].cash << " playing " << player[p].playing << '\n';
        for (const _unit& u : player[p].unit) {
            if (u.exists != 1) continue;
            o << "  slot " << u.number << " type " << u.type << " at " << u.tilex << ',' << u.tiley << " health "
              << u.health;
            for (const _loadedunit& l : u.load)
                if (l.loaded == 1) o << " cargo " << l.type << '/' << l.health;
            o << '\n';
        }
    }
    for (int y = 0; y < worldmap.h; ++y) {
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            o << t.set << '.' << t.number << '.' << t.owner << ' ';
        }
        o << '\n';
    }
    return o.str();
}

inline bool before(clock_type::time_point deadline) { return clock_type::now() < deadline; }

inline int ms_left(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? int(left) : 0;
}

// Reads up to the next newline, or everything until the writer closes when
// to_eof; false when the time runs out first.
inline bool read_from(int fd, std::string& out, clock_type::time_point deadline, bool to_eof) {
    out.clear();
    while (before(deadline)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms_left(deadline)) <= 0) continue;
        char c[4096];
        const ssize_t n = read(fd, c, to_eof ? sizeof c : 1);
        if (n <= 0) return to_eof;
        out.append(c, size_t(n));
        if (!to_eof && c[0] == '\n') {
            out.pop_back();
            return true;
        }
    }
    return false;
}

// Whether a line is waiting now.
inline bool line_waiting(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

inline void write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The running game of one machine on a shipped map; the machines it forked
// are ended with the test.
class MachineGame : public game_test::Game {
protected:
    std::vector<pid_t> children_;

    void SetUp() override {
        Game::SetUp();
        signal(SIGPIPE, SIG_IGN);
        theai = _ai_type();
        teleports.clear();
        beaches.clear();
        reset_ai_turn();
    }
    void TearDown() override {
        for (pid_t p : children_)
            if (p > 0) {
                kill(p, SIGKILL);
                waitpid(p, nullptr, 0);
            }
        net = _netstuff();
        reset_ai_turn();
        for (int t = world::TYPES; t < MAX_UNIT_TYPES; ++t) units[t].destroy();
        sidebarbmp.destroy();
        Game::TearDown();
    }
    // The same game on every machine: the shipped map, a seat per player.
    void start_shipped(const char* map) {
        ASSERT_NO_FATAL_FAILURE(use_shipped_content(QV_SOURCE_DIR));
        for (int t = world::TYPES; t < NUM_UNITS; ++t) world::fill_set(units[t], "units", 50, 32, 32);
        ASSERT_TRUE(game_test::start_shipped_game(map));
        global.netgame = true;
    }
};

}  // namespace machines
