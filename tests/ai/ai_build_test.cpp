// Unit purchasing: the ratio, the choice at a building, the buildings in
// order of the enemy's distance, room around them, and a turn's purchases.
#include "ai_fixture.h"

#include <array>

#include "ai/ai_build.h"
#include "core/logic.h"

namespace aitest {
namespace {

// Gives army 0 every unit type and starts from an empty purchasing profile and no cash, so each
// test states just the weights, limits and money it depends on. theai is shared, which is why it
// is emptied again afterwards.
class Buying : public Ai {
protected:
    void SetUp() override {
        // The base set-up runs first so that it cannot undo the changes below.
        Ai::SetUp();
        for (int t = 0; t < TYPES; ++t) unitstats[t].isarmy[0] = true;
        theai = _ai_type();
        player[0].cash = 0;
    }
    void TearDown() override {
        theai = _ai_type();
        Ai::TearDown();
    }
    static void want(int type, int weight, int limit) {
        theai.weight[type] = weight;
        theai.limit[type] = limit;
    }
    static int count(int plyr, int type) {
        int n = 0;
        // Adds 1 for each unit in play of the type; slots of units that are gone are skipped.
        for (const _unit& u : player[plyr].unit) n += u.exists == 1 && u.type == type;
        return n;
    }
    static _tile* at(int x, int y) { return &worldmap.tile[x][y]; }
};

TEST_F(Buying, RatioFavoursWeightAndStopsAtTheLimit) {
    // The first three figures fit (owned + 1) * 1.5 / weight: 1.5 / 3 = 0.5, 3 / 3 = 1 and 7.5 / 1
    // = 7.5. The lower ratio is preferred, so 10000 puts a type last once it is at its limit or
    // has no positive weight.
    const struct { int weight, limit, owned; float ratio; } cases[] = {
        {3, 5, 0, 0.5f}, {3, 5, 1, 1.0f}, {1, 5, 4, 7.5f}, {3, 5, 5, 10000}, {0, 5, 0, 10000}, {-2, 5, 0, 10000},
    };
    for (auto c : cases)
        EXPECT_FLOAT_EQ(get_ratio(c.weight, c.limit, c.owned), c.ratio) << c.weight << "/" << c.limit << "/" << c.owned;
}

// The land factory at (1, 1); what is bought there, and what it costs.
TEST_F(Buying, TheProfileChoosesTheTypeAtAFactory) {
    struct Case {
        const char* what;
        int cash;
        std::vector<std::array<int, 3>> profile;  // type, weight, limit
        std::vector<int> owned;                   // types already in play
        int bought;                               // -1: nothing
    };
    // The weights are picked so that each rule tips the result. A missing capturer of weight 1
    // scores 1.5 / 8 = 0.19 and beats the tank's 1.5 / 7 = 0.21; with one owned it scores 3 / 2 =
    // 1.5 and loses. With 600 in cash the tank's 0.15 doubles to 0.30: that loses to artillery of
    // weight 6 at 0.25, but beats weight 2 at 0.75, and then nothing is bought.
    const Case cases[] = {
        {"every weight 0: the first buildable type", 1000, {}, {}, INF},
        {"the heaviest weight", 1000, {{TANK, 10, 5}, {ARTY, 2, 5}}, {}, TANK},
        {"a type at its limit gives way", 1000, {{TANK, 10, 1}, {ARTY, 2, 5}}, {TANK}, ARTY},
        {"a capturer the player lacks scores an eighth", 1000, {{INF, 1, 5}, {TANK, 7, 5}}, {}, INF},
        {"a capturer it has scores a half", 1000, {{INF, 1, 5}, {TANK, 7, 5}}, {INF}, TANK},
        {"an unaffordable type scores double and loses", 600, {{TANK, 10, 5}, {ARTY, 6, 5}}, {}, ARTY},
        {"an unaffordable winner buys nothing", 600, {{TANK, 10, 5}, {ARTY, 2, 5}}, {}, -1},
        {"everything at its limit: still the first", 1000, {{INF, 1, 0}, {TANK, 5, 0}}, {}, INF},
        {"nothing affordable", 50, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (_player& p : player) p.clear_units();
        draw({".....", ".F...", "....."});
        theai = _ai_type();
        for (auto w : c.profile) want(w[0], w[1], w[2]);
        // Owned units stand from column 3 on, outside the ring of tiles around the factory, so
        // they never take the room a purchase needs.
        int x = 3;
        for (int t : c.owned) place(0, t, x++, 2);
        player[0].cash = c.cash;
        // Fresh statistics, so that produced and spent show this single purchase.
        player[0].stats = _uselessstats();
        // For a case that buys nothing the type counted here does not matter, as the count is not
        // used.
        const int before = count(0, c.bought < 0 ? INF : c.bought);
        EXPECT_EQ(build_best_unit(at(1, 1)), c.bought >= 0);
        if (c.bought < 0) {
            EXPECT_EQ(player[0].cash, c.cash);
            continue;
        }
        EXPECT_EQ(count(0, c.bought), before + 1);
        EXPECT_EQ(player[0].cash, c.cash - unitstats[c.bought]._price);
        EXPECT_EQ(player[0].stats.produced, 1);
        EXPECT_EQ(player[0].stats.spent, unitstats[c.bought]._price);
    }
}

// What the build menu would offer a human at that building: its base type,
// the army's types, nothing above the game's tech level.
TEST_F(Buying, EachBuildingKindBuildsItsOwnBaseTypeUpToTheGamesTechLevel) {
    struct Case {
        int techlevel;
        int airfield, shipyard;  // the type bought there, -1 for nothing
    };
    // The gunship needs level 2 and the lander level 3, set below. At level 1 the airfield
    // therefore falls back to the transport although the profile wants gunships, and the shipyard
    // has nothing to offer until level 3.
    const Case cases[] = {{1, TCOPTER, -1}, {2, GUNSHIP, -1}, {3, GUNSHIP, LANDER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.techlevel);
        for (_player& p : player) p.clear_units();
        draw({".....", ".A.Y~", "...~~"});
        game->techlevel = c.techlevel;
        for (int t = 0; t < TYPES; ++t) unitstats[t].techlevel = 1;
        unitstats[GUNSHIP].techlevel = 2;
        unitstats[LANDER].techlevel = 3;
        theai = _ai_type();
        want(GUNSHIP, 9, 5);
        player[0].cash = 5000;
        EXPECT_EQ(build_best_unit(at(1, 1)), c.airfield >= 0);
        if (c.airfield >= 0) {
            EXPECT_EQ(count(0, c.airfield), 1);
        }
        // Counting both aircraft together also catches a second, unwanted purchase.
        EXPECT_EQ(count(0, GUNSHIP) + count(0, TCOPTER), c.airfield >= 0 ? 1 : 0) << "one purchase, of that type";
        EXPECT_EQ(build_best_unit(at(3, 1)), c.shipyard >= 0);
        EXPECT_EQ(count(0, LANDER), c.shipyard >= 0 ? 1 : 0);
    }
    // The game is still at level 3 from the last case, so the refusal comes from the army flag and
    // not from the tech level.
    unitstats[LANDER].isarmy[0] = false;
    EXPECT_FALSE(build_best_unit(at(3, 1))) << "no type of the army for a shipyard";
}

TEST_F(Buying, RoomAroundABuilding) {
    draw({"...", ".F.", "..."});
    EXPECT_TRUE(same_loc(empty_build_space(1, 1, 1), _loc{0, 0})) << "first in row order";
    // Fills the eight tiles around the factory, leaving the factory's own tile as the last choice.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1) place(1, TANK, x, y);
    EXPECT_TRUE(same_loc(empty_build_space(1, 1, 1), _loc{1, 1})) << "the building itself";
    place(1, TANK, 1, 1);
    EXPECT_TRUE(same_loc(empty_build_space(1, 1, 1), NO_LOC));
    // Around the corner just four tiles exist, and all are taken.
    EXPECT_TRUE(same_loc(empty_build_space(0, 0, 1), NO_LOC)) << "clipped to the map";
    draw({"~~~", "~F~", "~~~"});
    EXPECT_TRUE(same_loc(empty_build_space(1, 1, 1), _loc{1, 1})) << "tanks don't swim";
    // The last argument decides which ground is acceptable: 1 refused the water above, 6 takes it.
    EXPECT_TRUE(same_loc(empty_build_space(1, 1, 6), _loc{0, 0}));
}

TEST_F(Buying, BuildingsInOrderOfTheEnemysDistance) {
    draw({"F.........F.....", "................", "F..........f...."});
    // From (10, 0) the enemy is 4 columns and 1 row away, a distance of 5. From column 0 it is at
    // least 14 away, beyond the search range of 10, which gives 99.
    place(1, TANK, 14, 1);
    const std::vector<_tile*> list = factories_nearest_enemy(0);
    ASSERT_EQ(list.size(), 3u) << "the other player's factory is not listed";
    EXPECT_EQ(list[0], at(10, 0));
    EXPECT_EQ(list[1], at(0, 0)) << "no enemy within 10: 99, ties in row order";
    EXPECT_EQ(list[2], at(0, 2));
    EXPECT_EQ(closest_enemy_distance(0, 10, 0, 10), 5);
    EXPECT_EQ(closest_enemy_distance(0, 0, 0, 10), 99);
    player[1].team = player[0].team;
    EXPECT_EQ(closest_enemy_distance(0, 10, 0, 10), 99) << "a team-mate is no enemy";

    place(0, TANK, 10, 0);
    EXPECT_EQ(factories_nearest_enemy(0).size(), 2u) << "a building with a unit on it is not free";
    // Works on a copy, because the full list of three is needed again below.
    std::vector<_tile*> refreshed = list;
    refresh_factory_list(refreshed);
    EXPECT_EQ(refreshed.size(), 2u);
    EXPECT_TRUE(without_factory_types(list, 2).empty());
    // Equal distances keep the order they were given in: (0, 2) stays ahead of (10, 0), which row
    // order would reverse.
    const std::vector<_tile*> sorted = sort_factories({{_loc{0, 0}, 99}, {_loc{0, 2}, 3}, {_loc{10, 0}, 3}});
    EXPECT_EQ(sorted, (std::vector<_tile*>{at(0, 2), at(10, 0), at(0, 0)}));
}

TEST_F(Buying, ATurnsPurchasesOneACall) {
    draw({"........", ".F....A.", "........"});
    place(1, TANK, 7, 2);
    want(TANK, 5, 9);
    want(GUNSHIP, 5, 9);
    // Enough for one gunship at 900 and one tank at 700, with 100 left over.
    player[0].cash = 1700;
    EXPECT_TRUE(make_new_units(0));
    EXPECT_EQ(count(0, GUNSHIP), 1) << "the airfield is nearer the enemy";
    EXPECT_EQ(player[0].cash, 800);
    EXPECT_TRUE(make_new_units(0)) << "another gunship isn't affordable: the factory is tried";
    EXPECT_EQ(count(0, GUNSHIP), 1);
    EXPECT_EQ(count(0, TANK), 1);
    EXPECT_EQ(player[0].cash, 100);
    // The tank's ratio is 3 / 5 = 0.6, doubled to 1.2 because 100 does not pay for it. The
    // capturer has no weight in this profile, so its score stays far higher and it is not bought
    // although the money would do.
    EXPECT_FALSE(make_new_units(0)) << "a second tank, at double its ratio, still beats the capturer it can't pay";
    EXPECT_EQ(count(0, INF), 0);
    EXPECT_EQ(player[0].cash, 100);
}

TEST_F(Buying, FiftyUnitsIsTheCap) {
    draw({"............", ".F..........", "............", "............", "............", "............",
          "............"});
    for (int i = 0; i < 49; ++i) place(0, ARTY, i % 12, 3 + i / 12);
    player[0].cash = 10000;
    // The result tells whether to call again, not whether something was bought: the purchase that
    // reaches the cap already returns false.
    EXPECT_FALSE(make_new_units(0)) << "the 50th is bought and then it stops";
    EXPECT_EQ(player[0].units_in_play(), 50);
    EXPECT_EQ(player[0].cash, 9900);
    // At the cap a further call leaves the cash alone.
    EXPECT_FALSE(make_new_units(0));
    EXPECT_EQ(player[0].cash, 9900);
}

}  // namespace
}  // namespace aitest
