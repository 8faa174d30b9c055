// The messages of fixed fields, moves, refusals and statistics: each packed
// and read back, and each reader refusing short, long and out-of-range bodies.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "net_fixture.h"

namespace nettest {
namespace {

using world::TYPES;

// Packs network messages, strips them to their bodies and reads them back, then damages the bodies
// and checks that the readers refuse them. The samples table drives the fixed-field tests: its
// rows make the round trip, are matched against net_layout, and supply the good bodies that
// bad_values spoils one field at a time. Moves, refusals and statistics have their own pack and
// read pairs and are tested on hand-written bodies. The coordinate limits come from the worldmap
// the fixture sets up, so the rows and the bad values depend on its size.
struct Sample {
    int id;
    netway way;
    std::vector<int> values;  // as read back
    float health = 0;
    // Counts the id byte too. NET_UNITHEALTH is 1 for the id, 2 for the coordinates and 4 for the
    // float, 7 in all; its third value stays 0 because the float comes back in health.
    size_t size;  // the whole message
};

// One sample of every message of fixed fields, at the edges of its ranges.
const std::vector<Sample>& samples() {
    // The direction is part of the key, since one id can have two layouts: NET_CLIENTREADY is 2
    // bytes from a client and 3 from the host, where a player comes first.
    static const std::vector<Sample> s = {
        {NET_PLAYERTINT, NET_FROM_HOST, {3, -123456}, 0, 6},
        {NET_PLAYERTEAM, NET_FROM_HOST, {0, 4}, 0, 3},
        {NET_PLAYERTEAM, NET_FROM_CLIENT, {0, 0}, 0, 3},
        {NET_ASK_PLAYERDATA, NET_FROM_HOST, {}, 0, 1},
        {NET_FUNDSPERBUILDING, NET_FROM_HOST, {10}, 0, 2},
        {NET_SHOWDAMAGE, NET_FROM_HOST, {1}, 0, 2},
        {NET_MAPCHANGE, NET_FROM_HOST, {}, 0, 1},
        {NET_MAPLOADED, NET_FROM_CLIENT, {}, 0, 1},
        {NET_CLIENTREADY, NET_FROM_CLIENT, {1}, 0, 2},
        {NET_CLIENTREADY, NET_FROM_HOST, {3, 0}, 0, 3},
        {NET_CHARACTER, NET_FROM_CLIENT, {0}, 0, 2},
        {NET_CHARACTER, NET_FROM_HOST, {2, -1}, 0, 3},
        {NET_STARTINGCASH, NET_FROM_HOST, {50}, 0, 2},
        {NET_TECHLEVEL, NET_FROM_HOST, {3}, 0, 2},
        {NET_CASHTURNS, NET_FROM_HOST, {30}, 0, 2},
        {NET_UNREADYALL, NET_FROM_HOST, {}, 0, 1},
        {NET_GO, NET_FROM_HOST, {}, 0, 1},
        {NET_CLIENT_TINTCYCLE, NET_FROM_CLIENT, {}, 0, 1},
        {NET_UNITHEALTH, NET_FROM_HOST, {19, 17, 0}, 7.25f, 7},
        {NET_FINISHEDSYNC, NET_FROM_HOST, {}, 0, 1},
        {NET_PLAYERGONE, NET_FROM_HOST, {3}, 0, 2},
        {NET_NEWTURN, NET_FROM_HOST, {0}, 0, 2},
        {NET_NEWUNIT, NET_FROM_HOST, {2, TYPES - 1, 19, 0, 1000000}, 0, 9},
        {NET_PLAYERCASH, NET_FROM_HOST, {1, 0}, 0, 6},
        {NET_STANDBY, NET_FROM_HOST, {1, 49}, 0, 3},
        {NET_DEPLOYPORTAL, NET_FROM_HOST, {3, 0}, 0, 3},
        {NET_MECHANIC_CAPTURE, NET_FROM_HOST, {0, 12, 5, 17}, 0, 5},
        {NET_UNLOAD, NET_FROM_HOST, {4, 4, 1, 5, 4}, 0, 6},
        {NET_TELEPORT, NET_FROM_HOST, {2, 7, 0, 0}, 0, 5},
        {NET_CLIENT_ENDTURN, NET_FROM_CLIENT, {}, 0, 1},
        {NET_CLIENT_NEWUNIT, NET_FROM_CLIENT, {0, 3, 3}, 0, 4},
        {NET_CLIENT_STANDBY, NET_FROM_CLIENT, {2, 49}, 0, 3},
        {NET_CLIENT_DEPLOY, NET_FROM_CLIENT, {0}, 0, 2},
        {NET_CLIENT_MECHCAP, NET_FROM_CLIENT, {49, 1, 2}, 0, 4},
        {NET_CLIENT_UNLOAD, NET_FROM_CLIENT, {4, 4, 0, 4, 5}, 0, 6},
        {NET_CLIENT_TELEPORT, NET_FROM_CLIENT, {3, 19, 17}, 0, 4},
        {NET_CLIENT_ATTACK, NET_FROM_CLIENT, {5, 5, 6, 5}, 0, 5},
        {NET_CLIENT_SURRENDER, NET_FROM_CLIENT, {-1}, 0, 2},
        {NET_PLAYER_UPDATE, NET_FROM_HOST, {}, 0, 1},
        {NET_PLAYER_UPDATE, NET_FROM_CLIENT, {2}, 0, 2},
        {NET_PLAYER_SURRENDER, NET_FROM_HOST, {1, -1}, 0, 3},
        {NET_RESUMEGAME, NET_FROM_HOST, {}, 0, 1},
        {NET_NEWCONTROLLER, NET_FROM_HOST, {2, 3}, 0, 3},
    };
    return s;
}

CvBytes pack(const Sample& s) {
    std::vector<int> v = s.values;
    // Padding makes v[0] to v[5] readable even for a message without fields. The extra zeros never
    // reach the wire, because the layout decides what is written: NET_GO stays 1 byte.
    v.resize(NET_MAX_FIELDS, 0);
    CvBytes msg;
    pack_fields(msg, s.id, s.way, {v[0], v[1], v[2], v[3], v[4], v[5]}, s.health);
    return msg;
}

class Fields : public NetWorld {};

TEST_F(Fields, EveryMessageTravelsWhole) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(netid_name(s.id));
        const CvBytes msg = pack(s);
        ASSERT_EQ(msg.size(), s.size);
        EXPECT_EQ(msg.getByte(0), s.id);
        netfields got;
        std::string why;
        ASSERT_TRUE(read_fields(s.id, s.way, body_of(msg), got, why)) << why;
        for (size_t i = 0; i < s.values.size(); ++i) EXPECT_EQ(got.v[i], s.values[i]) << "field " << i;
        // Exact comparison is fine because 7.25 has an exact binary form. Samples without a health
        // field expect the 0 a fresh netfields holds.
        EXPECT_EQ(got.health, s.health);
    }
}

// Works in both directions: a layout without a sample fails, and so does a sample within the id
// range that has no layout. A new fixed-field message therefore needs a row in samples, which also
// brings it into the round-trip and refusal tests.
TEST_F(Fields, NoMessageOfFixedFieldsIsLeftOut) {
    std::set<std::pair<int, int>> sampled;
    for (const Sample& s : samples()) sampled.insert({s.id, s.way});
    for (int id = 0; id <= NET_LAST_ID; ++id)
        for (netway way : {NET_FROM_HOST, NET_FROM_CLIENT})
            EXPECT_EQ(net_layout(id, way) != nullptr, sampled.count({id, way}) == 1) << netid_name(id) << " " << way;
}

TEST_F(Fields, FieldsKeepTheirWireForm) {
    CvBytes msg;
    pack_fields(msg, NET_NEWUNIT, NET_FROM_HOST, {1, 2, 3, 4, 0x01020304});
    // Four-byte integers go high byte first: 0x01020304 is written as 1, 2, 3, 4 after the id and
    // four single bytes.
    EXPECT_EQ(std::vector<uint8_t>(msg.bytes(), msg.bytes() + msg.size()),
              (std::vector<uint8_t>{NET_NEWUNIT, 1, 2, 3, 4, 1, 2, 3, 4}));
    pack_fields(msg, NET_PLAYER_SURRENDER, NET_FROM_HOST, {2, -1});
    EXPECT_EQ(msg.getByte(2), 255) << "nobody travels as 255";
    pack_fields(msg, NET_UNITHEALTH, NET_FROM_HOST, {3, 4}, 2.5f);
    // 2.5f is 0x40200000 in IEEE form, so 0x40 and 0x20 come first, right after the id and the two
    // coordinates.
    EXPECT_EQ(msg.getByte(3), 0x40);
    EXPECT_EQ(msg.getByte(4), 0x20);
}

TEST_F(Fields, AnyNonZeroFlagReadsAsOne) {
    netfields got;
    std::string why;
    ASSERT_TRUE(read_fields(NET_CLIENTREADY, NET_FROM_CLIENT, bytes({7}), got, why));
    EXPECT_EQ(got.v[0], 1);
    ASSERT_TRUE(read_fields(NET_SHOWDAMAGE, NET_FROM_HOST, bytes({200}), got, why));
    EXPECT_EQ(got.v[0], 1);
}

// These layouts consist of ignored fields, so a body may be shorter than the layout and hold
// values that would be out of range elsewhere, such as team 9. A body longer than the layout is
// still refused, as the refusal test below checks.
TEST_F(Fields, TheHostReadsNoByteOfASeatRequest) {
    netfields got;
    std::string why;
    for (CvBytes b : {bytes({}), bytes({3}), bytes({9, 9})}) {
        EXPECT_TRUE(read_fields(NET_PLAYERTEAM, NET_FROM_CLIENT, b, got, why)) << b.size() << " bytes";
    }
    EXPECT_TRUE(read_fields(NET_CHARACTER, NET_FROM_CLIENT, bytes({}), got, why));
}

// A value of the field's kind just outside its range, as the byte(s) on the wire.
std::vector<std::vector<uint8_t>> bad_values(netfield f) {
    // Coordinates count from 0, so the map's width and height are themselves the first values
    // outside it.
    const uint8_t l = uint8_t(worldmap.l), h = uint8_t(worldmap.h);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto f32 = [](float v) {
        CvBytes b;
        b.appendVariable<float>(v);
        return std::vector<uint8_t>(b.bytes(), b.bytes() + 4);
    };
    switch (f) {
    // Seats run from 0 to 3. F_CLIENT_SEAT also refuses 0, and F_PLAYER_OR_NONE is tried with 254
    // because 255 is its valid "nobody", read back as -1.
    case F_PLAYER: return {{4}, {255}};
    case F_CLIENT_SEAT: return {{0}, {4}};
    case F_PLAYER_OR_NONE: return {{4}, {254}};
    case F_SLOT: return {{50}, {255}};
    case F_UNITTYPE: return {{uint8_t(TYPES)}, {255}};
    case F_X: return {{l}, {255}};
    case F_Y: return {{h}, {255}};
    case F_CARGO: return {{2}};
    case F_TEAM: return {{0}, {5}};
    case F_ARMY: return {{3}, {254}};
    case F_FUNDS: return {{0}, {11}};
    case F_STARTCASH: return {{51}};
    case F_TECHLEVEL: return {{0}, {4}};
    case F_CASHTURNS: return {{31}};
    case F_CONTROLLER: return {{0}, {4}};
    // As signed integers these are -1 and the lowest 32-bit value; cash may be 0 but not negative.
    case F_CASH: return {{0xff, 0xff, 0xff, 0xff}, {0x80, 0, 0, 0}};
    // NaN compares false with everything, so a check that only asks "below the minimum or above
    // the maximum" would let it through.
    case F_HEALTH: return {f32(nan), f32(10.5f), f32(std::numeric_limits<float>::infinity())};
    // Kinds such as F_TINT and F_IGNORED have no bad value and give no cases. A new kind with a
    // range needs its own line above, or its limits go untested.
    default: return {};
    }
}

TEST_F(Fields, ShortLongAndOutOfRangeBodiesAreRefused) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(netid_name(s.id));
        const CvBytes good = body_of(pack(s));
        const std::vector<uint8_t> raw(good.bytes(), good.bytes() + good.size());
        struct Case {
            std::string what;
            std::vector<uint8_t> body;
        };
        std::vector<Case> cases;
        const std::vector<netfield>& fields = *net_layout(s.id, s.way);
        // Ignored fields may be cut short without refusal, so the cut cases are left out for them.
        // all_of is also true for an empty layout, where there is nothing to cut.
        const bool all_ignored = std::all_of(fields.begin(), fields.end(), [](netfield f) { return f == F_IGNORED; });
        if (!all_ignored)
            for (size_t cut = 0; cut < raw.size(); ++cut)
                cases.push_back({"cut to " + std::to_string(cut), std::vector<uint8_t>(raw.begin(), raw.begin() + long(cut))});
        cases.push_back({"a byte too many", raw});
        cases.back().body.push_back(0);
        size_t at = 0;
        for (netfield f : fields) {
            // Must agree with the widths the packer uses, or the bad bytes land in the wrong
            // field. For NET_PLAYERTINT the player is at 0 and the tint at 1, and the body ends at
            // 5.
            const size_t width = f == F_CASH || f == F_TINT || f == F_HEALTH ? 4 : 1;
            for (const std::vector<uint8_t>& v : bad_values(f)) {
                // Starts from the good body each time, so exactly one field is wrong and a refusal
                // can only be due to that one.
                std::vector<uint8_t> b = raw;
                std::copy(v.begin(), v.end(), b.begin() + long(at));
                cases.push_back({"field at " + std::to_string(at) + " out of range", b});
            }
            at += width;
        }
        for (const Case& c : cases) {
            CvBytes b;
            b.appendBytes(c.body.data(), uint32_t(c.body.size()));
            netfields got;
            // A value no sample has in its first field. In NET_PLAYERTEAM from the host the first
            // field is good when the second is spoiled, so a reader that stored fields as it went
            // would replace 77 with 0.
            got.v[0] = 77;
            std::string why;
            EXPECT_FALSE(read_fields(s.id, s.way, b, got, why)) << c.what;
            EXPECT_FALSE(why.empty()) << c.what;
            EXPECT_EQ(got.v[0], 77) << c.what << ": a refused read leaves its output alone";
        }
    }
}

// read_fields has to refuse an id without a layout instead of following a null pointer. Moves, for
// one, have a variable length and go through read_moveunit.
TEST_F(Fields, MessagesWithoutFixedFieldsHaveNoLayout) {
    netfields got;
    std::string why;
    for (int id : {int(NET_MAPDATA), int(NET_INIDATA), int(NET_MOVEUNIT), int(NET_BATTLEDATA), int(NET_OHNOYOUDONT), 99})
        EXPECT_FALSE(read_fields(id, NET_FROM_HOST, bytes({1}), got, why)) << id;
}

// ---- Moves ----

class Moves : public NetWorld {};

TEST_F(Moves, APathTravelsWithItsSteps) {
    struct Case {
        int id, x, y;
        std::vector<int> steps;
    };
    // Direction 1 adds to x, 2 adds to y, 3 takes from y and 4 takes from x. From (0, 0) the steps
    // 1, 2, 1, 2 end at (2, 2); the last path starts in the far corner, so its first steps must
    // lead inwards.
    const Case cases[] = {
        {NET_MOVEUNIT, 5, 5, {}},
        {NET_MOVEUNIT, 0, 0, {1, 2, 1, 2}},
        {NET_CLIENT_MOVEUNIT, 19, 17, {4, 3, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        CvBytes msg;
        pack_moveunit(msg, c.id, c.x, c.y, c.steps);
        ASSERT_EQ(msg.size(), 4 + c.steps.size()) << "a move of zero steps is 4 bytes";
        EXPECT_EQ(msg.getByte(0), c.id);
        netmove m;
        std::string why;
        ASSERT_TRUE(read_moveunit(body_of(msg), m, why)) << why;
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(m.steps, c.steps);
    }
}

TEST_F(Moves, BadPathsAreRefused) {
    struct Case {
        const char* what;
        CvBytes body;
    };
    // A body is x, y, the step count and one byte per step. The count has to be checked against
    // the bytes present before any step is read, as with 255 and no steps. Being on the map is
    // checked along the way too: from (0, 0) step 2 reaches (0, 1), then step 4 would make x -1.
    const Case cases[] = {
        {"empty", bytes({})},
        {"no step count", bytes({5, 5})},
        {"fewer steps than counted", bytes({5, 5, 3, 1, 1})},
        {"more steps than counted", bytes({5, 5, 1, 1, 1})},
        {"a count that runs past the body", bytes({5, 5, 255})},
        {"a direction 0", bytes({5, 5, 1, 0})},
        {"a direction 5", bytes({5, 5, 1, 5})},
        {"a start off the map", bytes({20, 5, 0})},
        {"a start below the map", bytes({5, 18, 0})},
        {"a path that leaves the map", bytes({0, 0, 2, 2, 4})},
        {"a path off the bottom", bytes({5, 17, 1, 2})},
    };
    for (const Case& c : cases) {
        netmove m;
        // None of the bodies starts with 9, so a refused read that had stored x would show.
        m.x = 9;
        std::string why;
        EXPECT_FALSE(read_moveunit(c.body, m, why)) << c.what;
        EXPECT_EQ(m.x, 9) << c.what;
    }
}

TEST_F(Moves, CommandShorthandsUseTheLayouts) {
    CvBytes msg;
    netfields f;
    std::string why;
    pack_slot_command(msg, NET_TELEPORT, 2, 7, 3, 4);
    ASSERT_TRUE(read_fields(NET_TELEPORT, NET_FROM_HOST, body_of(msg), f, why)) << why;
    EXPECT_EQ(f.v[0], 2);
    // The client's form carries no player, so the -1 is not written and the slot 7 becomes field
    // 0; in the host's form above, field 0 is the player.
    pack_slot_command(msg, NET_CLIENT_MECHCAP, -1, 7, 3, 4);
    ASSERT_TRUE(read_fields(NET_CLIENT_MECHCAP, NET_FROM_CLIENT, body_of(msg), f, why)) << why;
    EXPECT_EQ(f.v[0], 7);
    pack_unload(msg, NET_CLIENT_UNLOAD, 4, 4, 1, 4, 5);
    ASSERT_TRUE(read_fields(NET_CLIENT_UNLOAD, NET_FROM_CLIENT, body_of(msg), f, why)) << why;
    EXPECT_EQ(f.v[2], 1);
    pack_attack(msg, 1, 2, 3, 4);
    ASSERT_TRUE(read_fields(NET_CLIENT_ATTACK, NET_FROM_CLIENT, body_of(msg), f, why)) << why;
    EXPECT_EQ(f.v[3], 4);
}

// ---- Refusals and statistics ----

TEST_F(Fields, ARefusalEchoesTheRefusedMessage) {
    CvBytes msg;
    pack_refusal(msg, nullptr);
    EXPECT_EQ(msg.size(), 1u);
    EXPECT_EQ(read_refusal(body_of(msg)), -1);
    CvBytes refused;
    pack_attack(refused, 1, 2, 3, 4);
    // The refused message is copied whole behind the new id: 1 byte plus the 5 of the attack.
    // read_refusal returns the first copied byte, the refused id, or -1 when nothing follows.
    pack_refusal(msg, &refused);
    ASSERT_EQ(msg.size(), 6u);
    EXPECT_EQ(read_refusal(body_of(msg)), NET_CLIENT_ATTACK);
}

TEST_F(Fields, StatisticsTravelWholeAndBadOnesAreRefused) {
    netstats s;
    // All twenty values differ, so a swapped row or column would show, and the first row goes
    // negative to test the sign.
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 5; ++k) s.v[p][k] = p * 1000 - k * 7;
    CvBytes msg;
    pack_stats(s, msg);
    EXPECT_EQ(msg.getByte(0), NET_STATS);
    // 4 players with 5 values of 4 bytes each.
    EXPECT_EQ(inflated(msg).size(), 80u);
    netstats got;
    std::string why;
    ASSERT_TRUE(read_stats(body_of(msg), got, why)) << why;
    EXPECT_EQ(got.v[3][4], 3000 - 28);
    EXPECT_EQ(got.v[0][1], -7);

    CvBytes plain = inflated(msg);
    CvBytes short_body;
    short_body.append(plain, 0, 79);
    CvBytes long_body = plain;
    long_body.appendByte(0);
    // One byte short, one byte long, not compressed at all, and empty. The long body holds all 80
    // good bytes, so a reader that stored them before checking the length would leave 2972 in
    // v[3][4] instead of 0.
    for (const CvBytes& bad : {compressed(short_body), compressed(long_body), plain, CvBytes()}) {
        netstats untouched;
        EXPECT_FALSE(read_stats(bad, untouched, why));
        EXPECT_EQ(untouched.v[3][4], 0);
    }
}

TEST_F(Fields, ABodyThatInflatesPastTheCapIsRefused) {
    CvBytes big;
    // A run of zeros compresses to very little, so the size of the packed body gives no hint; the
    // cap has to be applied to the inflated size.
    for (uint32_t i = 0; i < NET_MAX_BODY + 1; ++i) big.appendByte(0);
    CvBytes body = compressed(big);
    std::string why;
    EXPECT_FALSE(net_inflate(body, why));
    // The wording ties the refusal to the cap, so that data which merely fails to decompress would
    // not pass this test.
    EXPECT_NE(why.find("inflates to"), std::string::npos);
    netstats s;
    EXPECT_FALSE(read_stats(compressed(big), s, why));
}

}  // namespace
}  // namespace nettest
