// Computer players alone on the shipped maps, every seat on the computer,
// played through the running game tick by tick: nothing crashes, the
// tile/unit invariant holds after every tick, and every turn ends.
//
// The short share runs in CI. The full soak:
//   QV_SOAK_TURNS=200 QV_SOAK_MAPS=all build-asan/tests/app/ai_soak
// QV_SOAK_MAPS is "all" or a comma-separated list of map names.
#include "game_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ai/ai_types.h"
#include "core/beaches.h"
#include "core/map.h"
#include "shipped_content.h"
#include "shipped_game.h"

namespace game_test {
namespace {

int soak_turns() {
    const char* v = std::getenv("QV_SOAK_TURNS");
    const int n = v ? std::atoi(v) : 30;
    return n > 0 ? n : 30;
}

std::vector<std::string> soak_maps() {
    const char* v = std::getenv("QV_SOAK_MAPS");
    std::vector<std::string> out;
    if (v && std::string(v) == "all") {
        for (const auto& e : std::filesystem::directory_iterator(std::string(QV_SOURCE_DIR) + "/maps"))
            if (e.path().extension() == ".map") out.push_back(e.path().stem().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::stringstream list(v ? v : "Crossroads");
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) out.push_back(name);
    return out;
}

// A computer player's turn is a few hundred ticks per unit at most.
constexpr int TICKS_PER_TURN = 60000;

class AiSoak : public Game {
protected:
    // Pictures for the shipped unit types beyond the fixture's.
    void TearDown() override {
        for (int t = TYPES; t < MAX_UNIT_TYPES; ++t) units[t].destroy();
        sidebarbmp.destroy();  // the game start's panel pictures
        Game::TearDown();
    }
};

TEST_F(AiSoak, ComputerPlayersPlayTheShippedMaps) {
    ASSERT_NO_FATAL_FAILURE(use_shipped_content(QV_SOURCE_DIR));
    for (int t = TYPES; t < NUM_UNITS; ++t) fill_set(units[t], "units", 50, 32, 32);
    const int turns = soak_turns();
    for (const std::string& name : soak_maps()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(start_shipped_game(name)) << name;
        for (_player& p : player) p.controller = 1;

        int turn = 0, in_turn = 0, last = -1;
        bool won = false;
        while (turn < turns && !won) {
            const int screen = tick();
            if (HasFailure()) return;
            // What the window was sent is recorded for the drawing tests; a soak
            // of a million ticks keeps only the latest.
            if (ticks_ % 1000 == 0) {
                if (turn > 1) EXPECT_LT(ol::Recorder::Calls().size(), 1000000u) << "the draw calls of 1000 ticks";
                ol::Recorder::Clear();
            }
            won = screen == SCREEN_WINNER || game->state == WINNER || game->state == ONE_TEAM_LEFT;
            if (game->pturn != last) {
                last = game->pturn;
                ++turn;
                in_turn = 0;
            }
            ASSERT_LT(++in_turn, TICKS_PER_TURN) << "turn " << turn << " of player " << game->pturn
                                                 << " never ends, state " << game->state;
        }
        std::printf("%s: %d turns%s, %d ticks\n", name.c_str(), turn, won ? " to a win" : "", ticks_);
        ticks_ = 0;
    }
}

}  // namespace
}  // namespace game_test
