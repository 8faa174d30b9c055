// The computer player's moves and searches: edges of the map, unreachable
// goals, reachability against a brute-force reference, the path map left as
// it was, and the price-weighted damage estimates.
#include <set>

#include "ai_fixture.h"
#include "core/pathmap.h"

namespace aitest {
namespace {

class Searches : public Ai {};

// The wall covers column 3 from top to bottom. The two searches answer differently when there is
// no way: closest_move gives the unit's own tile, closest_move_to_destination gives (-1,-1), so a
// caller can't test both results alike.
TEST_F(Searches, AnUnreachableTargetLeavesTheUnitWhereItIs) {
    draw({"...#....", "...#....", "...#...."});
    _unit* u = place(0, TANK, 0, 1);
    pathmap_for(u);
    const _loc l = closest_move(0, u->number, 1, 0, 1, 6, 1, -1);
    EXPECT_EQ(text(l), "(0,1)");
    EXPECT_EQ(text(closest_move_to_destination(0, u->number, 1, u->move, 0, 1, _loc{6, 1}, 0)), "(-1,-1)");
}

// The goal (3,0) is taken and so is (2,0), which leaves (1,0) as the nearest free tile. The map is
// one row high, so most tiles around the goal lie off it.
TEST_F(Searches, RingsAroundATakenTileStayOnTheMap) {
    draw({"...."});
    _unit* u = place(0, INF, 0, 0);
    place(0, INF, 2, 0);
    place(0, INF, 3, 0);
    pathmap_for(u);
    // Tiles past the used map keep whatever an earlier, bigger map left.
    worldmap.tile[4][0].step = 0;
    // With a step of 0 these two tiles beside the goal look cheaper to reach than any on the map,
    // so a search that forgets the map's edge would choose one of them.
    worldmap.tile[3][1].step = 0;
    EXPECT_EQ(text(closest_move(0, u->number, 0, 0, 0, 3, 0, -1)), "(1,0)");
    // Units are named by player times 100 plus their index, so 300 is the first unit of player 3.
    // No such unit stands here, and the answer stays as it was with -1.
    EXPECT_EQ(text(closest_move(0, u->number, 0, 0, 0, 3, 0, 300 + 0)), "(1,0)") << "ignore names a unit of player 3";
    // Here the code is that of the unit on the goal. Its tile then counts as free, and the three
    // steps to it are within the infantry's move.
    EXPECT_EQ(text(closest_move(0, u->number, 0, 0, 0, 3, 0, any_unit_here(3, 0))), "(3,0)")
        << "the ignored unit's tile is the end";
}

TEST_F(Searches, LaterMovesWalkAFreshPathMapFromTheUnitsRealTile) {
    draw({"......", "......", "......"});
    _unit* u = place(0, INF, 0, 0);
    pathmap_for(u);
    // The path map above still starts at (0,0), three steps from the goal. From (0,2) the way is
    // three across and two up, hence the five steps expected below.
    u->set_tiles(0, 2);  // where its first move of the set took it
    ASSERT_TRUE(set_best_path(u, 3, 0));
    int x = 0, y = 2;
    // Replays the moves from the real tile; step_direction changes x and y in place.
    for (int d : u->get_movelist()) step_direction(d, x, y);
    EXPECT_EQ(text(_loc{x, y}), "(3,0)");
    EXPECT_EQ(u->get_movelist().size(), 5u);

    draw({"...#..", "...#..", "...#.."});
    // A recognisable list, to show that a failed search doesn't overwrite it.
    u->set_moves({2});
    EXPECT_FALSE(set_best_path(u, 5, 0));
    EXPECT_EQ(u->get_movelist(), std::vector<int>({2})) << "no way: the moves are untouched, never -1";
}

TEST_F(Searches, LandersFindShoalsAtEveryDistanceTheMapHas) {
    // All sea, with one shoal and one plain tile in opposite corners.
    std::vector<std::string> rows(3, std::string(31, '~'));
    rows[0][0] = 's';
    rows[2][30] = '.';
    draw(rows);
    _unit* l = place(0, LANDER, 15, 1);
    pathmap_for(l);
    // From the far corner the shoal is 32 tiles off, more than the map's 31 columns.
    EXPECT_EQ(text(closest_beach_for_lander(0, 30, 2, l)), "(0,0)");
}

TEST_F(Searches, TransportSearchesOfferOnlyCarriersThatCanTakeTheUnit) {
    struct carrier_case {
        const char* what;
        int type;
        bool takes;
    } cases[] = {{"an APC", APC, true}, {"a transport copter", TCOPTER, true}, {"a lander", LANDER, true},
                 {"a carrier of nothing a foot unit is", ODDCARRIER, false}};
    for (const carrier_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        draw({"........", "........"});
        _unit* inf = place(0, INF, 0, 0);
        _unit* t = place(0, c.type, 2, 0);
        // Done for all types, also the ones that are no landers. For the odd carrier this means
        // the lander search further down has to turn it down even though it is in the list.
        lander.push_back(t);
        pathmap_for(inf);
        _loc dest = NO_LOC;
        // Picks the search that belongs to the carrier: base 0 is looked for as an APC, base 1 as
        // a copter, base 2 as a lander.
        const int base = unitstats[c.type].basetype;
        _loc found;
        if (base == 0)
            found = empty_APC_nearby(inf, inf->move);
        else if (base == 1)
            found = closest_move_to_empty_copter(0, inf->number, 0, inf->move, 0, 0, &dest);
        else
            found = closest_move_to_available_lander(0, inf->number, 0, inf->move, 0, 0, &dest);
        // The answer is the carrier's own tile, two steps off and so within the infantry's move of
        // 3.
        EXPECT_EQ(text(found), c.takes ? "(2,0)" : "(-1,-1)");
        // The odd carrier is of base 0: the other searches don't see it either.
        if (!c.takes) {
            EXPECT_EQ(text(closest_move_to_empty_copter(0, inf->number, 0, 3, 0, 0, &dest)), "(-1,-1)");
            EXPECT_EQ(text(closest_move_to_available_lander(0, inf->number, 0, 3, 0, 0, &dest)), "(-1,-1)");
        }
    }
}

// ---------------------------------------------------------------------------
// Reachability

// Every tile that ground of the move type connects with (sx, sy), by sweeping
// the map until nothing changes.
std::set<std::pair<int, int>> brute_reach(int plyr, int mtype, int sx, int sy) {
    // The start belongs to the set whatever its ground, even where the move type couldn't enter
    // it.
    std::set<std::pair<int, int>> in = {{sx, sy}};
    for (bool grew = true; grew;) {
        grew = false;
        for (int x = 0; x < worldmap.l; ++x)
            for (int y = 0; y < worldmap.h; ++y) {
                // A cost of 99 or more means the ground can't be entered. Units are not looked at,
                // just as the searches under test ignore them.
                if (in.count({x, y}) || moves_needed(mtype, x, y, plyr) >= 99) continue;
                // Neighbours off the map need no check: they are never put in the set, so they
                // can't be found in it.
                for (auto n : {std::pair<int, int>{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
                    if (in.count(n)) {
                        in.insert({x, y});
                        // A new tile may connect others that this sweep has already passed, so
                        // another sweep is due.
                        grew = true;
                        break;
                    }
            }
    }
    return in;
}

// Draws 120 random maps and compares the two searches with brute_reach. The reference asks the
// same enemy_building and friendly_building, so what is tested is the reaching, not what counts as
// a building of either side.
TEST_F(Searches, ReachableBuildingsAgreeWithABruteForceReference) {
    const char ground[] = {'.', '.', '.', '^', 'r', '~', '~', 's', '#', 'w'};
    // Own, enemy and unowned buildings are mixed, so that each of the two searches also meets
    // buildings it must pass by.
    const char builds[] = {'H', 'F', 'h', 'f', 'd', '2', '1', 'y'};
    // A fixed seed, so a failing trial comes up again under the same number.
    qv_srand(2024);
    int yes = 0, no = 0;
    for (int trial = 0; trial < 120; ++trial) {
        // Widths run from 4 to 15 and heights from 3 to 11.
        const int l = 4 + qv_rand() % 12, h = 3 + qv_rand() % 9;
        std::vector<std::string> rows(size_t(h), std::string(size_t(l), '.'));
        // About one tile in twelve is a building. Repeated letters in the list weigh the draw: sea
        // stands there twice and comes up twice as often as mountain.
        for (auto& r : rows)
            for (char& c : r) c = qv_rand() % 12 == 0 ? builds[qv_rand() % 8] : ground[qv_rand() % 10];
        for (auto& r : rows)
            for (char& c : r)
                if (c == 'w') c = '.';
        draw(rows);
        for (int x = 0; x < l; ++x)
            for (int y = 0; y < h; ++y)
                if (rows[size_t(y)][size_t(x)] == 'w') worldmap.tile[x][y].change_type(1, 0);
        if (qv_rand() % 3 == 0) place(1, TANK, qv_rand() % l, qv_rand() % h);  // units never block it
        // The start may fall on any tile, a wall included.
        const int mtype = qv_rand() % 7, sx = qv_rand() % l, sy = qv_rand() % h;
        const bool cap = qv_rand() % 2 == 0;
        const int non_city = qv_rand() % 2;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mtype " << mtype << " from " << sx << "," << sy);

        const auto reach = brute_reach(0, mtype, sx, sy);
        bool enemy = false, own = false;
        for (auto t : reach) {
            enemy = enemy || enemy_building(0, t.first, t.second, cap, non_city);
            own = own || friendly_building(0, t.first, t.second);
        }
        const _loc e = reachable_enemy_building(0, mtype, sx, sy, cap, non_city);
        const _loc f = reachable_friendly_building(0, mtype, sx, sy);
        // Several buildings may be in reach and the search is free to name any of them, so it is
        // only compared whether there is one. The tile it names is then checked for being
        // reachable and of the right kind.
        ASSERT_EQ(is_loc(e), enemy);
        ASSERT_EQ(is_loc(f), own);
        if (is_loc(e)) {
            EXPECT_TRUE(reach.count({e.x, e.y}));
            EXPECT_TRUE(enemy_building(0, e.x, e.y, cap, non_city));
        }
        if (is_loc(f)) {
            EXPECT_TRUE(reach.count({f.x, f.y}) && friendly_building(0, f.x, f.y));
        }
        (enemy ? yes : no) += 1;
    }
    // Without enough maps of both outcomes the agreement would prove little.
    EXPECT_GT(yes, 10);
    EXPECT_GT(no, 10);
}

// Two columns of sea split the map, and each half is asked about separately. From (5,1) the answer
// is the HQ at (6,0), never the building at (0,0) across the water.
TEST_F(Searches, ReachabilityEdges) {
    draw({"f..~~.h", "...~~.."});
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 0, 0, false)), "(0,0)") << "the start itself, unsearched";
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 1, 1, false)), "(0,0)");
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 5, 1, false)), "(6,0)");
    EXPECT_EQ(text(reachable_enemy_building(0, 0, 5, 1, false, 0)), "(6,0)");
    draw({"1..~~.h", "...~~.."});
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 1, 1, false)), "(-1,-1)") << "across water, and unowned needs cap";
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 1, 1, true)), "(0,0)");
    draw({"d..~~.h", "...~~.."});
    // The last argument decides about the derrick: 0 accepts it, 1 refuses it.
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 1, 1, false, 0)), "(0,0)");
    EXPECT_EQ(text(reachable_enemy_building(0, 1, 1, 1, false, 1)), "(-1,-1)") << "a derrick is no base";
}

// ---------------------------------------------------------------------------
// What-if searches leave the path map as they found it

TEST_F(Searches, DeliberationsAndThreatsLeaveTheStepGridUnchanged) {
    // One map with something for many of the checks: teleports at (5,0) and (12,6), an own, an
    // enemy and an unowned factory, a derrick ringed by mountains, and a shore with shoals for the
    // landers.
    draw({"H....T......~~~~~~~~",
          ".F...........~~~~~~~",
          "......^^^....s~~~~~~",
          "...2..^d^....ss~~~~~",
          "......^^^.....s~~~~~",
          "..r.r.........s~~~~~",
          "............T.ss~~~~",
          "..f.........h..s~~~~"});
    // Sturdy and weak, damaged, loaded and empty, near the HQ and far.
    std::vector<_unit*> mine = {place(0, INF, 1, 0),     place(0, TANK, 2, 1, 4.0f), place(0, TANK, 3, 0),
                                place(0, ARTY, 4, 2),    place(0, APC, 1, 1),        place(0, INF, 5, 0, 3.0f),
                                place(0, INF, 6, 0, 4.0f), place(0, TCOPTER, 8, 1),  place(0, LANDER, 17, 3),
                                place(0, GUNSHIP, 9, 4), place(0, LANDER, 18, 5)};
    // Indices into the list above: 4 is the APC, 8 a lander filled with two units, 10 a lander
    // with one place left.
    load(mine[4], 0, INF);
    load(mine[8], 0, INF);
    load(mine[8], 1, TANK);
    load(mine[10], 0, INF);
    place(1, TANK, 5, 3);
    place(1, INF, 10, 6);
    place(1, ARTY, 12, 5);
    place(1, APC, 2, 6);
    // Landers are the only type the fixture gives move type 6.
    for (_unit* u : mine)
        if (unitstats[u->type].movetype == 6) lander.push_back(u);
    capital = find_capital(0);
    for (bool threat : {false, true}) {
        HQ_threat = threat;
        need_transport.clear();
        for (_unit* u : mine) {
            SCOPED_TRACE(testing::Message() << unitstats[u->type].name << " at " << u->tilex << "," << u->tiley);
            pathmap_for(u);
            // Set after the path map is built, so a search that changes the limit and doesn't put
            // it back shows up at the end.
            worldmap.pathmap_limit = 17;
            std::vector<short> before;
            // Covers the whole array and not just the 20 by 8 tiles in use, so that a stray write
            // beyond the drawn map is noticed too.
            for (int x = 0; x < MAP_MAX_L; ++x)
                for (int y = 0; y < MAP_MAX_H; ++y) before.push_back(worldmap.tile[x][y].step);
            // Called directly because decide() would build the path map anew after the snapshot
            // was taken.
            ponder_action(u);
            // True whatever the answer; it is here to run enemy_threat between the two snapshots.
            EXPECT_TRUE(enemy_threat(0) || !enemy_threat(0));
            std::vector<short> after;
            for (int x = 0; x < MAP_MAX_L; ++x)
                for (int y = 0; y < MAP_MAX_H; ++y) after.push_back(worldmap.tile[x][y].step);
            EXPECT_EQ(before, after);
            EXPECT_EQ(worldmap.pathmap_limit, 17);
        }
    }
}

// ---------------------------------------------------------------------------
// Price-weighted damage

struct cost_case {
    const char* what;
    int attacker, defender;
    char attacker_ground, defender_ground;
    float defender_health;
    // Tenths of health lost times the price of the unit losing them: 40 tenths off an infantry of
    // price 100 make 4000.
    int damage_cost, attacker_cost;
};

// In the open the infantry keeps 6 of its 10 health and strikes back with 5 * 6 / 10 = 3 tenths,
// times 700 for the tank. A mountain takes off four tenths of the damage: 40 becomes 24, the
// infantry keeps 7.6 and its counter grows to 3.8. At health 4 the blow takes all there is, so no
// counter follows.
TEST_F(Searches, DamageEstimatesWeighDamageByPrice) {
    // Tank on infantry: 40 tenths, infantry hits back 5 tenths for each of its health points left.
    const cost_case cases[] = {
        {"in the open", TANK, INF, '.', '.', 10, 100 * 40, 700 * 3},
        {"a mountain shields the defender", TANK, INF, '.', '^', 10, 100 * 24, int(700 * (5 * 7.6f / 10))},
        {"and the attacker from the counter", TANK, INF, '^', '.', 10, 100 * 40, int(700 * (3 - 4 * 3 / 10.0f))},
        {"a defender expected to die strikes nothing back", TANK, INF, '.', '.', 4, 100 * 40, 0},
        {"a ranged defender strikes nothing back", TANK, ARTY, '.', '.', 10, 600 * 40, 0},
        {"an air defender has no ground to hide in", TANK, GUNSHIP, '.', '^', 10, 900 * 40,
         int(700 * (5 * 6 / 10.0f))},
        {"an air attacker has none either", GUNSHIP, INF, '.', '^', 10, 100 * 24, int(900 * (40 * 7.6f / 10))},
    };
    for (const cost_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        draw({std::string(1, c.attacker_ground) + c.defender_ground});
        _unit* a = place(0, c.attacker, 0, 0);
        _unit* d = place(1, c.defender, 1, 0, c.defender_health);
        EXPECT_EQ(get_damage_cost(a, d), c.damage_cost);
        // The arguments keep their order, attacker first, though it is now the attacker's loss
        // that is priced.
        EXPECT_EQ(get_return_damage_cost(a, d), c.attacker_cost);
        const _aitarget t = aitarget_here(a, 1, 0);
        EXPECT_EQ(t.type, c.defender);
        EXPECT_EQ(t.damage_cost, c.damage_cost);
    }
    SetUp();
    draw({".."});
    _unit* a = place(0, TANK, 0, 0);
    place(0, INF, 1, 0);
    EXPECT_EQ(aitarget_here(a, 1, 0).type, -1) << "an own unit";
    player[1].team = 0;
    place(1, INF, 1, 0);
    EXPECT_EQ(aitarget_here(a, 2, 0).type, -1) << "off the map";
}

}  // namespace
}  // namespace aitest
