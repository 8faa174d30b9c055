// Loading and unloading cargo.
#include "rules_fixture.h"

#include "core/transport.h"
#include "core/unloadables.h"
#include "world_invariant.h"

namespace rules {
namespace {

// Checks the rules for taking units aboard, setting them down and teleporting them. Loading copies
// a unit's type, health and own cargo into a slot of the carrier but leaves the unit in play, so
// the caller must remove it afterwards. Unloading creates a new unit from the slot on a
// neighbouring tile and then empties the slot. The player's unit array and the tile references
// describe the same units, so tests that change both finish by checking that they agree.
// Teleporting is only asked about here, not carried out.
class Transport : public Rules {};

TEST_F(Transport, CarriersTakeWhatFitsIntoTheirUsableSlots) {
    _unit* apc = place(0, APC, 2, 2);
    _unit* inf = place(0, INFANTRY, 3, 2);
    _unit* mech = place(0, MECHANIC, 4, 2);
    _unit* tank = place(0, TANK, 5, 2);
    _unit* enemy = place(1, INFANTRY, 6, 2);
    EXPECT_TRUE(apc->can_load_unit(inf));
    EXPECT_TRUE(apc->can_load_unit(mech));
    EXPECT_FALSE(apc->can_load_unit(tank)) << "an APC carries infantry only";
    EXPECT_FALSE(apc->can_load_unit(enemy));
    EXPECT_FALSE(apc->can_load_unit(apc));
    // load_unit returns the slot it filled, or -1 when it loaded nothing.
    ASSERT_EQ(apc->load_unit(inf), 0);
    EXPECT_EQ(apc->load[0].loaded, 1);
    EXPECT_EQ(apc->load[0].type, INFANTRY);
    // Capacity 1: slot 1 exists but is not usable.
    EXPECT_EQ(apc->load_unit(mech), -1);
    EXPECT_EQ(apc->load[1].loaded, 0);

    _unit* lander = place(0, LANDER, 1, 1);
    // Filling slot 1 by hand leaves a gap in front. A search that used the number of loaded slots
    // as the next index would pick slot 1 and overwrite this tank.
    lander->load[1].loaded = 1;
    lander->load[1].type = TANK;
    EXPECT_FALSE(lander->can_load_unit(lander));
    ASSERT_EQ(lander->load_unit(tank), 0);
    EXPECT_EQ(lander->load[0].type, TANK) << "the free slot 0 comes first";
    EXPECT_EQ(lander->load_unit(mech), -1) << "both slots full";
}

TEST_F(Transport, ACarriedUnitsCargoTravelsWithItAndComesBackOut) {
    size(8, 8);
    // The lander needs a tile other than sea under it for the unload further down.
    terrain(3, 3, SHOAL);
    _unit* lander = place(0, LANDER, 3, 3);
    _unit* apc = place(0, APC, 2, 3);
    apc->health = 7.5f;
    apc->load[0] = _loadedunit{1, INFANTRY, 4.0f, {}};
    // The APC's capacity is 1, yet its second slot is filled too: the copy into subload must take
    // both slots, not just the usable one.
    apc->load[1] = _loadedunit{1, MECHANIC, 6.0f, {}};
    ASSERT_EQ(lander->load_unit(apc), 0);
    const _loadedunit& l = lander->load[0];
    EXPECT_EQ(l.type, APC);
    EXPECT_FLOAT_EQ(l.health, 7.5f);
    EXPECT_EQ(l.subload[0].loaded, 1);
    EXPECT_EQ(l.subload[0].type, INFANTRY);
    EXPECT_EQ(l.subload[1].type, MECHANIC);
    EXPECT_FLOAT_EQ(l.subload[1].health, 6.0f);

    // The caller takes the loaded unit out of play.
    apc->exists = 0;
    // The flag and the tile's reference are cleared together; otherwise the tile would still name
    // a unit that is out of play.
    worldmap.tile[2][3].unit = -1;
    EXPECT_TRUE(world_invariant());

    ASSERT_TRUE(lander->unload_unit(0, 3, 4));
    EXPECT_EQ(lander->load[0].loaded, 0);
    // A tile stores a unit reference, not a plain slot; its remainder by 100 is the index in the
    // owner's unit array.
    const _unit* back = &player[0].unit[worldmap.tile[3][4].unit % 100];
    EXPECT_EQ(back->type, APC);
    EXPECT_FLOAT_EQ(back->health, 7.5f);
    EXPECT_EQ(back->load[0].loaded, 1);
    EXPECT_EQ(back->load[0].type, INFANTRY);
    EXPECT_FLOAT_EQ(back->load[0].health, 4.0f);
    EXPECT_EQ(back->load[1].type, MECHANIC);
    // The nested cargo is cleared as well, so the next unit loaded into this slot cannot inherit
    // the infantry.
    EXPECT_EQ(lander->load[0].subload[0].loaded, 0);
    EXPECT_TRUE(world_invariant());
}

TEST_F(Transport, AUnitWhoseCargoCarriesCargoIsNotLoadedToLoseIt) {
    _unit* lander = place(0, LANDER, 3, 3);
    _unit* apc = place(0, APC, 2, 3);
    // A slot stores cargo one level deep, in subload. Aboard the lander this chain would need
    // another level for the tank, so the whole load is refused.
    apc->load[0] = _loadedunit{1, LANDER, 5.0f, {_subload{1, TANK, 9.0f}, _subload{}}};
    EXPECT_FALSE(lander->can_load_unit(apc));
    EXPECT_EQ(lander->load_unit(apc), -1);
    EXPECT_EQ(lander->load[0].loaded, 0);
}

TEST_F(Transport, UnloadTilesAreFreePassableNeighboursAndNeverFromTheSea) {
    size(6, 6);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) terrain(x, y, SEA);
    terrain(1, 2, PLAIN);
    terrain(3, 2, PLAIN);
    terrain(2, 1, PLAIN);
    terrain(2, 3, MOUNTAIN);
    _unit* lander = place(0, LANDER, 2, 2);
    lander->load[0] = _loadedunit{1, TANK, 10.0f, {}};
    EXPECT_FALSE(lander->can_unload_unit(0)) << "a carrier at sea sets nothing down";
    for (int ground : {SHOAL, SHIPYARD}) {
        // The owner only matters for the shipyard; terrain drops it for the shoal.
        terrain(2, 2, ground, 0);
        EXPECT_TRUE(lander->can_unload_unit(0)) << ground;
    }
    EXPECT_FALSE(lander->can_unload_unit(1)) << "an empty slot";
    // The lander has slots 0 and 1, so 2 is past the end and must be answered without reading a
    // slot.
    EXPECT_FALSE(lander->can_unload_unit(2));

    place(1, INFANTRY, 3, 2);  // any unit on a tile takes it away
    // Of the four neighbours of (2, 2), the enemy takes (3, 2) and the mountain at (2, 3) stops a
    // tank. That leaves (1, 2) and (2, 1), and the checks below also fix their order.
    const std::vector<_loc> at = find_unload_locations(lander, TANK);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0].x, 1);
    EXPECT_EQ(at[1].x, 2);
    EXPECT_EQ(at[1].y, 1);
    // Infantry climbs the mountain a tank can't.
    EXPECT_EQ(find_unload_locations(lander, INFANTRY).size(), 3u);
    EXPECT_FALSE(unit_unloadable_here(2, 2, 4, 2, INFANTRY, 0)) << "two tiles away";
    // A coordinate or a type of -1 must be refused before it is used as an index.
    EXPECT_FALSE(unit_unloadable_here(0, 0, -1, 0, INFANTRY, 0));
    EXPECT_FALSE(unit_unloadable_here(2, 2, 1, 2, -1, 0));
}

TEST_F(Transport, TheCarriersArmyDecidesTheCost) {
    size(4, 4);
    terrain(1, 0, ROUGH);
    player[1].number = 2;  // Pine: rough ground costs 1 for every move type
    // The last argument is the player whose army sets the cost. Unit, tiles and terrain are the
    // same in both calls, so only the army can make the answers differ.
    EXPECT_TRUE(unit_unloadable_here(0, 0, 1, 0, CRUISER, 1));
    EXPECT_FALSE(unit_unloadable_here(0, 0, 1, 0, CRUISER, 0));
}

TEST_F(Transport, UnloadingOntoABuildingCapturesOnlyWithACapturer) {
    size(6, 6);
    terrain(3, 2, FACTORY, 1);
    terrain(1, 2, FACTORY, 1);
    _unit* apc = place(0, APC, 2, 2);
    apc->load[0] = _loadedunit{1, MECHANIC, 10.0f, {}};
    // Only the capture flag changes from the fixture's Mechanic. The passenger is already aboard,
    // so the flag must be looked up when unloading.
    set_type(MECHANIC, "Mechanic", 3, 4, 0, false, 300);
    ASSERT_TRUE(apc->unload_unit(0, 3, 2));
    EXPECT_EQ(worldmap.tile[3][2].owner, 1);
    apc->load[0] = _loadedunit{1, INFANTRY, 10.0f, {}};
    ASSERT_TRUE(apc->unload_unit(0, 1, 2));
    // The infantry takes the factory in the same step as it is set down: the owner goes from 1 to
    // 0.
    EXPECT_EQ(worldmap.tile[1][2].owner, 0);
    EXPECT_TRUE(world_invariant());
}

TEST_F(Transport, AFailedUnloadLeavesTheWorldAsItWas) {
    size(10, 10);
    _unit* apc = place(0, APC, 2, 2);
    apc->load[0] = _loadedunit{1, INFANTRY, 6.0f, {}};
    struct Case {
        const char* what;
        int slot, x, y;
        bool fill;
    } cases[] = {
        {"slot out of range", 2, 3, 2, false},
        {"negative slot", -1, 3, 2, false},
        {"empty slot", 1, 3, 2, false},
        {"off the map", 0, 10, 2, false},
        {"two tiles away", 0, 4, 2, false},
        {"diagonal", 0, 3, 3, false},
        {"the carrier's own tile", 0, 2, 2, false},
        {"no free unit slot", 0, 3, 2, true},
    };
    // The row with fill set has to stay last, because its units are not removed and would block
    // any row after it.
    for (const Case& c : cases) {
        if (c.fill) {
            // With the APC, 49 infantry make 50 units and use up the player's slots. They fill
            // rows 4 to 8, the last at (8, 8), so the target (3, 2) stays free and only the
            // missing slot can cause the refusal.
            for (int i = 0; i < 49; ++i) ASSERT_NE(place(0, INFANTRY, i % 10, 4 + i / 10), nullptr);
        }
        // A copy, not a reference, since the comparison needs the state from before the call.
        const _loadedunit before = apc->load[0];
        EXPECT_FALSE(apc->unload_unit(c.slot, c.x, c.y)) << c.what;
        EXPECT_EQ(apc->load[0].loaded, before.loaded) << c.what;
        EXPECT_EQ(worldmap.tile[3][2].unit, -1) << c.what;
        EXPECT_EQ(player[0].units_in_play(), c.fill ? 50 : 1) << c.what;
    }
}

TEST_F(Transport, NothingIsUnloadedOntoATakenTile) {
    size(10, 10);
    _unit* apc = place(0, APC, 2, 2);
    apc->load[0] = _loadedunit{1, INFANTRY, 6.0f, {}};
    _unit* own = place(0, INFANTRY, 3, 2);
    _unit* enemy = place(1, INFANTRY, 2, 3);
    for (const _unit* there : {own, enemy}) {
        EXPECT_FALSE(apc->unload_unit(0, there->tilex, there->tiley)) << "player " << there->owner;
        EXPECT_EQ(apc->load[0].loaded, 1);
        // Comparing pointers shows that the same unit still stands there, not a new one of the
        // same type.
        EXPECT_EQ(unit_of_reference(any_unit_here(there->tilex, there->tiley)), there);
    }
    // The APC and its own side's infantry; the enemy counts for player 1.
    EXPECT_EQ(player[0].units_in_play(), 2);
    EXPECT_TRUE(world_invariant());
}

// The rule of every teleport, on every machine and for every kind of seat.
TEST_F(Transport, TheTeleportRuleLetsOnlyAReadyLandUnitGoFromTeleportToTeleport) {
    struct Case {
        const char* what;
        int type;
        int from_tile, to_tile;
        int tx, ty;
        bool ready, exists;
        teleport_verdict verdict;
    };
    // Each row differs from the first in one condition, so its verdict can be traced to that
    // condition. On a map 10 high, y = 10 is the first row outside.
    const Case cases[] = {
        {"a tank", TANK, TELEPORT, TELEPORT, 7, 7, true, true, TELEPORT_ALLOWED},
        {"infantry", INFANTRY, TELEPORT, TELEPORT, 7, 7, true, true, TELEPORT_ALLOWED},
        {"a ranged unit that may still act", ARTILLERY, TELEPORT, TELEPORT, 7, 7, true, true, TELEPORT_ALLOWED},
        {"a unit that has acted", TANK, TELEPORT, TELEPORT, 7, 7, false, true, TELEPORT_UNIT_NOT_READY},
        {"a unit out of play", TANK, TELEPORT, TELEPORT, 7, 7, true, false, TELEPORT_UNIT_NOT_READY},
        {"an air unit", COPTER, TELEPORT, TELEPORT, 7, 7, true, true, TELEPORT_NOT_LAND_UNIT},
        {"a sea unit", CRUISER, TELEPORT, TELEPORT, 7, 7, true, true, TELEPORT_NOT_LAND_UNIT},
        {"from plain ground", TANK, PLAIN, TELEPORT, 7, 7, true, true, TELEPORT_NOT_TELEPORTER},
        {"to plain ground", TANK, TELEPORT, PLAIN, 7, 7, true, true, TELEPORT_NOT_TELEPORTER},
        {"to a wall", TANK, TELEPORT, WALL, 7, 7, true, true, TELEPORT_NOT_TELEPORTER},
        {"to its own tile", TANK, TELEPORT, TELEPORT, 2, 2, true, true, TELEPORT_NOT_TELEPORTER},
        {"off the map", TANK, TELEPORT, TELEPORT, 7, 10, true, true, TELEPORT_NOT_TELEPORTER},
        {"left of the map", TANK, TELEPORT, TELEPORT, -1, 7, true, true, TELEPORT_NOT_TELEPORTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Units from the previous row would otherwise still be in play on the new map.
        for (_player& p : player) p.clear_units();
        worldmap.reset();
        size(10, 10);
        terrain(2, 2, c.from_tile);
        terrain(7, 7, c.to_tile);
        _unit* u = place(0, c.type, 2, 2);
        // place makes every unit ready and in play, so the row's flags are set after it.
        u->ready = c.ready ? 1 : 0;
        u->exists = c.exists ? 1 : 0;
        EXPECT_EQ(teleport_rule(u, c.tx, c.ty), c.verdict);
        EXPECT_EQ(unit_can_teleport(u, c.tx, c.ty), c.verdict == TELEPORT_ALLOWED);
        // The start question sees only the unit and the tile under it, so rows that are refused
        // for their destination are left out: a tank bound for a wall may still start.
        if (c.to_tile == TELEPORT && c.tx == 7 && c.ty == 7) {
            EXPECT_EQ(unit_can_start_teleport(u), c.verdict == TELEPORT_ALLOWED) << "before the destination is chosen";
        }
    }
    // A null unit gets the same verdict as one that is not ready.
    EXPECT_EQ(teleport_rule(nullptr, 7, 7), TELEPORT_UNIT_NOT_READY);
    // What stands on the destination is destroyed on arrival: no reason to refuse.
    terrain(2, 2, TELEPORT);
    terrain(7, 7, TELEPORT);
    place(1, TANK, 7, 7);
    EXPECT_TRUE(unit_can_teleport(place(0, TANK, 2, 2), 7, 7));
}

}  // namespace
}  // namespace rules
