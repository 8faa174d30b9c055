// Which tiles a unit may attack, and the two overlays that show it.
#include "core/attackables.h"
#include "present/ranges.h"
#include "tests/world/battle_support.h"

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

TEST_F(Targets, MarkersSpinOnEnemiesAndBracketTeamMates) {
    player[2].team = 0;
    place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 5, 1);
    place(INFANTRY, 5, 4, 2);
    game->pturn = 0;
    draw_attackables({_loc{6, 5}, _loc{5, 4}});
    const auto sights = queued(3);  // rotated sprites
    ASSERT_EQ(sights.size(), 1u);
    EXPECT_EQ(picture_of(glb, sights[0].bmp), 12);
    EXPECT_EQ(sights[0].x, 6 * 32 + 16);
    EXPECT_EQ(queued(23).size() + queued(24).size(), 16u);  // four brackets of two strokes, two thick
}

TEST_F(Targets, TheMarkerKeepsTurningWithoutAJump) {
    place(INFANTRY, 6, 5, 1);
    game->pturn = 0;
    std::vector<int> angles;
    for (int i = 0; i < 90; ++i) {
        drawqueue.clear();
        draw_attackables({_loc{6, 5}});
        angles.push_back(queued(3).at(0).angle);
    }
    // The angle rises by 3 each call and wraps past a full turn.
    for (size_t i = 1; i < angles.size(); ++i) EXPECT_EQ((angles[i] - angles[i - 1] + 256) % 256, 3) << i;
}

TEST_F(Targets, TheRangeOverlayStopsAtTheViewsLastColumn) {
    worldmap.l = 40;
    _unit* gun = place(ARTILLERY, 18, 5, 0);
    gun->rangemin = 1;
    gun->rangemax = 3;
    draw_attackrange(gun);
    int rightmost = -1;
    for (const drawthing& d : queued(Q_RECTFILL)) rightmost = std::max(rightmost, d.x / 32);
    EXPECT_EQ(rightmost, 19);
    EXPECT_EQ(queued(Q_RECTFILL).size(), 20u);  // 24 of the ring, less 4 beyond the view
}

TEST_F(Targets, ADirectAttackersOverlayCoversTheNeighboursOfEveryReachedFreeTile) {
    _unit* tank = place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 5, 1);
    worldmap.tile[5][5].step = 0;
    worldmap.tile[6][5].step = 1;  // reached, but held by another unit: no standing tile
    draw_attackrange(tank);
    std::vector<std::pair<int, int>> marked;
    for (const drawthing& d : queued(Q_RECTFILL)) marked.push_back({d.x / 32, d.y / 32});
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{4, 5}, {5, 4}, {5, 6}, {6, 5}}));
}

}  // namespace
}  // namespace world
