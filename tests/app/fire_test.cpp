// Fire: damage by resistance, spreading with the random numbers scripted,
// burning out; and the start-of-turn sync bodies a host sends its clients.
#include "game_fixture.h"

#include <cmath>
#include <limits>

#include "net/netsync.h"

namespace game_test {
namespace {

// The first three fire tests set tiles and units by hand and call update_burning() directly,
// scripting the draws where spreading or burning out is at stake. The other two run a whole
// tick(), so that the turn start advances the fire. The SyncBodies tests pack a state, change the
// world and then read the body back, so a restored value can only have come from the message.
class Fire : public Game {};

TEST_F(Fire, DamageFollowsFireResistance) {
    struct Case {
        const char* what;
        int resist, basetype, x;
        float health_after;
    };
    // Units start at 10 health. Unresisted fire takes 7.5 on the tile and 1.5 beside it. With
    // resistance 80, 75*10/80 is 9.375, cut to 9 as an integer, so the loss is 0.9 and 9.1 is
    // left; an uncut division would leave 9.0625, outside the tolerance.
    const Case cases[] = {
        {"no resistance, on the fire", 0, 0, 5, 2.5f},
        {"no resistance, beside it", 0, 0, 6, 8.5f},
        {"resistance 80 on it: 75*10/80", 80, 0, 5, 9.1f},
        {"resistance 15 beside it: 15*10/15", 15, 0, 6, 9.0f},
        {"an air unit over it", 0, 1, 5, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worldmap.reset();
        player[0].clear_units();
        worldmap.tile[5][5].burning = true;
        // unitstats is shared by every tank, so each case writes the base type again; otherwise an
        // earlier case's value would carry over.
        unitstats[TANK].basetype = short(c.basetype);
        _unit& u = unit(0, TANK, c.x, 5);
        u.resist[1] = short(c.resist);
        update_burning();
        EXPECT_NEAR(u.health, c.health_after, 1e-4);
    }
}

TEST_F(Fire, SpreadsToTreesByChanceOnceItHasBurned) {
    ground(4, 5, 2);  // trees on three sides, plain land on the fourth
    ground(5, 4, 2);
    ground(5, 6, 2);
    _tile& fire = worldmap.tile[5][5];
    fire.burning = true;
    // A fire spreads only once burnedfor is above 0, so 1 is the lowest value that makes the
    // spread draws happen.
    fire.burnedfor = 1;
    // One draw per tree beside it (left, up, down; none for the land), then
    // the burn-out draw. 8 & 3 is 0 as well.
    qv_script_rand({0, 1, 8, 0});
    update_burning();
    EXPECT_TRUE(worldmap.tile[4][5].burning);
    EXPECT_FALSE(worldmap.tile[5][4].burning);
    EXPECT_TRUE(worldmap.tile[5][6].burning);
    EXPECT_FALSE(worldmap.tile[6][5].burning) << "only trees catch fire";
    EXPECT_EQ(worldmap.tile[4][5].burnedfor, 0) << "earlier in the pass: waits for the next update";
    EXPECT_EQ(worldmap.tile[5][6].burnedfor, 1) << "later in the pass: burns in the same update";
    EXPECT_EQ(fire.burnedfor, 2);

    worldmap.reset();
    ground(4, 5, 2);
    worldmap.tile[5][5].burning = true;
    // A draw of 0 would set the tree alight, so a spread draw made by mistake would show in the
    // check below.
    qv_script_rand({0});  // burnedfor 0: no spread draw at all, this is the burn-out draw
    update_burning();
    EXPECT_FALSE(worldmap.tile[4][5].burning) << "a fresh fire does not spread";
}

TEST_F(Fire, BurnsOutIntoScorchedGround) {
    struct Case {
        int burnedfor, r;
        bool out;
    };
    // The cases sit on both sides of the limit: here the fire goes out when burnedfor less r is at
    // least 4. So 7 - 3 and 4 - 0 end it, while 3 - 0 and 4 - 1 do not.
    const Case cases[] = {{7, 3, true}, {3, 0, false}, {4, 0, true}, {4, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "burned for " << c.burnedfor << ", r " << c.r);
        worldmap.reset();
        _tile& t = worldmap.tile[2][2];
        t.change_type(0, 2);
        t.burning = true;
        t.burnedfor = short(c.burnedfor);
        // No trees stand beside this tile, so the single scripted value goes to the burn-out draw.
        qv_script_rand({c.r});
        update_burning();
        EXPECT_EQ(!t.burning, c.out);
        EXPECT_EQ(t.same_type(0, 20), c.out);
    }
}

TEST_F(Fire, KillsAndCountsTheLoss) {
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    unit(0, TANK, 1, 1);
    unit(1, TANK, 18, 16);
    _unit& u = unit(1, INFANTRY, 5, 5);
    // Less than the smallest loss in the damage table, 0.9, so one update is enough to kill.
    u.health = 0.5f;
    worldmap.tile[5][5].burning = true;
    tick();  // the turn start advances the fire
    // The unit stops existing at once, but its tile is only released after the explosion, hence
    // settle() before the tile is checked.
    EXPECT_EQ(u.exists, 0);
    EXPECT_EQ(player[1].stats.lost, 1);
    settle();
    EXPECT_EQ(worldmap.tile[5][5].unit, -1) << "gone once its explosion played";
}

// Without a network engine the host's sends go nowhere: the sync's own work is seen.
TEST_F(Fire, TheHostAdvancesFireOnceInTheTurnStartSync) {
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    unit(0, TANK, 1, 1);
    unit(1, TANK, 18, 16);
    worldmap.tile[9][9].burning = true;
    global.netgame = true;
    net.server = true;
    tick();
    // Exactly 1: a second advance in the same turn start would give 2.
    EXPECT_EQ(worldmap.tile[9][9].burnedfor, 1);
    EXPECT_NE(game->state, START_TURN_SYNC) << "the host's sync is over in its tick";
}

class SyncBodies : public Game {
protected:
    // The get_ functions take a message without its leading type byte, which this removes from a
    // copy, leaving the packed message whole.
    static CvBytes body_of(const CvBytes& msg) {
        CvBytes b = msg;
        b.removeFront(1);
        return b;
    }
};

TEST_F(SyncBodies, UnitHealthReachesTheUnitOnTheTile) {
    _unit& u = unit(1, TANK, 3, 4);
    u.health = 4.5f;
    CvBytes msg;
    pack_unithealth(msg, u);
    // One type byte, the tile's x and y, and a four-byte float.
    ASSERT_EQ(msg.size(), 7u);
    EXPECT_EQ(msg.getByte(0), NET_UNITHEALTH);
    u.health = 10;
    CvBytes body = body_of(msg);
    EXPECT_TRUE(get_unithealth(&body));
    EXPECT_FLOAT_EQ(u.health, 4.5f);

    u.health = 0;
    pack_unithealth(msg, u);
    // Alive again before the read, so the death below is caused by the received 0.
    u.health = 3;
    body = body_of(msg);
    EXPECT_TRUE(get_unithealth(&body));
    EXPECT_EQ(u.exists, 0) << "a health of 0 kills";
    EXPECT_EQ(player[1].stats.lost, 1);
    EXPECT_TRUE(world_invariant()) << "its explosion is pending";
}

TEST_F(SyncBodies, BadUnitHealthBodiesAreDropped) {
    _unit& u = unit(1, TANK, 3, 4);
    auto body = [](std::initializer_list<int> bytes, float h, bool with_health) {
        CvBytes b;
        for (int x : bytes) b.appendByte(uint8_t(x));
        if (with_health) b.appendVariable<float>(h);
        return b;
    };
    struct Case {
        const char* what;
        CvBytes b;
    };
    // Each body breaks one rule. The short one has x and y but only two of the float's four bytes.
    // NaN needs a rejection of its own, since every ordered comparison with it is false and a
    // plain range check can let it through.
    Case cases[] = {
        {"too short", body({3, 4, 0, 0}, 0, false)},
        {"empty", body({}, 0, false)},
        {"a tile off the map", body({60, 4}, 1, true)},
        {"no unit on the tile", body({5, 5}, 1, true)},
        {"not a number", body({3, 4}, std::numeric_limits<float>::quiet_NaN(), true)},
        {"above full health", body({3, 4}, 250, true)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(get_unithealth(&c.b));
        EXPECT_FLOAT_EQ(u.health, 10);
        EXPECT_EQ(u.exists, 1);
    }
}

TEST_F(SyncBodies, TileDataCopiesFireTypesAndOwners) {
    ground(2, 2, 2);
    worldmap.tile[2][2].burning = true;
    worldmap.tile[2][2].burnedfor = 3;
    ground(7, 1, 20);
    building(9, 9, FACTORY, 1);
    building(10, 9, DERRICK, -1);
    CvBytes msg;
    pack_tiledata(msg);
    EXPECT_EQ(msg.getByte(0), NET_UPDATINGTILES);

    // Every packed value is now overwritten, so a field that get_tiledata() failed to restore
    // would fail its check.
    worldmap.tile[2][2].burning = false;
    worldmap.tile[2][2].burnedfor = 0;
    ground(7, 1, 3);
    worldmap.tile[9][9].change_owner(0);
    worldmap.tile[10][9].change_owner(2);
    CvBytes body = body_of(msg);
    EXPECT_TRUE(get_tiledata(&body));
    EXPECT_TRUE(worldmap.tile[2][2].burning);
    EXPECT_EQ(worldmap.tile[2][2].burnedfor, 3);
    EXPECT_TRUE(worldmap.tile[7][1].same_type(0, 20));
    EXPECT_EQ(worldmap.tile[9][9].owner, 1);
    EXPECT_EQ(worldmap.tile[10][9].owner, -1) << "an unowned building travels as 255";
}

TEST_F(SyncBodies, BadTileDataIsDroppedWhole) {
    // A record is five bytes: two for the fire, then the tile set, the tile number and the owner,
    // 255 meaning none. A valid body holds exactly one record per tile, compressed as one block.
    auto compressed = [](std::vector<uint8_t> record, int records) {
        CvBytes b;
        for (int i = 0; i < records; ++i)
            for (uint8_t v : record) b.appendByte(v);
        b.compress(9);
        return b;
    };
    const int tiles = worldmap.l * worldmap.h;
    CvBytes plain;
    // The length is right for uncompressed records, so only the missing compression is wrong.
    for (int i = 0; i < tiles * 5; ++i) plain.appendByte(0);
    // All records but the last are valid and would turn plain land into burning trees. Applying
    // records while reading would leave those changes behind when the last one fails, so the whole
    // body has to be checked before any tile is touched.
    CvBytes bad_last = compressed({1, 0, 0, 2, 255}, tiles - 1);
    {
        CvBytes tail;
        tail.appendByte(0);
        tail.appendByte(0);
        tail.appendByte(5);  // no tile set 5
        tail.appendByte(0);
        tail.appendByte(255);
        // The bad record must lie inside the compressed block, so the block is opened, extended
        // and compressed again.
        bad_last.decompress();
        bad_last.append(tail);
        bad_last.compress(9);
    }
    struct Case {
        const char* what;
        CvBytes b;
    };
    Case cases[] = {
        {"not compressed", plain},
        {"one record short", compressed({0, 0, 0, 3, 255}, tiles - 1)},
        {"one record too many", compressed({0, 0, 0, 3, 255}, tiles + 1)},
        {"a building kind that doesn't exist", compressed({0, 0, 4, 7, 255}, tiles)},
        {"a tile number past its set", compressed({0, 0, 0, 200, 255}, tiles)},
        {"the last record is bad", bad_last},
        {"empty", CvBytes()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(get_tiledata(&c.b));
        // The map is never reset between cases, so a tile changed by one body stays visible; the
        // ASSERTs stop at the first such tile.
        for (int x = 0; x < worldmap.l; ++x)
            for (int y = 0; y < worldmap.h; ++y) {
                ASSERT_FALSE(worldmap.tile[x][y].burning) << x << "," << y;
                ASSERT_TRUE(worldmap.tile[x][y].same_type(0, 3)) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace game_test
