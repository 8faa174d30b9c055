// Players: the fifty unit slots, the defeat rule and the move-order sort.
#include "platform/ol.h"
#include "world_fixture.h"

namespace world {
namespace {

// Checks how a player's units are created, killed, reset, sorted and counted, when a player is
// defeated, and how a character releases what it holds. Units sit in fixed slots, and a map tile
// refers to its unit by slot number, so anything that moves units between slots has to update the
// tiles as well. The tests therefore look at both the player's slots and worldmap.
class Players : public World {};

TEST_F(Players, FiftySlotsFirstFit) {
    _player& p = player[1];
    // Spreading the units over rows of 20 gives each its own tile and leaves (10,10) free, so the
    // refusal below can only come from the full slots.
    for (int s = 0; s < 50; ++s) ASSERT_EQ(p.create_unit(TANK, s % 20, s / 20, 1), s);
    EXPECT_EQ(p.units_in_play(), 50);
    EXPECT_EQ(p.create_unit(TANK, 10, 10, 1), -1);
    EXPECT_EQ(worldmap.tile[10][10].unit, -1) << "a refused unit changes nothing";
    p.unit[3].kill();
    EXPECT_EQ(p.create_unit(APC, 15, 15, 1), 3) << "the lowest free slot is taken again";
    EXPECT_EQ(p.unit[3].type, APC);

    p.clear_units();
    EXPECT_EQ(p.units_in_play(), 0);
    // The 1 is the unit killed by hand above. The other 50 come from clear_units, since the APC
    // had filled the free slot again.
    EXPECT_EQ(boom.size(), 1u + 50u) << "every unit in play is killed with its explosion";
    p.ready_units();
    EXPECT_EQ(p.unit[49].ready, 1) << "free slots are marked ready too";
    EXPECT_TRUE(p.unit[49].canmove);
    // Being ready doesn't make a slot count as in play.
    EXPECT_EQ(p.units_in_play(), 0);
}

TEST_F(Players, ResetKeepsArmyNameAndPictures) {
    _player& p = player[2];
    // Every field gets a value other than its default, so the checks can tell what reset() keeps
    // from what it clears.
    p.number = 2;
    p.name = "Kim";
    p.cash = 900;
    p.team = 3;
    p.stats.killed = 4;
    p.create_unit(TANK, 1, 1, 2);
    p.reset();
    EXPECT_EQ(p.number, 2);
    EXPECT_EQ(p.name, "Kim");
    EXPECT_EQ(p.cash, 0);
    EXPECT_EQ(p.team, 0);
    EXPECT_EQ(p.stats.killed, 0);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.units_in_play(), 0);
}

TEST_F(Players, ReapplyRecreatesWithNewData) {
    const int s = player[0].create_unit(TANK, 2, 3, 0);
    player[0].unit[s].health = 4;
    player[0].unit[s].load[0].loaded = 1;
    // The unit already exists when the table changes, so it gets the new move value only through
    // reapply_unitstats(). Recreating it in its slot also undoes the damage and empties the load,
    // but keeps its position.
    unitstats[TANK]._move = 9;
    player[0].reapply_unitstats();
    EXPECT_EQ(player[0].unit[s].move, 9);
    EXPECT_EQ(player[0].unit[s].health, 10);
    EXPECT_EQ(player[0].unit[s].load[0].loaded, 0);
    EXPECT_EQ(player[0].unit[s].tilex, 2);
}

TEST_F(Players, DefeatRule) {
    struct Case {
        const char* what;
        int seat;       // the player asked
        int building;   // kind at (4,4); -1 none
        int owner;      // that building's owner
        int occupant;   // player standing on it, -1 none
        int ready;      // that unit's ready
        bool own_unit;  // the seat has a unit elsewhere
        bool defeated;
    };
    // Without units, a player survives only through a factory (2) or shipyard (4) of its own; an
    // HQ or derrick is not enough. An enemy on the factory takes that away only when its ready is
    // 0.
    const Case cases[] = {
        {"nothing at all", 0, -1, 0, -1, 0, false, true},
        {"a unit left", 0, -1, 0, -1, 0, true, false},
        {"an empty factory", 0, 2, 0, -1, 0, false, false},
        {"an empty shipyard", 0, 4, 0, -1, 0, false, false},
        {"only an HQ", 0, 0, 0, -1, 0, false, true},
        {"only a derrick", 0, 1, 0, -1, 0, false, true},
        {"factory held by a spent enemy", 0, 2, 0, 1, 0, false, true},
        {"factory held by an enemy still to act", 0, 2, 0, 1, 1, false, false},
        // Each seat asks about its own buildings, not the first player's.
        {"player 3's empty factory", 2, 2, 2, -1, 0, false, false},
        {"only the first player's factory", 2, 2, 0, -1, 0, false, true},
        {"player 3 with a unit left", 2, -1, 0, -1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worldmap.reset();
        // Units of every player are cleared, occupants included, so no case inherits a unit from
        // the one before.
        for (_player& p : player) p.clear_units();
        if (c.building >= 0) {
            worldmap.tile[4][4].change_type(4, c.building);
            worldmap.tile[4][4].change_owner(c.owner);
        }
        if (c.occupant >= 0) {
            const int s = player[c.occupant].create_unit(TANK, 4, 4, c.occupant);
            // Set after creation, so the case decides whether the occupant can still act, not
            // create_unit.
            player[c.occupant].unit[s].ready = short(c.ready);
        }
        // (9,9) is away from the building at (4,4), so this unit never counts as its occupant.
        if (c.own_unit) player[c.seat].create_unit(TANK, 9, 9, c.seat);
        EXPECT_EQ(player[c.seat].defeated(c.seat), c.defeated);
    }
}

TEST_F(Players, SortPutsRangedFirstStablyAndFixesTheTiles) {
    // Slot order: tank(1), apc(3), artillery(0), infantry(2), tank(1), artillery(0).
    player[0] = _player();  // no slots left over from other tests
    const int types[] = {TANK, APC, ARTILLERY, INFANTRY, TANK, ARTILLERY};
    // Each unit's x is its original slot, so tilex still shows where it came from after the sort.
    for (int i = 0; i < 6; ++i) player[0].create_unit(types[i], i, 0, 0);
    player[0].unit[0].health = 3;  // tells the two tanks apart
    player[0].unit[2].health = 5;  // and the two artillery
    player[0].sort_units();
    const int expect_types[] = {ARTILLERY, ARTILLERY, TANK, TANK, INFANTRY, APC};
    // The artillery from slots 2 and 5 come first, then the tanks from 0 and 4, the infantry from
    // 3 and the APC from 1. Equal types keep their earlier order.
    const int expect_x[] = {2, 5, 0, 4, 3, 1};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const _unit& u = player[0].unit[k];
        EXPECT_EQ(u.type, expect_types[k]);
        EXPECT_EQ(u.tilex, expect_x[k]);
        EXPECT_EQ(u.number, k);
        // The tile must name the new slot; with the old number it would point at a different unit.
        EXPECT_EQ(worldmap.tile[u.tilex][0].unit, k);
    }
    // Health travels with the unit: the artillery marked 5 is now in slot 0 and the tank marked 3
    // in slot 2.
    EXPECT_EQ(player[0].unit[0].health, 5);
    EXPECT_EQ(player[0].unit[2].health, 3);
    for (int k = 6; k < 50; ++k) EXPECT_EQ(player[0].unit[k].exists, 0);
    // 4 is above the priority of all the types used here, which keeps free slots behind the units.
    EXPECT_EQ(move_priority(&player[0].unit[49]), 4) << "never-used slots go last";
}

TEST_F(Players, SortOfEqualPrioritiesKeepsTheOrder) {
    for (int i = 0; i < 50; ++i) player[3].create_unit(TANK, i % 20, i / 20, 3);
    // Health serves as a tag for the original slot, 0.0 to 4.9. All fifty slots are filled because
    // an unstable sort can happen to keep a short list in order.
    for (int i = 0; i < 50; ++i) player[3].unit[i].health = float(i) / 10;
    player[3].sort_units();
    for (int i = 0; i < 50; ++i) EXPECT_FLOAT_EQ(player[3].unit[i].health, float(i) / 10);
}

TEST_F(Players, CharacterOwnsItsTexts) {
    _character c;
    c.setname("Crimson");
    c.setdescription("Reds");
    EXPECT_STREQ(c.getname(), "Crimson");
    EXPECT_STREQ(c.getdescription(), "Reds");
    c.picture = new ol::Bitmap(4, 4);
    c.destroy();
    EXPECT_EQ(c.picture, nullptr);
    // After destroy() the name reads as an empty string, not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(c.getname(), "");
}

}  // namespace
}  // namespace world
