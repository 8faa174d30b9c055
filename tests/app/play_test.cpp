// A two-player game played through logic() alone: the pointer selects a
// unit, traces its route, moves it and attacks, with the tile/unit
// invariant after every tick.
#include "game_fixture.h"

namespace game_test {
namespace {

class Play : public Game {
protected:
    // The pointer on the centre of tile (x, y) for one tick, with buttons held.
    void point(int x, int y, int buttons = 0) {
        input::set_mouse((x - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x + 16,
                         (y - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y + 16, buttons);
        tick();
    }
    void click(int x, int y) {
        point(x, y, 1);
        point(x, y, 0);
    }
};

TEST_F(Play, SelectMoveAndAttackThroughTheTurnMachine) {
    unitstats[TANK].canhit = 1;  // land units
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    _unit& tank = unit(0, TANK, 2, 2);
    _unit& enemy = unit(1, TANK, 6, 2);
    input::set_mouse(799, 599, 0);
    settle();
    ASSERT_EQ(game->pturn, 0);
    ASSERT_EQ(worldmap.scroll_x, 0);
    ASSERT_EQ(worldmap.scroll_y, 0);

    click(2, 2);
    ASSERT_EQ(game->state, UNIT_SELECTED);
    EXPECT_EQ(game->unitselected, &tank);
    for (int x = 3; x <= 5; ++x) point(x, 2);
    click(5, 2);
    ASSERT_EQ(game->state, UNIT_MOVING);
    for (int i = 0; i < 200 && game->state == UNIT_MOVING; ++i) point(5, 2);
    ASSERT_EQ(game->state, UNIT_SELECTED) << "a human's unit stays selected after its move";
    EXPECT_EQ(tank.tilex, 5);
    EXPECT_EQ(tank.tiley, 2);
    EXPECT_EQ(worldmap.tile[5][2].unit, tank.number);
    EXPECT_FALSE(tank.canmove);

    click(6, 2);
    ASSERT_EQ(game->state, IN_BATTLE);
    for (int i = 0; i < 400 && game->state == IN_BATTLE; ++i) point(6, 2);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(tank.ready, 0) << "the attacker is spent";
    EXPECT_LT(enemy.health, 10.0f);
    EXPECT_EQ(game->pturn, 0);
}

}  // namespace
}  // namespace game_test
