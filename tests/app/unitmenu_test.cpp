// The build menu on small games built in code: what each building offers,
// buying with and without the cash, the unit limit, placement around the
// building, and a list longer than the menu's rows.
#include "menus/unitmenu.h"

#include <set>

#include "app/logic.h"
#include "core/logic.h"
#include "core/purchase.h"
#include "net/networking.h"
#include "front_end.h"

namespace {

using menustest::FrontEnd;
using world::APC;
using world::COPTER;
using world::INFANTRY;
using world::TANK;

enum { FACTORY = 2, AIRFIELD = 3, SHIPYARD = 4 };
constexpr int SHIP = world::SHIELDGEN;  // made a ship for these tests

class BuildMenu : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        install_game_hooks();
        recording_kit::fill_set(glb, "glb", 58, 8, 8);
        recording_kit::fill_set(bigunits, "big", 30, 8, 8);
        unitstats[SHIP].name = "Gunboat";
        unitstats[SHIP].basetype = 2;
        unitstats[SHIP].movetype = 5;
        for (int t = 0; t < NUM_UNITS; ++t) {
            unitstats[t].techlevel = 1;
            unitstats[t].isarmy[0] = unitstats[t].isarmy[1] = unitstats[t].isarmy[2] = true;
        }
        game->techlevel = 2;
        game->pturn = 0;
        game->old_mouse_location = {123, 234};
        player[0].cash = 1000;
        global.netgame = false;
        net = _netstuff();
        close_menu();
    }
    void TearDown() override {
        close_menu();
        bigunits.destroy();
        FrontEnd::TearDown();
    }
    int kind_ = FACTORY, tx_ = 5, ty_ = 5;
    int tick(int mx, int my, int buttons) {
        mouse_at(mx, my, buttons);
        return do_unitmenu(kind_, tx_, ty_, 0);
    }
    int press(int x, int y) {
        tick(x, y, 1);
        return tick(x, y, 0);
    }
    void close_menu() {
        if (press(179, 91) != -1) press(179, 91);
    }
    // The captions of the unit buttons, top to bottom.
    std::vector<std::string> offered() {
        std::vector<std::string> out;
        for (const drawthing& d : drawqueue)
            if (d.type == DRAW_TEXT && d.fnt == &normal && d.x >= 190 && d.x < 290 && d.y >= 148) out.push_back(d.str);
        return out;
    }
    // The colour covering grid cell c, -1 when uncovered.
    static int cover(int c) {
        int color = -1;
        for (const drawthing& d : recording_kit::queued(DRAW_RECTFILL))
            if (d.x == 240 + 19 * (c % 3) && d.y == 80 + 19 * (c / 3) && d.w == 18) color = d.color;
        return color;
    }
    static int row_y(int row) { return 148 + 20 * row + 7; }
};

struct OfferCase {
    const char* name;
    int building;
    std::vector<std::string> types;
};

class BuildMenuOffers : public BuildMenu, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(BuildMenuOffers, EachBuildingListsItsOwnBaseType) {
    kind_ = GetParam().building;
    unitstats[APC].isarmy[0] = false;   // not for this player's army
    unitstats[TANK].techlevel = 3;     // above the game's level
    tick(0, 0, 0);
    EXPECT_EQ(input::mouse_x(), 220);
    EXPECT_EQ(input::mouse_y(), 195);
    EXPECT_EQ(offered(), GetParam().types);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildMenuOffers,
    ::testing::Values(OfferCase{"Factory", FACTORY, {"Infantry", "Artillery"}},
                      OfferCase{"Airfield", AIRFIELD, {"Gunship"}}, OfferCase{"Shipyard", SHIPYARD, {"Gunboat"}},
                      OfferCase{"NoBuilding", 1, {}}),
    [](const ::testing::TestParamInfo<OfferCase>& i) { return std::string(i.param.name); });

TEST_F(BuildMenu, BuyingPaysPlacesAndCounts) {
    tick(0, 0, 0);
    const std::vector<std::string> list = offered();
    ASSERT_GE(list.size(), 2u);
    ASSERT_EQ(list[1], "Light Tank");
    press(249, 89);  // cell 0: up and to the left
    tick(240, row_y(1), 0);  // hovering the tank shows its price and a green cell
    EXPECT_TRUE(shows("Price: 700"));
    EXPECT_EQ(cover(0), makecol(0, 255, 0));
    EXPECT_EQ(press(240, row_y(1)), 1);
    EXPECT_EQ(player[0].cash, 300);
    EXPECT_EQ(player[0].stats.produced, 1);
    EXPECT_EQ(player[0].stats.spent, 700);
    const _unit* u = unit_of_reference(any_unit_here(4, 4));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, TANK);
    EXPECT_EQ(input::mouse_x(), 123);
    EXPECT_EQ(input::mouse_y(), 234);
    // Too dear now: the price is red and a click buys nothing.
    tick(0, 0, 0);
    tick(0, 0, 0);
    EXPECT_EQ(cover(0), makecol(128, 0, 0));  // taken by the tank just bought
    press(268, 89);  // cell 1
    tick(240, row_y(1), 0);
    bool red = false;
    for (const drawthing& d : drawqueue) red |= d.str == "Price: 700" && d.color == makecol(255, 0, 0);
    EXPECT_TRUE(red);
    EXPECT_EQ(cover(1), makecol(0, 255, 0));
    EXPECT_EQ(press(240, row_y(1)), 0);
    EXPECT_EQ(player[0].cash, 300);
    EXPECT_EQ(player[0].units_in_play(), 1);
}

TEST_F(BuildMenu, FiftyUnitsLeaveOnlyTheMessageAndClose) {
    for (int i = 0; i < 50; ++i) player[0].create_unit(INFANTRY, i % 20, 10 + i / 20, 0);
    tick(0, 0, 0);
    EXPECT_TRUE(shows("Unit Limit Reached"));
    EXPECT_TRUE(offered().empty());
    EXPECT_EQ(cover(0), -1);
    EXPECT_EQ(press(179, 91), -1);
    EXPECT_EQ(input::mouse_x(), 123);
}

// In a corner five cells are off the map; a unit on the factory closes its own cell.
TEST_F(BuildMenu, PlacementAroundACornerFactory) {
    tx_ = 0;
    ty_ = 0;
    player[1].create_unit(TANK, 0, 0, 1);
    for (int round = 0; round < 10; ++round) {
        tick(0, 0, 0);
        tick(0, 0, 0);  // the menu put the pointer on its list
        for (int c : {0, 1, 2, 3, 4, 6})
            EXPECT_EQ(cover(c), makecol(128, 0, 0)) << c;
        int white = -1;
        for (int c : {5, 7, 8})
            if (cover(c) == makecol(255, 255, 255)) white = c;
        EXPECT_NE(white, -1);  // the preselected cell is a free neighbour
        close_menu();
    }
    player[1].create_unit(TANK, 1, 0, 1);
    player[1].create_unit(TANK, 0, 1, 1);
    player[1].create_unit(TANK, 1, 1, 1);
    tick(0, 0, 0);
    tick(0, 0, 0);
    // Every cell taken: the factory's own is chosen (marked white over its dark red).
    EXPECT_EQ(cover(4), makecol(255, 255, 255));
    for (int c : {5, 7, 8}) EXPECT_EQ(cover(c), makecol(128, 0, 0)) << c;
}

TEST_F(BuildMenu, AShipOverLandShowsTheCellRed) {
    kind_ = SHIPYARD;
    worldmap.tile[4][4].change_type(TILES_SEA, 0);
    player[0].cash = 5000;
    tick(0, 0, 0);
    press(287, 108);  // cell 5: land
    tick(240, row_y(0), 0);
    EXPECT_EQ(cover(5), makecol(255, 0, 0));
    EXPECT_EQ(press(240, row_y(0)), 0);
    press(249, 89);  // cell 0: sea
    tick(240, row_y(0), 0);
    EXPECT_EQ(cover(0), makecol(0, 255, 0));
    EXPECT_EQ(press(240, row_y(0)), 1);
    EXPECT_EQ(unit_of_reference(any_unit_here(4, 4))->type, SHIP);
}

TEST(RandomBuildpos, ChoosesAFreeNeighbourOrTheBuilding) {
    bool none[9] = {};
    EXPECT_EQ(random_buildpos(none), 4);
    bool own_only[9] = {false, false, false, false, true, false, false, false, false};
    EXPECT_EQ(random_buildpos(own_only), 4);
    bool two[9] = {false, false, true, false, true, false, false, true, false};
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(random_buildpos(two));
    EXPECT_EQ(seen, (std::set<int>{2, 7}));
}

// More types than rows: every one is reachable, a page at a time, and each
// button buys its own type even when two types share a name.
TEST_F(BuildMenu, ALongListPagesAndEachButtonKeepsItsType) {
    NUM_UNITS = 20;
    for (int t = world::TYPES; t < NUM_UNITS; ++t) {
        unitstats[t] = unitstats[INFANTRY];
        unitstats[t].name = "Type " + std::to_string(t);
    }
    unitstats[19].name = "Infantry";
    player[0].cash = 100000;
    tick(0, 0, 0);
    std::vector<std::string> first_page = offered();
    ASSERT_EQ(first_page.size(), 14u);
    EXPECT_EQ(first_page.back(), "More...");
    press(240, row_y(13));
    tick(0, 0, 0);
    std::vector<std::string> second_page = offered();
    ASSERT_EQ(second_page.size(), 6u);  // 18 land types: 13 and 5, and More
    EXPECT_EQ(second_page[4], "Infantry");
    press(249, 89);
    EXPECT_EQ(press(240, row_y(4)), 1);
    EXPECT_EQ(unit_of_reference(any_unit_here(4, 4))->type, 19);
    NUM_UNITS = world::TYPES;
}

// On a client the menu only asks the host; nothing changes here until it answers.
TEST_F(BuildMenu, ClientPurchaseIsARequest) {
    global.netgame = true;
    net.server = false;
    tick(0, 0, 0);
    press(249, 89);
    EXPECT_EQ(press(240, row_y(0)), 1);
    EXPECT_EQ(player[0].cash, 1000);
    EXPECT_EQ(any_unit_here(4, 4), -1);
    global.netgame = false;
}

}  // namespace
