// Movement costs and path maps; the fast search against the plain relaxation.
#include "rules_fixture.h"

namespace rules {
namespace {

// Checks entry costs, path maps and routes on small worlds built for each test. A path map writes
// into each tile's step the least total cost of reaching it from a start tile, with 999 for tiles
// that can't be reached. The first tests compare costs and steps with values worked out by hand.
// The random ones run create_pathmap_recursive and the faster search on the same world and require
// equal steps. Steps live in the shared worldmap, so a test has to copy them out before the next
// map overwrites them.
class PathMaps : public Rules {};

// One row of the cost table: a tile code, the moving player's army number, and the expected cost
// for each move type in index order. A cost of 99 means that type can't enter the tile.
struct CostCase {
    int tile, army;
    int cost[MOVE_TYPES];
};

TEST_F(PathMaps, EntryCostsByMoveTypeAndLandClass) {
    // Neighbouring codes can fall in different land classes: SHOAL + 24 still costs move type 0 a
    // single point, while SHOAL + 25 has the same costs as SEA. Army 2 changes the rough rows
    // only; its mountain row equals that of army 0.
    const CostCase cases[] = {
        {HQ, 0, {1, 1, 1, 1, 1, 99, 99}},
        {FACTORY, 0, {1, 1, 1, 1, 1, 99, 99}},
        {SHIPYARD, 0, {1, 1, 1, 1, 1, 1, 1}},
        {ROAD, 0, {1, 1, 1, 1, 1, 99, 99}},
        {SHOAL, 0, {1, 1, 1, 1, 1, 99, 1}},
        {SHOAL + 24, 0, {1, 1, 1, 1, 1, 99, 1}},
        {SHOAL + 25, 0, {99, 99, 99, 1, 99, 1, 1}},
        {ROUGH, 0, {1, 3, 2, 1, 1, 99, 99}},
        {20, 0, {1, 3, 2, 1, 1, 99, 99}},
        {MOUNTAIN, 0, {2, 99, 99, 1, 2, 99, 99}},
        {RIVER + 5, 0, {2, 99, 99, 1, 1, 99, 99}},
        {PLAIN, 0, {1, 1, 1, 1, 1, 99, 99}},
        {SEA, 0, {99, 99, 99, 1, 99, 1, 1}},
        {TELEPORT, 0, {1, 1, 1, 1, 1, 99, 99}},
        {WALL, 0, {99, 99, 99, 99, 99, 99, 99}},
        {TELEPORT + 2, 0, {99, 99, 99, 1, 99, 1, 1}},
        {500, 0, {99, 99, 99, 1, 99, 1, 1}},
        // The Pine army crosses rough ground at 1, whatever moves it.
        {ROUGH, 2, {1, 1, 1, 1, 1, 1, 1}},
        {20, 2, {1, 1, 1, 1, 1, 1, 1}},
        {ROUGH, 1, {1, 3, 2, 1, 1, 99, 99}},
        {MOUNTAIN, 2, {2, 99, 99, 1, 2, 99, 99}},
    };
    for (const CostCase& c : cases) {
        terrain(2, 3, c.tile, 1);
        player[1].number = c.army;
        for (int m = 0; m < MOVE_TYPES; ++m)
            EXPECT_EQ(moves_needed(m, 2, 3, 1), c.cost[m]) << "tile " << c.tile << " army " << c.army << " type " << m;
    }
    // The army is the moving player's, not player 0's.
    player[0].number = 2;
    player[1].number = 0;
    terrain(2, 3, ROUGH);
    // Player 1 has army 0 here and pays the normal 3 for rough ground. Reading player 0's army
    // instead would give 1.
    EXPECT_EQ(moves_needed(1, 2, 3, 1), 3);
    EXPECT_EQ(moves_needed(1, 2, 3, 0), 1);
    // No such move type, no such tile: never entered.
    EXPECT_EQ(moves_needed(7, 2, 3, 1), 99);
    EXPECT_EQ(moves_needed(-1, 2, 3, 1), 99);
    EXPECT_EQ(moves_needed(1, -1, 3, 1), 99);
    // MAP_MAX_H is one past the last valid row, so this pins the upper bound exactly.
    EXPECT_EQ(moves_needed(1, 2, MAP_MAX_H, 1), 99);
}

TEST_F(PathMaps, StepsAreTheLeastCostOfEntering) {
    size(6, 3);
    terrain(2, 0, ROUGH);   // 3 for move type 1
    terrain(2, 1, ROUGH);
    terrain(2, 2, ROUGH);
    terrain(4, 1, SEA);
    worldmap.create_pathmap(0, 1, 0, 1);
    // Rows are y, columns x, and the start is (0,1). Entering (2,1) costs 1 + 3 = 4. The sea at
    // (4,1) stays 999, so (5,1) is reached around it: (4,0) is 7, (5,0) is 8, and (5,1) is 9.
    const int want[3][6] = {{1, 2, 5, 6, 7, 8}, {0, 1, 4, 5, 999, 9}, {1, 2, 5, 6, 7, 8}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(step(x, y), want[y][x]) << x << "," << y;
}

TEST_F(PathMaps, OtherTeamsBlockAndTeamMatesDoNot) {
    size(5, 1);
    // The map is a single row, so a unit on (1,0) cuts off every tile to its right.
    place(1, TANK, 1, 0);
    worldmap.create_pathmap(0, 1, 0, 0);
    EXPECT_EQ(step(1, 0), 999);
    EXPECT_EQ(step(4, 0), 999) << "the only way leads through the enemy";
    player[1].team = player[0].team;
    // Teams are read while the map is built, so the steps have to be computed again after the
    // change.
    worldmap.create_pathmap(0, 1, 0, 0);
    EXPECT_EQ(step(1, 0), 1);
    EXPECT_EQ(step(4, 0), 4);
}

TEST_F(PathMaps, AnEnclosedStartReachesNothing) {
    size(5, 5);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) terrain(x, y, (x == 2 && y == 2) ? PLAIN : SEA);
    // The start itself has step 0. Its sea neighbours must show 999, not 99: an entry cost of 99
    // blocks the way and is never added up as a price.
    worldmap.create_pathmap(0, 0, 2, 2);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) EXPECT_EQ(step(x, y), (x == 2 && y == 2) ? 0 : 999);
}

TEST_F(PathMaps, ALimitedMapStopsAtTheLimitAndKeepsIt) {
    size(10, 1);
    worldmap.create_limited_pathmap(0, 1, 0, 0, 3);
    EXPECT_EQ(worldmap.pathmap_limit, 3);
    // The limit is inclusive: a tile costing exactly 3 is reached, and the next one is not.
    EXPECT_EQ(step(3, 0), 3);
    EXPECT_EQ(step(4, 0), 999);
    // An unlimited map ignores the stored limit but doesn't clear it, so (9,0) is reached at 9
    // while pathmap_limit is still 3.
    worldmap.create_pathmap(0, 1, 0, 0);
    EXPECT_EQ(worldmap.pathmap_limit, 3);
    EXPECT_EQ(step(9, 0), 9);
}

TEST_F(PathMaps, BackupAndRestore) {
    size(4, 4);
    worldmap.create_pathmap(0, 1, 0, 0);
    worldmap.backup_pathmap();
    worldmap.create_pathmap(0, 1, 3, 3);
    // Three steps across and three down at 1 each. Seeing 6 here proves the second map replaced
    // the first before the restore.
    EXPECT_EQ(step(0, 0), 6);
    worldmap.restore_pathmap();
    EXPECT_EQ(step(0, 0), 0);
    EXPECT_EQ(step(3, 3), 6);
}

// Random ground of every land class, units of four players on two teams.
void random_world(int l, int h) {
    // Repeated entries weight the draw: plain comes up 3 times in 20, road, sea and shipyard twice
    // each.
    static const int grounds[] = {PLAIN, PLAIN, PLAIN, ROAD, ROAD, ROUGH, 20, MOUNTAIN, RIVER, SEA, SEA, SHOAL, SHOAL + 26,
                                  HQ, FACTORY, SHIPYARD, SHIPYARD, TELEPORT, WALL, TELEPORT + 3};
    worldmap.reset();
    worldmap.l = l;
    worldmap.h = h;
    for (int x = 0; x < l; ++x)
        for (int y = 0; y < h; ++y) {
            const int v = grounds[qv_rand() % int(sizeof grounds / sizeof *grounds)];
            // A ground code holds the type in its hundreds and the subtype in the rest, so 20
            // becomes type 0, subtype 20.
            worldmap.tile[x][y].change_type(v / 100, v % 100);
        }
    for (int p = 0; p < 4; ++p) {
        player[p].clear_units();
        player[p].number = qv_rand() % 3;
        player[p].team = qv_rand() % 2;
        const int n = qv_rand() % 8;
        for (int i = 0; i < n; ++i) {
            const int x = qv_rand() % l, y = qv_rand() % h;
            // A tile that already holds a unit is skipped, so no two units share one and a player
            // may end up with fewer than n.
            if (worldmap.tile[x][y].unit == -1) player[p].create_unit(qv_rand() % TYPES, x, y, p);
        }
    }
}

TEST_F(PathMaps, TheSearchGivesTheRelaxationsStepsOnRandomMaps) {
    short want[MAP_MAX_L][MAP_MAX_H];
    for (int round = 0; round < 300; ++round) {
        const int l = 1 + qv_rand() % 24, h = 1 + qv_rand() % 24;
        random_world(l, h);
        const int plyr = qv_rand() % 4, mtype = qv_rand() % MOVE_TYPES;
        const int sx = qv_rand() % l, sy = qv_rand() % h;
        const bool limited = qv_rand() % 2 == 0;
        // The limit is set even for unlimited rounds, where both methods have to ignore it.
        worldmap.pathmap_limit = 1 + qv_rand() % 14;
        worldmap.create_pathmap_recursive(plyr, mtype, sx, sy, limited);
        // Both methods write to the same step fields, so the relaxation's result is saved before
        // the search runs.
        for (int x = 0; x < l; ++x)
            for (int y = 0; y < h; ++y) want[x][y] = worldmap.tile[x][y].step;
        worldmap.create_pathmap(plyr, mtype, sx, sy, limited);
        int wrong = 0;
        for (int x = 0; x < l; ++x)
            for (int y = 0; y < h; ++y) wrong += worldmap.tile[x][y].step != want[x][y];
        // Mismatches are counted first, so a failing round gives one message with the values that
        // describe it, and the test stops there.
        ASSERT_EQ(wrong, 0) << "round " << round << ": " << l << "x" << h << " player " << plyr << " type " << mtype
                            << " from " << sx << "," << sy << (limited ? " limited" : "");
    }
}

// Path maps one after another on one world, the map resized now and then
// without a reset and some starts off it: each leaves every tile of the
// array, on the map and off it, as the relaxation that resets the whole map.
TEST_F(PathMaps, PathMapsInARowLeaveEveryTileAsAFullResetWould) {
    static _map before;  // too big for the stack
    short want[MAP_MAX_L][MAP_MAX_H];
    random_world(MAP_MAX_L, MAP_MAX_H);
    for (int round = 0; round < 400; ++round) {
        if (round % 20 == 0) {
            worldmap.l = 1 + qv_rand() % MAP_MAX_L;
            worldmap.h = 1 + qv_rand() % MAP_MAX_H;
        }
        const int plyr = qv_rand() % 4, mtype = qv_rand() % MOVE_TYPES;
        // The + 1 lets a start fall one column or row past the used size, which covers starts off
        // the map.
        const int sx = qv_rand() % (worldmap.l + 1), sy = qv_rand() % (worldmap.h + 1);
        const bool limited = qv_rand() % 5 != 0;
        const int limit = qv_rand() % 16;
        // Restoring this copy gives the search the same old steps the relaxation started from.
        // Without it, the search would begin on the relaxation's finished answer, and tiles it
        // failed to reset could go unnoticed. The search's own result then stays in worldmap as
        // the leftover state for the next round.
        before = worldmap;
        worldmap.pathmap_limit = limit;
        worldmap.create_pathmap_recursive(plyr, mtype, sx, sy, limited);
        for (int x = 0; x < MAP_MAX_L; ++x)
            for (int y = 0; y < MAP_MAX_H; ++y) want[x][y] = worldmap.tile[x][y].step;
        worldmap = before;
        if (limited)
            worldmap.create_limited_pathmap(plyr, mtype, sx, sy, limit);
        else
            worldmap.create_pathmap(plyr, mtype, sx, sy);
        int wrong = 0;
        // The loops cover the whole array, not just l by h, so a stray write outside the used size
        // counts as wrong too.
        for (int x = 0; x < MAP_MAX_L; ++x)
            for (int y = 0; y < MAP_MAX_H; ++y) wrong += worldmap.tile[x][y].step != want[x][y];
        ASSERT_EQ(wrong, 0) << "round " << round << ": " << worldmap.l << "x" << worldmap.h << " player " << plyr
                            << " type " << mtype << " from " << sx << "," << sy
                            << (limited ? " limited to " + std::to_string(limit) : "");
    }
}

TEST_F(PathMaps, TilesOutsideTheUsedSizeAreLeftAlone) {
    size(3, 3);
    // 77 is a marker in the column just right of the 3 wide map, next to the start at (2,0), where
    // a missing bounds check would overwrite it.
    worldmap.tile[3][0].step = 77;
    worldmap.create_pathmap(0, 1, 2, 0);
    EXPECT_EQ(worldmap.tile[3][0].step, 77);
    // A start off the map reaches nothing and writes nothing off it.
    worldmap.create_pathmap(0, 1, 3, 0);
    EXPECT_EQ(step(2, 0), 999);
    EXPECT_EQ(worldmap.tile[3][0].step, 77);
}

TEST_F(PathMaps, RouteCostAndLoops) {
    size(6, 6);
    terrain(2, 1, MOUNTAIN);
    _unit* u = place(0, INFANTRY, 1, 1);
    movelist = {1, 1, 2};  // (2,1) mountain, (3,1), (3,2)
    // The tile the unit stands on is not charged: 2 for the mountain, then 1 and 1.
    EXPECT_EQ(list_distance(u), 4);
    EXPECT_FALSE(move_overlap(u));
    movelist = {1, 4};  // back onto its own tile: not entered before
    EXPECT_FALSE(move_overlap(u));
    movelist = {1, 2, 4, 3};  // a loop back onto its own tile, then onto (1,0)
    EXPECT_FALSE(move_overlap(u));
    // The route enters (2,1), (2,2), (1,2), (1,1) and then (2,1) a second time. Only entered tiles
    // count, so the overlap appears with the fifth step.
    movelist = {1, 2, 4, 3, 1};
    EXPECT_TRUE(move_overlap(u));
}

}  // namespace
}  // namespace rules
