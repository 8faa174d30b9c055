// The two overlays that show which tiles a unit may attack.
#include <algorithm>

#include "battle_support.h"
#include "drawn_world.h"
#include "present/ranges.h"

namespace world {
namespace {

using Targets = BattleIn<DrawnWorld>;

TEST_F(Targets, MarkersSpinOnEnemiesAndBracketTeamMates) {
    player[2].team = 0;
    place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 5, 1);
    place(INFANTRY, 5, 4, 2);
    game->pturn = 0;
    draw_attackables({_loc{6, 5}, _loc{5, 4}});
    const auto sights = queued(DRAW_ROTATED);
    ASSERT_EQ(sights.size(), 1u);
    EXPECT_EQ(picture_of(glb, sights[0].bmp), 12);
    EXPECT_EQ(sights[0].x, 6 * 32 + 16);
    EXPECT_EQ(queued(DRAW_HLINE).size() + queued(DRAW_VLINE).size(), 16u);  // four brackets of two strokes, two thick
}

TEST_F(Targets, TheMarkerKeepsTurningWithoutAJump) {
    place(INFANTRY, 6, 5, 1);
    game->pturn = 0;
    std::vector<int> angles;
    for (int i = 0; i < 90; ++i) {
        drawqueue.clear();
        draw_attackables({_loc{6, 5}});
        angles.push_back(queued(DRAW_ROTATED).at(0).angle);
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
    for (const drawthing& d : queued(DRAW_RECTFILL)) rightmost = std::max(rightmost, d.x / 32);
    EXPECT_EQ(rightmost, 19);
    EXPECT_EQ(queued(DRAW_RECTFILL).size(), 20u);  // 24 of the ring, less 4 beyond the view
}

TEST_F(Targets, ADirectAttackersOverlayCoversTheNeighboursOfEveryReachedFreeTile) {
    _unit* tank = place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 5, 1);
    worldmap.tile[5][5].step = 0;
    worldmap.tile[6][5].step = 1;  // reached, but held by another unit: no standing tile
    draw_attackrange(tank);
    std::vector<std::pair<int, int>> marked;
    for (const drawthing& d : queued(DRAW_RECTFILL)) marked.push_back({d.x / 32, d.y / 32});
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{4, 5}, {5, 4}, {5, 6}, {6, 5}}));
}

}  // namespace
}  // namespace world
