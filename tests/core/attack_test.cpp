// Which tiles a unit may attack.
#include "battle_support.h"
#include "core/attackables.h"

namespace world {
namespace {

using Targets = Battle;

std::vector<std::pair<int, int>> tiles(const std::vector<_loc>& l) {
    std::vector<std::pair<int, int>> out;
    for (const _loc& t : l) out.push_back({t.x, t.y});
    return out;
}

TEST_F(Targets, ADirectAttackerListsItsNeighboursTeamMatesIncluded) {
    player[2].team = 0;  // a team-mate of player 0
    _unit* tank = place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 5, 1);
    place(INFANTRY, 4, 5, 0);  // its own player: never
    place(INFANTRY, 5, 4, 2);  // team-mate
    place(INFANTRY, 5, 7, 1);  // two tiles away
    EXPECT_EQ(tiles(find_attackables(tank)), (std::vector<std::pair<int, int>>{{6, 5}, {5, 4}}));
    EXPECT_EQ(attackable_unit_here(tank, 5, 4, true), 200);
    EXPECT_EQ(attackable_unit_here(tank, 5, 4), -1);  // the counter-attack's form refuses a team-mate
    tank->attackdelay = 1;
    EXPECT_TRUE(find_attackables(tank).empty());
    EXPECT_FALSE(type_can_attack(tank, &player[1].unit[0]));
}

TEST_F(Targets, ARangedAttackerListsItsRingRowByRow) {
    _unit* gun = place(ARTILLERY, 0, 0, 0);  // the top-left corner
    gun->rangemin = 2;
    gun->rangemax = 3;
    place(TANK, 1, 0, 1);   // too near
    place(TANK, 2, 0, 1);
    place(TANK, 3, 3, 1);   // a corner of the square: too far
    place(TANK, 0, 3, 1);
    place(TANK, 1, 1, 1);
    EXPECT_EQ(tiles(find_attackables(gun)), (std::vector<std::pair<int, int>>{{2, 0}, {1, 1}, {0, 3}}));
    EXPECT_EQ(enemy_in_range(gun), 101);  // (2, 0) comes first
}

TEST_F(Targets, ARangedAttackerOnTheLastColumnStaysOnTheMap) {
    _unit* gun = place(ARTILLERY, worldmap.l - 1, 5, 0);
    // Every tile of the map beyond the last column would be off it; fill the
    // column before with enemies and check only those are listed.
    for (int y = 3; y <= 7; ++y) place(TANK, worldmap.l - 2, y, 1);
    for (const _loc& l : find_attackables(gun)) EXPECT_LT(l.x, worldmap.l);
    EXPECT_EQ(find_attackables(gun).size(), 5u);
}

TEST_F(Targets, AUnitThatCannotHitAirNeverListsIt) {
    _unit* tank = place(TANK, 5, 5, 0);
    unitstats[TANK].canhit = 1;  // land only
    place(COPTER, 6, 5, 1);
    place(INFANTRY, 4, 5, 1);
    EXPECT_EQ(tiles(find_attackables(tank)), (std::vector<std::pair<int, int>>{{4, 5}}));
    unitstats[TANK].attacktype = 5;  // no such kind of attack
    EXPECT_TRUE(find_attackables(tank).empty());
    EXPECT_EQ(attackable_unit_here(tank, 4, 5, true), -1);
}

}  // namespace
}  // namespace world
