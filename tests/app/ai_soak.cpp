// Computer players alone on the shipped maps, every seat on the computer,
// played through the running game tick by tick: nothing crashes, the
// tile/unit invariant holds after every tick, every turn ends, and the debug
// save written at every turn start is there and loads again.
//
// The short share runs in CI: 100 turns on one map, 40 in the sanitized build
// (units lost, buildings taken and the armies grown to a hundred and more,
// in a third of the ticks). The full soak:
//   QV_SOAK_TURNS=200 QV_SOAK_MAPS=all xvfb-run -a build-asan/tests/app/ai_soak
// QV_SOAK_MAPS is "all" or a comma-separated list of map names.
#include "game_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ai/ai_types.h"
#include "core/beaches.h"
#include "core/map.h"
#include "core/savegame.h"
#include "shipped_content.h"
#include "shipped_game.h"

namespace game_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kShareTurns = 40;
#else
constexpr int kShareTurns = 100;
#endif

int soak_turns() {
    const char* v = std::getenv("QV_SOAK_TURNS");
    const int n = v ? std::atoi(v) : kShareTurns;
    return n > 0 ? n : kShareTurns;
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
    std::filesystem::create_directories("saves");
    global.battle_animation = 0;  // the outcome is the same, the ticks far fewer
    const int turns = soak_turns();
    for (const std::string& name : soak_maps()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(start_shipped_game(name)) << name;
        for (_player& p : player) p.controller = 1;

        int turn = 0, in_turn = 0, last = -1;
        bool won = false;
        int saves = 0;
        while (turn < turns && !won) {
            // A turn start writes the debug save; whatever the last one left is gone first.
            const bool turn_starts = (game->new_turn || game->game_just_started) && game->state != TIME_UP_INDICATOR;
            if (turn_starts) std::filesystem::remove(DEBUG_SAVE_PATH);
            const int screen = tick();
            if (HasFailure()) return;
            if (turn_starts) {
                _savedgame back;
                std::string why;
                ASSERT_TRUE(read_saved_game(DEBUG_SAVE_PATH, back, why))
                    << "the debug save of turn " << turn + 1 << " (player " << game->pturn << ") " << why;
                ++saves;
            }
            // What the window was sent is recorded for the drawing tests; a soak
            // of a million ticks keeps only the latest.
            if (ticks_ % 1000 == 0) {
                if (turn > 1) {
                    EXPECT_LT(ol::Recorder::Calls().size(), 1000000u) << "the draw calls of 1000 ticks";
                }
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
        // The last turn counted may end the soak before its start ran.
        EXPECT_GE(saves, turn - 1) << "a debug save read back at every turn start";
        std::printf("%s: %d turns%s, %d ticks, %d saves read back\n", name.c_str(), turn, won ? " to a win" : "", ticks_,
                    saves);
        ticks_ = 0;
    }
}

}  // namespace
}  // namespace game_test
