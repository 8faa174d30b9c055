// The set-up bulk messages: rules, map, options and players, built from the
// host's world and applied on a client; bad bodies refused whole.
#include <functional>

#include "net/networkclient.h"
#include "net_fixture.h"

namespace nettest {
namespace {

using world::APC;
using world::INFANTRY;
using world::TANK;
using world::TYPES;

// Fixture for messages that travel as a type byte and a compressed body. A good message is packed
// from the world, the world is changed or wiped, and the load must bring the values back. A bad
// one is a good plain body with a fault put in, compressed again so that it gets past the
// inflating and reaches the checks on its content; the load must then return false and leave the
// world as it was.
class SetupMessages : public NetWorld {
protected:
    // Refused bodies: each is a plain body that is compressed before reading.
    struct Bad {
        std::string what;
        CvBytes plain;
    };
    // The plain body of a good message, cut at every length and with one byte too many.
    static std::vector<Bad> cuts(const CvBytes& plain, bool trailing_refused = true) {
        std::vector<Bad> out;
        for (uint32_t n = 0; n < plain.size(); ++n) {
            CvBytes b;
            b.append(plain, 0, int32_t(n));
            out.push_back({"cut to " + std::to_string(n), b});
        }
        if (trailing_refused) {
            CvBytes b = plain;
            b.appendByte(1);
            out.push_back({"a byte too many", b});
        }
        return out;
    }
    // Changes one byte in a copy. The length stays right, so a refusal comes from the value and
    // not from a missing byte.
    static CvBytes with(const CvBytes& plain, uint32_t at, uint8_t v) {
        CvBytes b = plain;
        b.setByte(int32_t(at), v);
        return b;
    }
};

// ---- NET_INIDATA ----

TEST_F(SetupMessages, RulesTravelWhole) {
    // Values of several kinds, among them a text, a flag and a negative number, so that a field
    // read at the wrong place or without its sign shows up.
    armystats[1].pricefraction = 90;
    armystats[2].resistfraction[2] = 130;
    unitstats[TANK].description = "Rolls over things.";
    unitstats[TANK].attacksound = 21;
    unitstats[TANK].isarmy[1] = false;
    unitstats[TANK].loadcapacity = 2;
    unitstats[TANK].loadtype = 1;
    unitstats[TANK]._resist[2] = -5;
    CvBytes msg;
    pack_inidata(msg);
    EXPECT_EQ(msg.getByte(0), NET_INIDATA);
    // Copies, taken before the originals are wiped for the load to fill.
    const unitprops sent = unitstats[TANK];
    const _armystats sent_army = armystats[2];
    unitstats[TANK] = unitprops();
    armystats[2] = _armystats();

    CvBytes body = body_of(msg);
    ASSERT_TRUE(load_inidata(&body));
    const unitprops& u = unitstats[TANK];
    EXPECT_EQ(u.name, "Light Tank");
    EXPECT_EQ(u.description, sent.description);
    EXPECT_EQ(u.attacksound, 21);
    EXPECT_FALSE(u.isarmy[1]);
    EXPECT_EQ(u.loadcapacity, 2);
    EXPECT_EQ(u._price, 700);
    EXPECT_EQ(u._resist[2], -5);
    EXPECT_EQ(u._attack[1], sent._attack[1]);
    EXPECT_EQ(armystats[2].resistfraction[2], sent_army.resistfraction[2]);
    EXPECT_EQ(armystats[1].pricefraction, 90);
    EXPECT_FALSE(error_different_numunits);
}

TEST_F(SetupMessages, RulesForAnotherNumberOfUnitTypesReplaceOnlyTheArmies) {
    // Lowered only while packing, so the message carries the smaller count while the receiving
    // side keeps its full table.
    NUM_UNITS = TYPES - 1;  // the host has one type fewer
    armystats[0].movemod = 2;
    CvBytes msg;
    pack_inidata(msg);
    NUM_UNITS = TYPES;
    armystats[0].movemod = 0;
    unitstats[INFANTRY]._move = 9;
    error_different_numunits = false;
    CvBytes body = body_of(msg);
    // A different count is not a bad message: the load succeeds and reports the difference through
    // the flag.
    EXPECT_TRUE(load_inidata(&body));
    EXPECT_TRUE(error_different_numunits);
    EXPECT_EQ(armystats[0].movemod, 2);
    EXPECT_EQ(unitstats[INFANTRY]._move, 9) << "the unit types stay the client's own";
    // The flag is a global, so it is put back for the tests that follow.
    error_different_numunits = false;
}

TEST_F(SetupMessages, BadRulesAreRefusedWhole) {
    CvBytes msg;
    pack_inidata(msg);
    const CvBytes plain = inflated(msg);
    // Three armies of 36 bytes take bytes 0 to 107 and the count is byte 108, so the first unit
    // type starts at 109.
    const uint32_t unit0 = 3 * 36 + 1;                           // after the armies and the count
    // Each text is a 4-byte length and its bytes: 4 + 8 for the name and 4 + 0 for the description
    // put the fixed fields at 125.
    const uint32_t fixed0 = unit0 + 4 + 8 + 4 + 0;               // "Infantry", no description
    std::vector<Bad> cases = cuts(plain);
    auto at = [&](const char* what, uint32_t pos, uint8_t v) { cases.push_back({what, with(plain, pos, v)}); };
    at("more unit types than a table holds", 3 * 36, 31);
    // The length's highest byte comes first: 0x7f turns 8 into 0x7f000008, far past the body, and
    // 0xff makes it negative. The low byte, at unit0 + 3, gives the plain 65.
    at("a name longer than the body", unit0, 0x7f);
    at("a negative name length", unit0, 0xff);
    at("a name of 65 bytes", unit0 + 3, 65);
    at("a move type past 6", fixed0 + 3, 7);
    at("an attack type past 1", fixed0 + 5, 2);
    at("a base type past 2", fixed0 + 7, 3);
    at("a load capacity past 2", fixed0 + 17, 3);
    at("an attack sound past 21", fixed0 + 25, 22);
    at("a move sound below -1", fixed0 + 26, 0xff);
    // The empty body is a placeholder: the loop knows this case by its name and sends the good
    // body without compressing it.
    cases.push_back({"not compressed", CvBytes()});
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Set after packing and again for each case, so even a load that fails halfway would be
        // seen to have overwritten them.
        unitstats[INFANTRY]._move = 42;
        armystats[0].movemod = 42;
        CvBytes body = c.what == "not compressed" ? plain : compressed(c.plain);
        EXPECT_FALSE(load_inidata(&body));
        EXPECT_EQ(unitstats[INFANTRY]._move, 42);
        EXPECT_EQ(armystats[0].movemod, 42);
    }
}

// ---- NET_MAPDATA ----

class MapMessages : public SetupMessages {
protected:
    int weights[30] = {}, limits[30] = {};

    void SetUp() override {
        SetupMessages::SetUp();
        // Points the AI profile at the fixture's arrays: packing reads them and loading writes
        // them.
        net_ai = {weights, limits};
        // The sides differ, so a mix-up of x and y cannot go unnoticed.
        worldmap.l = 22;
        worldmap.h = 19;
        numplayers = 3;
        worldmap.set_name("Twin Rivers");
        worldmap.tile[0][0].change_type(TILES_BUILDINGS, 0);
        worldmap.tile[0][0].change_owner(1);
        worldmap.tile[21][18].change_type(TILES_BUILDINGS, 1);  // a derrick nobody owns
        worldmap.tile[3][2].change_type(TILES_SEA, 5);
        for (int p = 0; p < 4; ++p) {
            player[p].clear_units();
            player[p].playing = p < 3;
        }
        player[0].create_unit(TANK, 4, 4, 0);
        // The units of player 2 stand in the last column and the last row, the outermost places a
        // valid map allows.
        player[2].create_unit(INFANTRY, 21, 0, 2);
        player[2].create_unit(APC, 0, 18, 2);
        player[3].playing = false;
        player[3].create_unit(TANK, 9, 9, 3);  // not playing: not sent
        // The first two limits are negative, -2 and -1, and must keep their sign on the way.
        for (int t = 0; t < TYPES; ++t) weights[t] = 10 * t, limits[t] = t - 2;
    }
};

TEST_F(MapMessages, TheMapItsUnitsAndProfileTravelWhole) {
    const CvBytes msg = mapdata();
    EXPECT_EQ(msg.getByte(0), NET_MAPDATA);
    const CvBytes plain = inflated(msg);
    // Width, height and players take 3 bytes, the 418 tiles 3 each, the unit count 1, the three
    // units 4 each, the profile two 4-byte numbers per type and the name its 11 letters.
    EXPECT_EQ(plain.size(), 3u + 3 * 22 * 19 + 1 + 3 * 4 + 8 * TYPES + 11);
    // Tiles run row by row: tile 21,18 is number 18 * 22 + 21 = 417, the last, and its owner is
    // its third byte.
    EXPECT_EQ(plain.getByte(3 + 3 * (18 * 22 + 21) + 2), 255) << "no owner travels as 255";

    // Everything the message carries is wiped first, so what is found afterwards came from the
    // load.
    for (int t = 0; t < TYPES; ++t) weights[t] = limits[t] = 0;
    worldmap.reset();
    for (_player& p : player) p.clear_units();
    CvBytes body = body_of(msg);
    ASSERT_TRUE(load_mapdata(&body));
    EXPECT_EQ(worldmap.l, 22);
    EXPECT_EQ(worldmap.h, 19);
    EXPECT_EQ(numplayers, 3);
    EXPECT_EQ(worldmap.get_name(), "Twin Rivers");
    EXPECT_TRUE(worldmap.tile[0][0].is_HQ());
    EXPECT_EQ(worldmap.tile[0][0].owner, 1);
    EXPECT_EQ(worldmap.tile[21][18].owner, -1);
    EXPECT_TRUE(worldmap.tile[3][2].same_type(TILES_SEA, 5));
    EXPECT_EQ(player[0].units_in_play(), 1);
    EXPECT_EQ(player[2].units_in_play(), 2);
    EXPECT_EQ(player[3].units_in_play(), 0);
    EXPECT_FALSE(player[3].playing);
    // A unit reference is player * 100 + index: 201 is the second unit of player 2, the APC.
    EXPECT_EQ(any_unit_here(0, 18), 2 * 100 + 1);
    EXPECT_EQ(weights[TYPES - 1], 10 * (TYPES - 1));
    EXPECT_EQ(limits[0], -2);
}

TEST_F(MapMessages, BadMapsAreRefusedWhole) {
    const CvBytes plain = inflated(mapdata());
    // The tiles end at 3 + 1254 = 1257, where the unit count stands; the first unit starts at
    // 1258.
    const uint32_t tiles = 3, units = tiles + 3 * 22 * 19, first_unit = units + 1;
    const uint32_t name = first_unit + 3 * 4 + 8 * TYPES;
    std::vector<Bad> cases;
    // The name has no stored length, so a cut at or after its start only shortens the name. Cuts
    // before it leave some other field incomplete.
    for (Bad& c : cuts(plain, false))
        if (c.plain.size() < name) cases.push_back(c);  // the name runs to the end
    auto at = [&](const char* what, uint32_t pos, uint8_t v) { cases.push_back({what, with(plain, pos, v)}); };
    at("a width of 51", 0, 51);
    at("a width below the view", 0, 19);
    at("a height of 51", 1, 51);
    at("one player", 2, 1);
    at("five players", 2, 5);
    at("tile set 5", tiles, 5);
    at("building kind 5", 3 * 0 + tiles + 1, 5);  // tile 0,0 is an HQ
    at("a tile number past 99", tiles + 3 + 1, 100);
    // 200 units would need 800 bytes where the three real ones have 12.
    at("more units than bytes", units, 200);
    at("a unit type past the table", first_unit, uint8_t(TYPES));
    // A unit is type, x, y and player. Columns run from 0 to 21 and rows from 0 to 18, so 22 and
    // 19 are the first values outside.
    at("a unit off the map", first_unit + 1, 22);
    at("a unit below the map", first_unit + 2, 19);
    at("a unit of a player the map lacks", first_unit + 3, 3);
    // Puts the second unit's x and y, bytes 5 and 6, at 4,4, where the first one stands.
    cases.push_back({"two units on one tile", with(with(plain, first_unit + 5, 4), first_unit + 6, 4)});
    cases.push_back({"a name of 65 bytes", plain});
    // The name already has 11 bytes; 54 more make 65.
    cases.back().plain.appendString(std::string(65 - 11, 'x'));
    cases.push_back({"a name with a control byte", with(plain, name, '\n')});
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        worldmap.set_name("Before");
        CvBytes body = compressed(c.plain);
        EXPECT_FALSE(load_mapdata(&body));
        EXPECT_EQ(worldmap.get_name(), "Before");
        // The tank from SetUp() is still there: a refused map must not clear the units already in
        // play.
        EXPECT_EQ(player[0].units_in_play(), 1);
    }
}

TEST_F(MapMessages, UnitsOfASeatWithoutAnArmyPlayUnmodified) {
    // Army 0 gets a modifier, so a seat without an army that was treated as army 0 would show it
    // in its units' movement.
    armystats[0].movemod = 3;
    const CvBytes msg = mapdata();
    // Changed after packing, as the load looks up the seat's army when it creates the units.
    player[2].number = -1;  // no army chosen yet
    CvBytes body = body_of(msg);
    ASSERT_TRUE(load_mapdata(&body));
    const _unit* u = unit_of_reference(any_unit_here(21, 0));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->move, unitstats[INFANTRY]._move);
    EXPECT_EQ(u->price, unitstats[INFANTRY]._price);
    EXPECT_EQ(unit_price(TANK, -1), unitstats[TANK]._price);
}

// ---- NET_MENUDATA ----

TEST_F(SetupMessages, OptionsTravelWholeAndBadOnesAreRefused) {
    game->cashturns = 25;
    player[0].cash = 45000;
    game->techlevel = 2;
    gameoptions.funding = 7000;
    gameoptions.show_damage = false;
    const CvBytes msg = menudata();
    EXPECT_EQ(msg.getByte(0), NET_MENUDATA);
    const CvBytes plain = inflated(msg);
    // One byte per option: derrick turns, cash and funds in thousands, tech level and the damage
    // flag. Cash of 45000 travels as 45, funds of 7000 as 7.
    ASSERT_EQ(plain.size(), 5u);
    game->cashturns = 0;
    gameoptions = _ingameoptions();
    // Cash is cleared on all seats, and seat 3 is read below to show that one value on the wire
    // reaches more than the host's seat.
    for (_player& p : player) p.cash = 0;
    CvBytes body = body_of(msg);
    ASSERT_TRUE(load_menudata(&body));
    EXPECT_EQ(game->cashturns, 25);
    EXPECT_EQ(player[3].cash, 45000);
    EXPECT_EQ(game->techlevel, 2);
    EXPECT_EQ(gameoptions.funding, 7000);
    EXPECT_FALSE(gameoptions.show_damage);

    // The good body has 5 bytes, each needed, so these cuts cover a missing option at every place.
    std::vector<Bad> cases = cuts(plain);
    cases.push_back({"derricks past 30", with(plain, 0, 31)});
    cases.push_back({"cash past 50", with(plain, 1, 51)});
    cases.push_back({"tech level 0", with(plain, 2, 0)});
    cases.push_back({"tech level 4", with(plain, 2, 4)});
    cases.push_back({"no funds", with(plain, 3, 0)});
    cases.push_back({"funds past 10", with(plain, 3, 11)});
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        CvBytes b = compressed(c.plain);
        EXPECT_FALSE(load_menudata(&b));
        EXPECT_EQ(game->cashturns, 25);
    }
}

// ---- NET_PLAYERDATA ----

TEST_F(SetupMessages, AClientsNameIsCheckedForLength) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {{"Bo", true}, {std::string(49, 'n'), true}, {std::string(50, 'n'), false}, {"", false}};
    for (const Case& c : cases) {
        CvBytes msg;
        pack_client_playerdata(c.name, msg);
        EXPECT_EQ(msg.getByte(0), NET_PLAYERDATA);
        // A refused name must leave the caller's string alone, so it starts with text that none of
        // the cases sends.
        std::string got = "before", why;
        EXPECT_EQ(read_client_playerdata(body_of(msg), got, why), c.accepted) << c.name.size() << " bytes";
        EXPECT_EQ(got, c.accepted ? c.name : "before");
    }
    std::string got, why;
    EXPECT_FALSE(read_client_playerdata(compressed(bytes({5, 'a', 'b'})), got, why)) << "fewer bytes than its length";
    // The length fits its two letters, so only the missing compression can be the reason.
    EXPECT_FALSE(read_client_playerdata(bytes({2, 'a', 'b'}), got, why)) << "not compressed";
}

TEST_F(SetupMessages, TheTableOfPlayersTravelsWhole) {
    netplayertable t;
    // The receiver's own seat, which the load puts into net.client_pnum.
    t.placement = 2;
    t.seat[0] = {true, "Host", 1, 2, 3, 0x123456, "10.0.0.1"};
    t.seat[1] = {true, "Sam", -1, 3, 1, 0xffffff, ""};
    t.seat[2] = {false, "", 0, 0, 1, 0, ""};  // taken, no name yet: one zero byte
    CvBytes msg;
    pack_playertable(t, msg);
    const CvBytes plain = inflated(msg);
    // Placement is 1 byte. Seat 0 has a length and 4 letters, three bytes for army, controller and
    // team, 4 for the tint, and a length and 8 characters of address: 21. Seat 1 takes 12, and the
    // two seats without a name 1 each, 36 in all.
    EXPECT_EQ(plain.size(), 1u + (1 + 4 + 3 + 4 + 1 + 8) + (1 + 3 + 3 + 4 + 1) + 1 + 1);

    // Left over in seats the table gives as empty; the load has to clear them, not skip them.
    player[3].name = "stale";
    net.address[2] = "stale";
    CvBytes body = body_of(msg);
    ASSERT_TRUE(load_playerdata(&body));
    EXPECT_EQ(net.client_pnum, 2);
    EXPECT_EQ(player[0].name, "Host");
    EXPECT_EQ(player[0].number, 1);
    EXPECT_EQ(player[0].controller, 2);
    EXPECT_EQ(player[0].team, 3);
    EXPECT_EQ(player[0].tintcolor, 0x123456);
    EXPECT_EQ(net.address[0], "10.0.0.1");
    EXPECT_EQ(player[1].number, -1);
    EXPECT_EQ(currentcharacter[1], nullptr) << "no army, no character";
    EXPECT_TRUE(player[1].playing);
    EXPECT_FALSE(player[2].playing);
    EXPECT_EQ(player[3].name, "");
    EXPECT_EQ(net.address[2], "");
}

TEST_F(SetupMessages, BadTablesOfPlayersAreRefusedWhole) {
    netplayertable t;
    t.placement = 1;
    t.seat[0] = {true, "Host", 0, 2, 1, 7, "1.2.3.4"};
    CvBytes msg;
    pack_playertable(t, msg);
    const CvBytes plain = inflated(msg);  // 1 + (1+4 +3+4 +1+7) + 3 empty seats
    // Even an empty seat needs its zero byte, so a table cut within the last three bytes is
    // refused as well.
    std::vector<Bad> cases = cuts(plain);
    cases.push_back({"placement 0", with(plain, 0, 0)});
    cases.push_back({"placement 4", with(plain, 0, 4)});
    cases.push_back({"a name of 50 bytes", with(plain, 1, 50)});
    cases.push_back({"an army of 3", with(plain, 6, 3)});
    // The army is a signed byte: 254 reads as -2, one below the -1 that means no army.
    cases.push_back({"an army of -2", with(plain, 6, 254)});
    cases.push_back({"controller 4", with(plain, 7, 4)});
    cases.push_back({"team 0", with(plain, 8, 0)});
    cases.push_back({"team 5", with(plain, 8, 5)});
    cases.push_back({"an address of 50 bytes", with(plain, 13, 50)});
    // After the length at byte 13 only 10 bytes are left, 7 of address and 3 empty seats, so a
    // length of 12 runs past the end while staying below the limit on addresses.
    cases.push_back({"an address past the body", with(plain, 13, 12)});
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for each case to values the table does not hold, so a partly applied table
        // would show.
        net.client_pnum = -1;
        player[0].name = "kept";
        CvBytes b = compressed(c.plain);
        EXPECT_FALSE(load_playerdata(&b));
        EXPECT_EQ(net.client_pnum, -1);
        EXPECT_EQ(player[0].name, "kept");
    }
}

}  // namespace
}  // namespace nettest
