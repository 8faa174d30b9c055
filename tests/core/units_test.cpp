// Units: creation from type and army, steps, turning, killing.
#include "world_fixture.h"

#include "core/unloadables.h"

namespace world {
namespace {

// Adds nothing to the fixture; it exists so that these tests run under their own suite name.
class Units : public World {};

// Five inputs, then the five results expected from create(). A fraction of 100 changes nothing.
// Attack and resist move by the points above or below 100, so attack 50 at 110 becomes 60 and
// resist 20 at 90 becomes 10. Price is scaled instead: 700 at 90 gives 630.
struct ArmyCase {
    int type, movemod, rangemod, attackfraction, resistfraction, pricefraction;
    int move, rangemax, attack0, resist0, price;
};

TEST_F(Units, CreationAppliesTheArmyModifiers) {
    const ArmyCase cases[] = {
        // Tank: move 6, range 1, attack 50, resist 20, price 700.
        {TANK, 0, 0, 100, 100, 100, 6, 1, 50, 20, 700},
        {TANK, 1, 2, 110, 90, 90, 7, 3, 60, 10, 630},
        {TANK, -3, -1, 80, 120, 120, 3, 0, 30, 40, 840},
        // Infantry: move 3; a result of 1 or less becomes 2.
        {INFANTRY, -3, 0, 100, 100, 100, 2, 1, 50, 20, 100},
        {INFANTRY, -1, 0, 100, 100, 100, 2, 1, 50, 20, 100},
        // A type that can't attack keeps its attack whatever the army.
        {APC, 0, 0, 150, 100, 100, 6, 1, 50, 20, 500},
    };
    for (const ArmyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " movemod " << c.movemod);
        _armystats& a = armystats[1];
        a.movemod = c.movemod;
        a.rangemaxmod = c.rangemod;
        a.pricefraction = c.pricefraction;
        for (int k = 0; k < 3; ++k) {
            a.attackfraction[k] = c.attackfraction;
            a.resistfraction[k] = c.resistfraction;
        }
        // Links player 2 to the army filled in above; create() must come after both.
        player[2].number = 1;
        _unit u;
        // Set beforehand so that the check below can tell a value left alone from one written as
        // false.
        u.canmove = true;
        u.create(c.type, 3, 4, 2, 7);
        EXPECT_EQ(u.move, c.move);
        EXPECT_EQ(u.rangemax, c.rangemax);
        EXPECT_EQ(u.attack[0], c.attack0);
        EXPECT_EQ(u.attack[2], c.attack0 + 2);
        EXPECT_EQ(u.resist[0], c.resist0);
        EXPECT_EQ(u.price, c.price);
        EXPECT_EQ(u.health, 10);
        EXPECT_EQ(u.exists, 1);
        EXPECT_EQ(u.ready, 0);
        EXPECT_TRUE(u.canmove) << "left as it was";
        // Tile 3, 4 at 32 pixels a tile.
        EXPECT_EQ(u.x, 96);
        EXPECT_EQ(u.y, 128);
        EXPECT_EQ(u.number, 7);
        EXPECT_EQ(u.load[1].type, -1);
        // A tile names its unit as player times 100 plus slot, here player 2 and slot 7.
        EXPECT_EQ(worldmap.tile[3][4].unit, 207);
    }
}

TEST_F(Units, PriceTable) {
    // The change from the base price is cut to a whole number, not the result: 10 at 33 loses 6.7,
    // cut to 6, and gives 4, while 999 at 101 gains 9.99, cut to 9, and gives 1008.
    const struct { int price, fraction, expect; } cases[] = {
        {150, 90, 135}, {10, 33, 4}, {100, 100, 100}, {999, 101, 1008}, {7, 50, 4}, {0, 80, 0}};
    for (auto c : cases) {
        unitstats[TANK]._price = c.price;
        armystats[2].pricefraction = c.fraction;
        EXPECT_EQ(unit_price(TANK, 2), c.expect) << c.price << " at " << c.fraction;
    }
}

TEST_F(Units, FacingsFromAngles) {
    // A full turn is 256, so 480 acts as 224 and 481 as 225. Negative angles don't wrap: -100
    // would be 156, facing 4, but gives 1.
    const struct { int rot, dir; } cases[] = {{0, 1},   {31, 1},  {32, 2},  {95, 2},  {96, 4},  {159, 4},
                                             {160, 3}, {224, 3}, {225, 1}, {-40, 1}, {480, 3}, {481, 1}, {-100, 1}};
    for (auto c : cases) EXPECT_EQ(angle_direction(c.rot), c.dir) << c.rot;
    // The way back gives the middle of each facing's range, and 0 for a number that is no facing.
    EXPECT_EQ(angle(1), 0);
    EXPECT_EQ(angle(2), 64);
    EXPECT_EQ(angle(3), 192);
    EXPECT_EQ(angle(4), 128);
    EXPECT_EQ(angle(9), 0);
}

TEST_F(Units, StepsOfFourPixelsChangeTheTileAtTheRightPixel) {
    // Toward -x or -y the tile changes on the first pixel, toward +x or +y on the last.
    const struct { int dir, early, late; } cases[] = {{4, 4, 4}, {3, 4, 4}, {1, 5, 6}, {2, 5, 6}};
    for (auto c : cases) {
        _unit u;
        u.create(TANK, 5, 5, 0, 0);
        u.direction = short(c.dir);
        // Eight steps cross one tile from pixel 160. Forward, step 7 reaches 188, still tile 5,
        // and step 8 reaches 192, tile 6; backward, step 1 reaches 156, already tile 4.
        for (int step = 1; step <= 8; ++step) {
            u.do_move();
            const int tile = c.dir == 1 || c.dir == 4 ? u.tilex : u.tiley;
            EXPECT_EQ(tile, step < 8 ? c.early : c.late) << "dir " << c.dir << " step " << step;
        }
        EXPECT_EQ(c.dir == 1 || c.dir == 4 ? u.x : u.y, c.dir <= 2 ? 192 : 128);
    }
}

TEST_F(Units, KillQueuesTheExplosionAndKeepsTheTile) {
    const int s = player[1].create_unit(TANK, 6, 7, 1);
    player[1].unit[s].kill();
    EXPECT_EQ(player[1].unit[s].exists, 0);
    EXPECT_EQ(player[1].unit[s].health, 0);
    ASSERT_EQ(boom.size(), 1u);
    EXPECT_EQ(boom[0].tx, 6);
    EXPECT_EQ(boom[0].ty, 7);
    EXPECT_EQ(boom[0].exists, 1);
    EXPECT_FALSE(boom[0].notaunit_oilderrick);
    // A tile can go on naming a unit that no longer exists, so its reference alone doesn't prove
    // there is a live one.
    EXPECT_EQ(worldmap.tile[6][7].unit, 100 + s);
}

TEST_F(Units, SetTilesMovesTheReference) {
    const int s = player[0].create_unit(TANK, 1, 1, 0);
    player[0].unit[s].set_tiles(8, 9);
    EXPECT_EQ(worldmap.tile[1][1].unit, -1);
    EXPECT_EQ(worldmap.tile[8][9].unit, s);
    EXPECT_EQ(player[0].unit[s].x, 256);
    // Shifts the pixels from 256, 288 by the given offsets.
    player[0].unit[s].reposition(3, -2);
    EXPECT_EQ(player[0].unit[s].x, 259);
    EXPECT_EQ(player[0].unit[s].y, 286);
}

}  // namespace
}  // namespace world
