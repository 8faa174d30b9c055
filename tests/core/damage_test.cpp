// The damage rules: raw damage, terrain defence, expected damage, the spread
// of a hit, blasts, burning trees, counter-attacks and attack delays.
#include <cmath>

#include "core/attackables.h"
#include "battle_support.h"

namespace world {
namespace {

using Damage = Duel;

// Attack and resist hold three kinds of damage, compared index by index; index 1 is fire. raw is
// the sum expected over all three.
struct RawCase {
    const char* what;
    int attack[3], resist[3];
    int raw;
};

// A kind whose attack is above its resist adds the difference. Otherwise it adds 10 * attack /
// resist, rounded towards zero, so 5 against 20 gives 2 and 30 against 40 gives 7. With resist 0
// the difference is used even for a negative attack, which avoids a division by zero.
TEST_F(Damage, RawDamageAddsEachKindByItsRule) {
    const RawCase cases[] = {
        {"difference of the kinds that beat the resist", {60, 0, 0}, {20, 10, 10}, 40},
        {"attack 5 against resist 20 scratches 2", {5, 0, 0}, {20, 10, 10}, 2},
        // No difference to add, so the ratio rule gives a full 10.
        {"an attack equal to the resist scratches 10", {0, 0, 35}, {20, 10, 35}, 10},
        {"attack 0 adds nothing whatever the resist", {0, 0, 0}, {20, 0, 5}, 0},
        {"fire beats a low fire resist", {0, 30, 0}, {50, 10, 50}, 20},
        {"fire below the resist scratches", {0, 15, 0}, {50, 30, 50}, 5},
        {"a negative attack lowers the sum", {60, -10, 0}, {20, 20, 10}, 35},
        {"a negative attack against resist 0 counts as its difference", {60, 0, -10}, {20, 10, 0}, 30},
        {"all three kinds", {30, 30, 30}, {10, 40, 60}, 20 + 7 + 5},
    };
    for (const RawCase& c : cases) {
        set_attack(a, c.attack[0], c.attack[1], c.attack[2]);
        set_resist(d, c.resist[0], c.resist[1], c.resist[2]);
        EXPECT_EQ(basic_damage(a, d), c.raw) << c.what;
    }
}

// The raw damage is 61 - 20 = 41, odd on purpose: halved as an integer it gives 20.
TEST_F(Damage, AShieldGeneratorOfTheDefendersTeamHalvesTheRawDamage) {
    set_attack(a, 61, 0, 0);
    set_resist(d, 20, 10, 10);
    _unit* gen = place(SHIELDGEN, 6, 8, 1);  // three tiles from the defender
    gen->shielding = true;
    EXPECT_EQ(basic_damage(a, d), 20);
    gen->shielding = false;
    EXPECT_EQ(basic_damage(a, d), 41);
    // A generator does not shield itself.
    gen->shielding = true;
    // With the defender's resist values the generator would also show 41 or 20, so 41 proves that
    // its own shield was left out.
    set_resist(gen, 20, 10, 10);
    EXPECT_EQ(basic_damage(a, gen), 41);
}

// Set and number are the two halves of a tile's code. In set 4 the HQ, number 0, gives 4 and the
// other buildings 3; a tile with no defence of its own gives 0.
TEST_F(Damage, TerrainDefenceByTile) {
    struct Case {
        int set, number, bonus;
    };
    const Case cases[] = {{0, 0, 0}, {0, 2, 2}, {0, 3, 1}, {0, 4, 4}, {0, 7, 0}, {1, 2, 0}, {2, 1, 1}, {2, 0, 0},
                          {3, 4, 0}, {4, 0, 4}, {4, 1, 3}, {4, 2, 3}, {4, 3, 3}, {4, 4, 3}, {6, 0, 0}};
    for (const Case& c : cases) {
        worldmap.tile[2][2].change_type(c.set, c.number);
        EXPECT_EQ(defbonus(2, 2), c.bonus) << c.set << "/" << c.number;
    }
}

// Damage is counted in tenths of a health point: raw * health / 10 * (10 - bonus) / 10. Raw 40 on
// trees, bonus 2, gives 32. The health factor doesn't drop below 0.2, so health 1 gives 40 * 0.2 *
// 0.8 = 6.4. Air units ignore the terrain, and the result is never negative.
TEST_F(Damage, ExpectedDamageScalesWithHealthAndTerrain) {
    struct Case {
        const char* what;
        float health;
        int attack0;
        int set, number;
        int defender_type;
        float expected;
    };
    const Case cases[] = {
        {"raw 40 on trees loses two tenths", 10, 60, 0, 2, TANK, 32},
        {"half health hits half", 5, 60, 0, 0, TANK, 20},
        {"health 1 still hits with a fifth", 1, 60, 0, 2, TANK, 6.4f},
        {"an air unit on an HQ takes it all", 10, 60, 4, 0, COPTER, 40},
        {"no raw damage, no damage", 10, 0, 0, 2, TANK, 0},
        {"negative raw damage is no damage", 10, -40, 0, 0, TANK, 0},
    };
    for (const Case& c : cases) {
        _unit* def = place(c.defender_type, 9, 9, 1);
        worldmap.tile[9][9].change_type(c.set, c.number);
        set_resist(def, 20, 10, 10);
        set_attack(a, c.attack0, 0, 0);
        a->health = c.health;
        EXPECT_NEAR(total_damage(a, def), c.expected, 1e-4) << c.what;
        // Taken off by hand, so that the next case finds (9, 9) empty and no kill is played out.
        def->exists = 0;
        worldmap.tile[9][9].unit = -1;
    }
}

// One roll from 0 to 9 shifts the hit by -5 to +4 tenths. The trees under the defender cut raw 40
// to 32, so a roll of 7 gives 34 tenths and leaves 6.6.
TEST_F(Damage, AHitsSpreadComesFromTheRuleStream) {
    worldmap.tile[6][5].change_type(0, 2);
    set_attack(a, 60, 0, 0);
    set_resist(d, 20, 10, 10);
    struct Case {
        int roll;
        float health;
    };
    // 32 expected, +roll - 5 tenths.
    for (const Case& c : {Case{7, 10 - 3.4f}, Case{0, 10 - 2.7f}, Case{9, 10 - 3.6f}}) {
        battleparams p;
        // The roll has to be queued before do_damage, which draws it.
        script_rule_rolls({c.roll});
        do_damage(a, d, &p, false);
        ASSERT_EQ(p.healths[0].size(), 1u);
        EXPECT_NEAR(p.get_health(0, _loc{6, 5}), c.health, 1e-4) << c.roll;
        // The last argument, false, marks the attack itself, which fills list 0; list 1 belongs to
        // the counter-attack.
        EXPECT_TRUE(p.healths[1].empty());
    }
}

// No damage and a roll of 0 make -5 tenths. That must not heal the defender, yet the entry is
// still written, with its full health.
TEST_F(Damage, ANegativeRollStillNamesTheDefenderWithItsHealth) {
    set_attack(a, 0, 0, 0);
    battleparams p;
    script_rule_rolls({0});
    do_damage(a, d, &p, false);
    // in_healths gives the position in the list, so 0 means found; -1 would mean absent.
    EXPECT_EQ(p.in_healths(0, _loc{6, 5}), 0);
    EXPECT_FLOAT_EQ(p.get_health(0, _loc{6, 5}), 10);
    // With no damage to take away the spread still adds up to four tenths.
    script_rule_rolls({9});
    do_damage(a, d, &p, false);
    EXPECT_NEAR(p.get_health(0, _loc{6, 5}), 9.6f, 1e-4);
    // The second hit used the same battleparams and replaced the tile's entry instead of adding
    // another.
    EXPECT_EQ(p.healths[0].size(), 1u);
}

// A blast divides the damage by distance + 1 and then adds the roll. Distance is the sum of the
// steps in x and y, so (8, 6) is 3 away from (6, 5) and outside radius 2.
TEST_F(Damage, ABlastHitsGroundUnitsAroundItsCentreByDistance) {
    unitstats[TANK].blastradius = 2;
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) worldmap.tile[x][y].change_type(0, 0);  // no defence
    set_attack(a, 60, 0, 0);
    // The attacker stands one tile from the centre and is hit like anyone else, so it needs known
    // resist values too.
    set_resist(a, 20, 10, 10);
    _unit* near = place(INFANTRY, 7, 5, 1);     // distance 1 from the centre
    _unit* far = place(INFANTRY, 8, 5, 2);      // distance 2
    _unit* air = place(COPTER, 6, 6, 1);        // air units are not caught
    _unit* outside = place(INFANTRY, 8, 6, 1);  // distance 3
    for (_unit* u : {near, far, air, outside}) set_resist(u, 20, 10, 10);
    battleparams p;
    // Row by row: the attacker itself at (5,5), then (7,5), then (8,5).
    script_rule_rolls({5, 9, 0});
    radial_damage(a, 6, 5, &p, false);
    EXPECT_NEAR(p.get_health(0, _loc{5, 5}), 10 - 2.0f, 1e-4);              // 40 / 2
    EXPECT_NEAR(p.get_health(0, _loc{7, 5}), 10 - 2.4f, 1e-4);              // 40 / 2 + 4
    EXPECT_NEAR(p.get_health(0, _loc{8, 5}), 10 - (40.f / 3 - 5) / 10, 1e-4);  // 40 / 3 - 5
    EXPECT_EQ(p.in_healths(0, _loc{6, 6}), -1);
    EXPECT_EQ(p.in_healths(0, _loc{8, 6}), -1);
    EXPECT_EQ(p.in_healths(0, _loc{6, 5}), -1);  // the centre is the direct hit's
    EXPECT_EQ(p.healths[0].size(), 3u);
}

// Unlike a direct hit, a blast that comes out below zero leaves no entry: 25 - 20 = 5, halved at
// distance 1 to 2.5, minus 5 is -2.5.
TEST_F(Damage, ANegativeBlastRollRecordsNothing) {
    unitstats[TANK].blastradius = 1;
    _unit* near = place(INFANTRY, 7, 5, 1);
    set_attack(a, 25, 0, 0);
    set_resist(near, 20, 10, 10);
    worldmap.tile[7][5].change_type(0, 0);
    set_resist(a, 90, 90, 90);  // the attacker's own tile is caught too, for nothing
    battleparams p;
    script_rule_rolls({0, 0});
    radial_damage(a, 6, 5, &p, false);  // 5 / 2 - 5 < 0 on the infantry
    EXPECT_EQ(p.in_healths(0, _loc{7, 5}), -1);
}

// Three tree tiles are in reach. The one already burning is left out, and the attacker's is listed
// once although two strikes reach it. The defender's comes first because the direct hit is worked
// out first.
TEST_F(Damage, TreesCatchFireOnceAndOnlyWhenNotBurning) {
    unitstats[TANK].attacksburn = true;
    unitstats[TANK].blastradius = 1;
    worldmap.tile[6][5].change_type(0, 2);  // the defender's tile
    worldmap.tile[5][5].change_type(0, 2);  // the attacker's: the blast and the counter both reach it
    worldmap.tile[6][4].change_type(0, 2);
    worldmap.tile[6][4].burning = true;
    worldmap.tile[7][5].change_type(0, 0);
    battleparams p;
    get_battlestats(a, d, &p);
    ASSERT_TRUE(p.counter);
    ASSERT_EQ(p.treesburned.size(), 2u);
    EXPECT_EQ(p.treesburned[0].x, 6);
    EXPECT_EQ(p.treesburned[1].x, 5);
}

TEST_F(Damage, TheTreeListFitsItsOneByteCount) {
    // On the largest map the whole blast fits: from (25, 25) with radius 20 it spans 5 to 45 both
    // ways, and 2 * 20 * 21 = 840 tiles surround the centre.
    worldmap.l = worldmap.h = 50;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) worldmap.tile[x][y].change_type(0, 2);
    unitstats[ARTILLERY].attacksburn = true;
    unitstats[ARTILLERY].blastradius = 20;  // 840 trees in reach
    _unit* gun = place(ARTILLERY, 25, 23, 0);
    _unit* target = place(TANK, 25, 25, 1);
    battleparams p;
    get_battlestats(gun, target, &p);
    // The surplus is dropped, as a longer list would overflow its count.
    EXPECT_EQ(p.treesburned.size(), MAX_TREES_BURNED);
}

// The defender's team and remaining delay are set for each case; the attacker is player 0's and
// ready.
struct CounterCase {
    const char* what;
    int attacker_type, defender_type;
    int defender_team;
    int defender_delay;
    bool counter;
};

TEST_F(Damage, TheDefenderStrikesBackOnlyWhenTheRulesAllow) {
    const CounterCase cases[] = {
        {"direct against direct", TANK, TANK, 1, 0, true},
        {"a ranged attacker gets no answer", ARTILLERY, TANK, 1, 0, false},
        {"a ranged defender gives none, even adjacent", TANK, ARTILLERY, 1, 0, false},
        {"a team-mate attacked never strikes back", TANK, TANK, 0, 0, false},
        {"a reloading defender does not", TANK, TANK, 1, 2, false},
    };
    // The two types get different delays, so a value taken from the wrong unit shows up.
    unitstats[TANK].attackdelay = 1;
    unitstats[ARTILLERY].attackdelay = 3;
    for (const CounterCase& c : cases) {
        // The cases share the same two tiles, so the map and all units are cleared first.
        worldmap.reset();
        for (int p = 0; p < 4; ++p) player[p].clear_units();
        player[1].team = c.defender_team;
        _unit* att = place(c.attacker_type, 5, 5, 0);
        _unit* def = place(c.defender_type, 6, 5, 1);
        def->attackdelay = short(c.defender_delay);
        battleparams p;
        get_battlestats(att, def, &p);
        EXPECT_EQ(p.counter, c.counter) << c.what;
        EXPECT_EQ(p.a_attackdelay, uint32_t(unitstats[c.attacker_type].attackdelay)) << c.what;
        // Striking back costs the defender its type's full delay. Without a counter its old delay
        // stays: the reloading tank keeps 2 and isn't set to 1.
        const uint32_t d_after = c.counter ? uint32_t(unitstats[c.defender_type].attackdelay) : uint32_t(c.defender_delay);
        EXPECT_EQ(p.d_attackdelay, d_after) << c.what;
        // An empty second list goes with no counter, so applying the result can't touch the
        // attacker by mistake.
        EXPECT_EQ(p.healths[1].empty(), !c.counter) << c.what;
    }
}

// Both strikes have raw 40 on open ground, and two rolls of 5 add no spread, which leaves only the
// effect of health.
TEST_F(Damage, TheCounterStrikesWithTheHealthTheAttackLeft) {
    for (_unit* u : {a, d}) set_resist(u, 20, 10, 10);
    set_attack(a, 60, 0, 0);
    set_attack(d, 60, 0, 0);
    worldmap.tile[5][5].change_type(0, 0);
    worldmap.tile[6][5].change_type(0, 0);
    script_rule_rolls({5, 5});
    battleparams p;
    get_battlestats(a, d, &p);
    ASSERT_TRUE(p.counter);
    EXPECT_NEAR(p.get_health(0, _loc{6, 5}), 6.0f, 1e-4);  // 40 tenths
    // The defender, left with 6, hits with 0.6 of 40; the list starts from
    // the attacker's health before the battle.
    EXPECT_NEAR(p.get_health(1, _loc{5, 5}), 10 - 2.4f, 1e-4);
    // get_battlestats only fills in the battleparams; the healths reach the units when the battle
    // is played.
    EXPECT_FLOAT_EQ(d->health, 10);  // nothing of the world changed
    EXPECT_FLOAT_EQ(a->health, 10);
}

// Health 1 gives the factor 0.2: 200 * 0.2 = 40, halved at distance 1 to 20 tenths. On ground
// without defence even the worst roll leaves 15, more than the attacker's 10.
TEST_F(Damage, AnAttackerKilledByItsOwnBlastGetsNoCounter) {
    unitstats[TANK].blastradius = 1;
    set_attack(a, 200, 0, 0);  // a fifth of it still reaches the attacker's own tile
    set_resist(a, 0, 0, 0);
    a->health = 1;
    battleparams p;
    get_battlestats(a, d, &p);
    EXPECT_LT(p.get_health(0, _loc{5, 5}), 0.01f);
    EXPECT_FALSE(p.counter);
}

}  // namespace
}  // namespace world
