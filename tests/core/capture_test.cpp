// Capturing buildings, merging units and the Mechanic's takeover.
#include "rules_fixture.h"

#include "core/battle.h"
#include "core/capture.h"
#include "core/hooks.h"
#include "world_invariant.h"

namespace rules {
namespace {

// Each banner shown, as its y and text, in the order of the calls. It lives at namespace scope so
// the hook's lambda reaches it without a capture.
std::vector<std::pair<int, std::string>> banners;

class Capture : public Rules {
protected:
    // The base fixture goes first, so banners and boom start empty whatever its setup leaves in
    // them.
    void SetUp() override {
        Rules::SetUp();
        banners.clear();
        boom.clear();
        core_hooks.banner = [](int y, int, const std::string& text) { banners.emplace_back(y, text); };
    }
    // The hook is global and would go on filling banners in later tests.
    void TearDown() override {
        core_hooks.banner = nullptr;
        boom.clear();
    }
};

TEST_F(Capture, ACapturerTakesAFactoryAirfieldOrShipyard) {
    const struct {
        int tile;
        const char* text;
    } cases[] = {{FACTORY, "Factory Captured"}, {AIRFIELD, "Airfield Captured"}, {SHIPYARD, "Shipyard Captured"}};
    for (const auto& c : cases) {
        // All three cases use tile (2, 2), so the map and player 0's units are cleared before each
        // one.
        worldmap.reset();
        banners.clear();
        terrain(2, 2, c.tile, 1);
        player[0].clear_units();
        _unit* inf = place(0, INFANTRY, 2, 2);
        capture_building(inf);
        EXPECT_EQ(worldmap.tile[2][2].owner, 0);
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_EQ(banners[0], std::make_pair(450, std::string(c.text)));
        // Losing a building other than an HQ doesn't put its owner out of the game.
        EXPECT_TRUE(player[1].playing);
    }
}

// Player 1 owns two HQs, a factory, a derrick and two tanks, and player 2 a factory, so one
// capture shows what passes to the capturer, what is destroyed and what is left alone.
TEST_F(Capture, TakingAnHQDefeatsItsOwner) {
    size(8, 8);
    terrain(1, 1, HQ, 1);
    terrain(6, 6, HQ, 1);
    terrain(3, 3, FACTORY, 1);
    terrain(4, 4, FACTORY, 2);
    terrain(5, 5, DERRICK, 1);
    place(1, TANK, 6, 1);
    place(1, TANK, 6, 2);
    _unit* inf = place(0, INFANTRY, 1, 1);
    capture_building(inf);
    EXPECT_FALSE(player[1].playing);
    EXPECT_EQ(game->state, PLAYER_DEFEATED);
    // The HQ at (6, 6) falls as well, though nobody stands on it: both turn into derricks of the
    // capturer.
    for (auto at : {std::make_pair(1, 1), std::make_pair(6, 6)}) {
        EXPECT_TRUE(worldmap.tile[at.first][at.second].same_type(DERRICK));
        EXPECT_EQ(worldmap.tile[at.first][at.second].owner, 0);
    }
    EXPECT_EQ(worldmap.tile[3][3].owner, 0);
    EXPECT_EQ(worldmap.tile[4][4].owner, 2);
    EXPECT_EQ(worldmap.tile[5][5].owner, 1) << "derricks follow the units standing on them";
    EXPECT_EQ(player[1].units_in_play(), 0);
    // One explosion for each of the two tanks.
    EXPECT_EQ(boom.size(), 2u);
    ASSERT_EQ(banners.size(), 2u);
    // The defeat is announced before the capture. Players are counted from 1 in the text, so index
    // 1 reads as Player 2.
    EXPECT_EQ(banners[0], std::make_pair(200, std::string("Player 2 Defeated")));
    EXPECT_EQ(banners[1], std::make_pair(400, std::string("HQ Captured")));
    EXPECT_TRUE(world_invariant());
}

// Owner -1 means nobody. If it were handled like a player, the capture would sweep up every other
// tile marked -1 and defeat a player that doesn't exist.
TEST_F(Capture, AnUnownedHQChangesOnlyItsOwnTile) {
    size(8, 8);
    terrain(1, 1, HQ, -1);
    terrain(6, 6, HQ, -1);
    terrain(3, 3, FACTORY, -1);
    _unit* inf = place(0, INFANTRY, 1, 1);
    const logicstates before = game->state;
    capture_building(inf);
    EXPECT_TRUE(worldmap.tile[1][1].same_type(DERRICK));
    EXPECT_EQ(worldmap.tile[1][1].owner, 0);
    EXPECT_TRUE(worldmap.tile[6][6].is_HQ());
    EXPECT_EQ(worldmap.tile[6][6].owner, -1);
    EXPECT_EQ(worldmap.tile[3][3].owner, -1);
    EXPECT_EQ(game->state, before);
    EXPECT_TRUE(boom.empty());
}

// A derrick keeps its owner when capture_building is called on it, and no banner appears.
TEST_F(Capture, OtherGroundIsNotCaptured) {
    terrain(2, 2, DERRICK, 1);
    _unit* inf = place(0, INFANTRY, 2, 2);
    capture_building(inf);
    EXPECT_EQ(worldmap.tile[2][2].owner, 1);
    EXPECT_TRUE(banners.empty());
}

TEST_F(Capture, ABaseIsSecureWhileNoEnemyStandsOnIt) {
    size(6, 6);
    // Without a single base the answer is no, so callers can't read false as proof of an enemy on
    // a base.
    EXPECT_FALSE(secure_base(0));
    terrain(2, 2, FACTORY, 0);
    EXPECT_TRUE(secure_base(0));
    _unit* enemy = place(1, TANK, 2, 2);
    EXPECT_FALSE(secure_base(0));
    // The same tank no longer counts as an enemy once its player shares the team.
    player[1].team = player[0].team;
    EXPECT_TRUE(secure_base(0));
    enemy->exists = 0;
    // -1 is no player and has no secure base, even with no enemy left on the map.
    EXPECT_FALSE(secure_base(-1));
}

// Merging needs two different units of one type and one owner, at least one of them damaged, with
// cargo that fits into a single unit. Each step below changes one of these conditions.
TEST_F(Capture, WhoMayMerge) {
    _unit* a = place(0, APC, 1, 1);
    _unit* b = place(0, APC, 2, 1);
    _unit* c = place(0, TANK, 3, 1);
    _unit* d = place(1, APC, 4, 1);
    a->health = 6;
    b->health = 7;
    EXPECT_TRUE(can_merge(a, b));
    EXPECT_FALSE(can_merge(a, a));
    EXPECT_FALSE(can_merge(a, c)) << "other type";
    EXPECT_FALSE(can_merge(a, d)) << "other owner";
    b->health = 10;
    EXPECT_TRUE(can_merge(a, b)) << "one of the two damaged is enough";
    a->health = 10;
    // Both are now at full health, so there is nothing to gain from a merge.
    EXPECT_FALSE(can_merge(a, b));
    a->health = 5;
    // Capacity 1: two carried units don't fit into one.
    a->load[0].loaded = 1;
    // One carried unit in all still fits the capacity of 1.
    EXPECT_TRUE(can_merge(a, b));
    b->load[0].loaded = 1;
    EXPECT_FALSE(can_merge(a, b));
    unitstats[APC].loadcapacity = 2;
    // Two carried units against a capacity of 2: a full hold is allowed.
    EXPECT_TRUE(can_merge(a, b));
}

TEST_F(Capture, MergingAddsHealthAndPaysBackTheExcess) {
    const struct {
        float a, b, health;
        int cash;
    } cases[] = {{6, 7, 10, 210}, {4, 5, 9, 0}, {9.5f, 9.5f, 10, 630}};
    for (const auto& c : cases) {
        player[0].clear_units();
        player[0].cash = 0;
        // Both tanks stand on one tile, which can name only one of them; after the merge it has to
        // name the survivor.
        _unit* m = place(0, TANK, 2, 2);
        _unit* other = place(0, TANK, 2, 2);
        m->health = c.a;
        other->health = c.b;
        merge_units(m, 2, 2);
        EXPECT_FLOAT_EQ(m->health, c.health);
        EXPECT_EQ(player[0].cash, c.cash) << c.a << "+" << c.b;
        EXPECT_EQ(other->exists, 0);
        EXPECT_EQ(worldmap.tile[2][2].unit, m->number);
        EXPECT_TRUE(world_invariant());
    }
    // Cash stops at 1000000. Only 100 is missing here, so at 70 a point an excess of 1.5 health,
    // worth 105, would already reach the limit.
    player[0].cash = 999900;
    player[0].clear_units();
    _unit* m = place(0, TANK, 2, 2);
    place(0, TANK, 2, 2)->health = 5;
    merge_units(m, 2, 2);
    EXPECT_EQ(player[0].cash, 1000000);
}

TEST_F(Capture, AMergedUnitCarriesBothCargosAndIsReadyOnlyIfBothWere) {
    unitstats[APC].loadcapacity = 2;
    _unit* m = place(0, APC, 2, 2);
    _unit* other = place(0, APC, 2, 2);
    m->health = 5;
    other->health = 4;
    // The values are loaded, type, health and the unit's own cargo.
    m->load[0] = _loadedunit{1, INFANTRY, 3.0f, {}};
    other->load[0] = _loadedunit{1, MECHANIC, 8.0f, {}};
    other->ready = 0;
    ASSERT_TRUE(can_merge(m, other));
    merge_units(m, 2, 2);
    EXPECT_EQ(m->load[0].type, INFANTRY);
    // The second unit's cargo moves to the first free slot and leaves the infantry in slot 0 where
    // it was.
    EXPECT_EQ(m->load[1].loaded, 1);
    EXPECT_EQ(m->load[1].type, MECHANIC);
    EXPECT_FLOAT_EQ(m->load[1].health, 8.0f);
    // One of the two had already acted, so the merged unit can't act again this turn.
    EXPECT_EQ(m->ready, 0);
    // Nobody else there: nothing happens.
    merge_units(m, 2, 2);
    EXPECT_FLOAT_EQ(m->health, 9);
}

// The arguments are the Mechanic's player and the target's x and y. A target must be a ground
// vehicle of another team; an empty tile or one off the map gives false instead of an error.
TEST_F(Capture, AMechanicTakesOverVehiclesOfOtherTeams) {
    size(5, 5);
    place(1, TANK, 1, 0);
    place(1, INFANTRY, 0, 1);
    place(1, COPTER, 2, 1);
    place(2, TANK, 1, 2);
    EXPECT_TRUE(mechanic_target(0, 1, 0)) << "a tank in row 0";
    EXPECT_FALSE(mechanic_target(0, 0, 1)) << "infantry";
    EXPECT_FALSE(mechanic_target(0, 2, 1)) << "air";
    EXPECT_TRUE(mechanic_target(0, 1, 2));
    player[2].team = player[0].team;
    EXPECT_FALSE(mechanic_target(0, 1, 2)) << "a team mate";
    EXPECT_FALSE(mechanic_target(0, 1, 1)) << "nobody there";
    EXPECT_FALSE(mechanic_target(0, -1, 0));
}

TEST_F(Capture, TheTakenUnitKeepsHealthAndCargoAndTheMechanicIsGone) {
    size(5, 5);
    _unit* mech = place(0, MECHANIC, 1, 1);
    _unit* apc = place(1, APC, 2, 1);
    apc->health = 4.5f;
    apc->load[0] = _loadedunit{1, INFANTRY, 2.0f, {}};
    // Kept before the takeover, because the Mechanic's slot is then filled with the captured unit
    // and mech no longer points at a Mechanic.
    const int slot = mech->number;
    mechanic_capture(mech, 2, 1);
    EXPECT_EQ(worldmap.tile[1][1].unit, -1);
    EXPECT_EQ(player[0].units_in_play(), 1) << "the Mechanic is gone";
    EXPECT_EQ(apc->exists, 0);
    ASSERT_EQ(worldmap.tile[2][1].unit, slot) << "the Mechanic's slot takes the unit";
    // Read from player 0's slot, since the APC changes its owner by being rebuilt there; its old
    // slot with player 1 is emptied.
    const _unit& n = player[0].unit[slot];
    EXPECT_EQ(n.type, APC);
    EXPECT_FLOAT_EQ(n.health, 4.5f);
    EXPECT_EQ(n.load[0].loaded, 1);
    EXPECT_EQ(n.load[0].type, INFANTRY);
    EXPECT_EQ(player[1].units_in_play(), 0);
    // Both units leave their old places without being destroyed, so neither may add an explosion.
    EXPECT_TRUE(boom.empty()) << "no explosion";
    EXPECT_TRUE(world_invariant());
}

TEST_F(Capture, ATakeoverOfNothingChangesNothing) {
    size(5, 5);
    _unit* mech = place(0, MECHANIC, 1, 1);
    mechanic_capture(mech, 2, 1);   // an empty tile
    mechanic_capture(mech, -1, 1);  // off the map
    mechanic_capture(mech, 1, 1);   // itself
    EXPECT_EQ(mech->exists, 1);
    EXPECT_EQ(worldmap.tile[1][1].unit, mech->number);
    // A fresh unit that was never placed. Its target tile holds the real Mechanic, which must
    // survive the call.
    _unit ghost;
    mechanic_capture(&ghost, 1, 1);  // an empty slot
    EXPECT_EQ(mech->exists, 1);
    EXPECT_TRUE(world_invariant());
}

}  // namespace
}  // namespace rules
