// The running game's battle state: it plays the game's battle to its end.
#include "app/logic.h"
#include "battle_support.h"
#include "core/logic.h"

namespace world {
namespace {

using Sequence = Battle;

TEST_F(Sequence, TheBattleStateEndsItsBattleAndRefusesOneWithoutUnits) {
    game->state = IN_BATTLE;
    game->attacker = place(TANK, 5, 5, 0);
    game->defender = place(TANK, 6, 5, 1);
    int ticks = 0;
    while (game->state == IN_BATTLE && ticks < 100) {
        battle();
        ++ticks;
    }
    EXPECT_EQ(ticks, 3);
    game->state = IN_BATTLE;
    game->attacker = nullptr;
    battle();
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

}  // namespace
}  // namespace world
