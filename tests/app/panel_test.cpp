// The side panel on small games built in code, driven through the input
// facade and read back from the draw queue: the panels without and with a
// unit, the tabs, each order button, the player table, End Turn by button
// and by Space, Options and Esc, and the minimap's scrolling.
#include "present/sidebar.h"

#include "app/logic.h"
#include "core/logic.h"
#include "core/turnstart.h"
#include "net/netcodec.h"
#include "net/networking.h"
#include "present/minimap.h"
#include "present/particle.h"
#include "front_end.h"

namespace {

using menustest::FrontEnd;
using world::APC;
using world::ARTILLERY;
using world::COPTER;
using world::INFANTRY;
using world::SHIELDGEN;
using world::TANK;

// The portal and the mechanic share the type numbers of ARTILLERY and SHIELDGEN, so a change to
// unitstats[PORTAL] or unitstats[MECHANIC] is a change to those types, and the captions tested
// below depend on that sharing.
constexpr int PORTAL = ARTILLERY, MECHANIC = SHIELDGEN;

// What the panel told the network side.
std::vector<std::pair<panel_order, const _unit*>> told;

// The fixture calls do_sidebar directly, so a test decides the unit, the pointer and the draw-only
// flag of each tick itself. Orders leave through sidebar_network, whose tell hook is swapped for
// one that appends to told. Each test starts from a rebuilt panel with players 0 and 1 in the game
// and player 0 on turn.
class Panel : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        install_game_hooks();
        // Both sets need pictures before the first tick, because pictures_of recognises a picture
        // by its pointer and passes over queue entries that have none.
        recording_kit::fill_set(sidebarbmp, "sidebar", 12, 8, 8);
        recording_kit::fill_set(bigunits, "big", world::TYPES, 8, 8);
        unitstats[PORTAL].name = "Deployable Portal";
        unitstats[MECHANIC].name = "Mechanic";
        // Bits 1 and 4 are set and 2 is left out, so the tab test can tell the three target
        // pictures apart: statbmp 3 and 5 must be drawn and 4 must not.
        unitstats[TANK].canhit = 1 | 4;
        unitstats[TANK].description = "Tracks and a gun.";
        player[2].playing = player[3].playing = false;
        // Having ever played is kept apart from still playing. The player table goes by the first,
        // so seats 2 and 3 stay out of it until a test raises the flag.
        for (int p = 0; p < 4; ++p) player[p].everplaying = p < 2;
        player[0].cash = 500;
        // Income is counted per building: the two that one test gives player 0 make 2 x 1000, the
        // $2000 it looks for.
        gameoptions.funding = 1000;
        global.netgame = false;
        net = _netstuff();
        game->pturn = 0;
        game->typingchat = false;
        minimap.create(false);
        told.clear();
        // The whole hook table is copied before any hook is replaced. A test may then swap further
        // hooks, as the client test does, and TearDown still puts back what was there.
        saved_ = sidebar_network;
        // The unit is recorded by address, so a test can compare it with the unit it selected.
        sidebar_network.tell = [](panel_order o, const _unit* u) { told.push_back({o, u}); };
        // With the last argument true the panel is rebuilt and draws nothing. A tab or player
        // table left open by an earlier test would otherwise still be showing.
        do_sidebar(0, nullptr, false, true);
        // Key states outlive a test. A Space still down would count towards ending the turn, and
        // an Esc still down would open the general menu.
        input::set_key(KEY_SPACE, false);
        input::set_key(KEY_ESC, false);
    }
    void TearDown() override {
        // The hooks go back before the base class tears down, so no later test reports its orders
        // into told.
        sidebar_network = saved_;
        global.netgame = false;
        minimap.destroy();
        bigunits.destroy();
        FrontEnd::TearDown();
    }
    // One tick of the panel as the turn machine calls it.
    void tick(int mx, int my, int buttons, _unit* u = nullptr, bool drawonly = false) {
        // The pointer has to be in place before do_sidebar reads it. The seat is taken from
        // game->pturn at each call, so the tick after an End Turn already draws for the next
        // player.
        mouse_at(mx, my, buttons);
        do_sidebar(game->pturn, u, drawonly, false);
    }
    // A click is two ticks at the same spot, one with the button down and one with it up. Tests
    // that read the panel afterwards run one more tick with the pointer at (0, 0), so that they
    // see the result of the click and not the click itself.
    void press(int x, int y, _unit* u = nullptr, bool drawonly = false) {
        tick(x, y, 1, u, drawonly);
        tick(x, y, 0, u, drawonly);
    }
    // Selected as the turn machine leaves a unit the player clicked.
    _unit& selected(int p, int type, int x, int y) {
        // create_unit gives an index into the owner's unit array, and the reference is to that
        // slot. It can still be read once the unit is gone, which is how the deploy test sees
        // exists fall to 0.
        _unit& u = player[p].unit[player[p].create_unit(type, x, y, p)];
        game->unitselected = &u;
        game->state = UNIT_SELECTED;
        return u;
    }
    // Two HQs and a tank each, about to be started by the turn machine.
    static void two_player_game() {
        worldmap.tile[1][1].change_type(TILES_BUILDINGS, 0);
        worldmap.tile[1][1].change_owner(0);
        worldmap.tile[9][9].change_type(TILES_BUILDINGS, 0);
        worldmap.tile[9][9].change_owner(1);
        player[0].create_unit(TANK, 2, 2, 0);
        player[1].create_unit(TANK, 8, 8, 1);
        // With this raised, the first logic() call carries out the start of the game. Users of
        // this helper therefore spend one tick without a button before they click anything.
        game->game_just_started = true;
        // Without a limit the turn can't run out by the clock, so a change of pturn comes from the
        // click under test.
        gameoptions.time = NO_TIME_LIMIT;
    }
    static int pictures_of(const bitmapdat& set, int i) {
        int n = 0;
        // Text and rectangles carry no picture. Without the first check they would all match a set
        // entry that is null.
        for (const drawthing& d : drawqueue) n += d.bmp && d.bmp == set.b[size_t(i)];
        return n;
    }
    _sidebar_network saved_;
};

TEST_F(Panel, ResetDrawsNothing) {
    mouse_at(0, 0, 0);
    do_sidebar(0, nullptr, false, true);
    EXPECT_TRUE(drawqueue.empty());
}

TEST_F(Panel, WithoutAUnitTheFrameFundsMinimapAndButtonsShow) {
    worldmap.tile[3][3].change_type(TILES_BUILDINGS, 0);
    worldmap.tile[3][3].change_owner(0);
    worldmap.tile[5][3].change_type(TILES_BUILDINGS, 1);
    worldmap.tile[5][3].change_owner(0);
    tick(0, 0, 0);
    EXPECT_TRUE(shows("Player 1"));
    EXPECT_TRUE(shows("Funds: $500"));
    // Two buildings at a funding of 1000 each; cash is separate and stays at 500.
    EXPECT_TRUE(shows("Income: $2000"));
    EXPECT_TRUE(shows("End Turn"));
    EXPECT_TRUE(shows("Options"));
    EXPECT_FALSE(shows("Standby"));
    EXPECT_EQ(pictures_of(sidebarbmp, 0), 1);  // player 0, statistics tab
    EXPECT_EQ(pictures_of(sidebarbmp, 2), 1);  // its bottom bar
    EXPECT_EQ(pictures_of(statbmp, 9), 1);
    EXPECT_EQ(pictures_of(statbmp, 12), 1);    // the hotseat bottom bar
    bool map = false;
    for (const drawthing& d : drawqueue) map |= d.bmp == minimap.bmp;
    EXPECT_TRUE(map);
}

TEST_F(Panel, TabsSwitchBetweenStatisticsAndDescription) {
    _unit& u = selected(0, TANK, 4, 4);
    // This overrides the UNIT_SELECTED that selected() has just set. The panel gets its unit as an
    // argument, so it still shows the pages, while the orders depend on the state.
    game->state = NOTHING_HAPPENING;  // pages, but no orders
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Light Tank"));
    EXPECT_EQ(pictures_of(statbmp, 3), 1);  // hits land
    EXPECT_EQ(pictures_of(statbmp, 4), 0);
    EXPECT_EQ(pictures_of(statbmp, 5), 1);  // and sea
    EXPECT_EQ(pictures_of(bigunits, TANK), 1);
    EXPECT_EQ(int(recording_kit::queued_texts(DRAW_TEXT_CENTRE).size()), 1 + 12);  // name, 2 x 3 figures twice
    EXPECT_FALSE(shows("Standby"));
    press(789, 310, &u);  // the description tab
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Tracks and a gun."));
    EXPECT_EQ(pictures_of(sidebarbmp, 1), 1);
    EXPECT_EQ(pictures_of(statbmp, 3), 0);
    press(789, 310, &u);  // its own tab does nothing
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Tracks and a gun."));
    press(789, 210, &u);
    tick(0, 0, 0, &u);
    EXPECT_FALSE(shows("Tracks and a gun."));
}

TEST_F(Panel, StandbyEndsTheUnitsTurnAndIsTold) {
    // Orders are told only in a network game; the deploy test checks the opposite case with told
    // left empty.
    global.netgame = true;
    _unit& u = selected(0, TANK, 4, 4);
    u.ready = 1;
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Standby"));
    // A tank on plain ground, with nothing to capture beside it, may only stand by, so the other
    // order captions must be missing.
    EXPECT_FALSE(shows("Deploy"));
    EXPECT_FALSE(shows("Capture Unit"));
    EXPECT_FALSE(shows("Teleport"));
    press(720, 397, &u);
    EXPECT_EQ(u.ready, 0);
    EXPECT_EQ(game->unitselected, nullptr);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    // The count is asserted rather than expected, because the next lines index told[0].
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, ORDER_STANDBY);
    EXPECT_EQ(told[0].second, &u);
}

// One row is a tile, given as the set and number that change_type takes, and whether a portal may
// open on it.
struct DeployCase {
    const char* name;
    int set, number;
    bool offered;
};

class PanelDeploy : public Panel, public ::testing::WithParamInterface<DeployCase> {};

TEST_P(PanelDeploy, PortalOpensOnlyOnOpenLand) {
    const DeployCase& c = GetParam();
    worldmap.tile[6][6].change_type(c.set, c.number);
    _unit& u = selected(0, PORTAL, 6, 6);
    tick(0, 0, 0, &u);
    EXPECT_EQ(shows("Deploy"), c.offered);
    // The button's place is clicked in every case. Where Deploy isn't offered, this shows that the
    // spot is dead and not merely without a caption.
    press(720, 457, &u);
    if (!c.offered) {
        EXPECT_EQ(u.exists, 1);
        return;
    }
    EXPECT_EQ(u.exists, 0);
    EXPECT_EQ(any_unit_here(6, 6), -1);
    // The portal is used up and its tile becomes special tile 0, the same tile the teleport test
    // stands its units on. That is also why the table's Teleport row refuses a second portal
    // there.
    EXPECT_TRUE(worldmap.tile[6][6].same_type(TILES_SPECIAL, 0));
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(game->unitselected, nullptr);
    ASSERT_FALSE(p_effects.empty());
    EXPECT_EQ(p_effects.front().type, PARTICLE_FLASH);
    EXPECT_TRUE(told.empty());  // a game at one machine tells nobody
}

// Land numbers 0 and 3 accept a portal while 2 and 4 refuse it, so being in TILES_LAND isn't
// enough; the rows from other sets are all refused.
INSTANTIATE_TEST_SUITE_P(Table, PanelDeploy,
                         ::testing::Values(DeployCase{"Grass", TILES_LAND, 3, true},
                                           DeployCase{"OtherLand", TILES_LAND, 0, true},
                                           DeployCase{"Forest", TILES_LAND, 2, false},
                                           DeployCase{"Mountain", TILES_LAND, 4, false},
                                           DeployCase{"River", TILES_RIVER, 0, false},
                                           DeployCase{"Shoal", TILES_SHOAL, 0, false},
                                           DeployCase{"Building", TILES_BUILDINGS, 1, false},
                                           DeployCase{"Teleport", TILES_SPECIAL, 0, false}),
                         [](const ::testing::TestParamInfo<DeployCase>& i) { return std::string(i.param.name); });

// A client asks and waits: the portal opens when its host answers.
TEST_F(Panel, ClientDeployWaitsForTheHost) {
    global.netgame = true;
    // The client hook and the netgame flag are both set here: together they turn the order into a
    // request, so the unit and its tile must be unchanged after the click.
    sidebar_network.client = [] { return true; };
    _unit& u = selected(0, PORTAL, 6, 6);
    tick(0, 0, 0, &u);
    press(720, 457, &u);
    EXPECT_EQ(u.exists, 1);
    EXPECT_TRUE(worldmap.tile[6][6].same_type(TILES_LAND, 3));
    // The selection is dropped and the state moves to waiting, so the player can't give the same
    // portal a second order before the answer.
    EXPECT_EQ(game->state, NET_WAITING_FOR_RESPONSE);
    EXPECT_EQ(game->unitselected, nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, ORDER_DEPLOY);
}

// The owner and type describe the neighbour, never the mechanic, which always belongs to player 0.
struct CaptureCase {
    const char* name;
    int owner, type;
    bool offered;
};

class PanelCapture : public Panel, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(PanelCapture, MechanicTakesOverOnlyGroundVehiclesOfAnotherTeam) {
    const CaptureCase& c = GetParam();
    // The neighbour stands at (8, 9), directly below the mechanic's (8, 8), and exists before the
    // first tick looks for something to capture.
    player[c.owner].unit[player[c.owner].create_unit(c.type, 8, 9, c.owner)];
    _unit& u = selected(0, MECHANIC, 8, 8);
    tick(0, 0, 0, &u);
    EXPECT_EQ(shows("Capture Unit"), c.offered);
    press(720, 477, &u);
    // A refused click leaves UNIT_SELECTED as selected() set it. An accepted one only enters the
    // capturing state; the target is still to be chosen.
    EXPECT_EQ(game->state, c.offered ? MECHANIC_CAPPING : UNIT_SELECTED);
}

INSTANTIATE_TEST_SUITE_P(Table, PanelCapture,
                         ::testing::Values(CaptureCase{"EnemyTank", 1, TANK, true},
                                           CaptureCase{"EnemyInfantry", 1, INFANTRY, false},
                                           CaptureCase{"EnemyGunship", 1, COPTER, false},
                                           CaptureCase{"OwnTank", 0, TANK, false}),
                         [](const ::testing::TestParamInfo<CaptureCase>& i) { return std::string(i.param.name); });

// The captions follow the cargo, also for the same unit: one loaded or set
// down since the last tick shows at once.
TEST_F(Panel, UnloadCaptionsFollowTheCargo) {
    _unit& u = selected(0, APC, 10, 10);
    // Only the second slot is filled at first, so the caption must come from the loaded slot even
    // though the one before it is empty.
    u.load[1].loaded = 1;
    u.load[1].type = TANK;
    u.load[1].health = 10;
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Unload Light Tank"));
    // The cargo moves from slot 1 to slot 0 and changes type, while the unit passed to the panel
    // stays the same. A panel that refreshed its captions only for a new unit would still say
    // "Unload Light Tank".
    u.load[0] = u.load[1];
    u.load[0].type = INFANTRY;
    u.load[1] = _loadedunit();
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Unload Infantry"));
    EXPECT_FALSE(shows("Unload Light Tank"));
    press(720, 457, &u);
    EXPECT_EQ(game->state, UNIT_UNLOADING);
    // The slot is checked as well as the state, since the turn machine must know which of the two
    // passengers to set down.
    EXPECT_EQ(game->unload_slot, 0);
}

TEST_F(Panel, TeleportIsOfferedToLandUnitsOnATeleporter) {
    worldmap.tile[2][2].change_type(TILES_SPECIAL, 0);
    _unit& gunship = selected(0, COPTER, 2, 2);
    // The gunship is ready, so its type is the only thing left that can withhold the button.
    gunship.ready = 1;
    tick(0, 0, 0, &gunship);
    EXPECT_FALSE(shows("Teleport"));
    // The tile has to be free before the tank is created on it.
    gunship.kill();
    _unit& u = selected(0, TANK, 2, 2);
    u.ready = 0;  // it has acted
    tick(0, 0, 0, &u);
    EXPECT_FALSE(shows("Teleport"));
    u.ready = 1;
    tick(0, 0, 0, &u);
    EXPECT_TRUE(shows("Teleport"));
    press(720, 437, &u);
    EXPECT_EQ(game->state, UNIT_TELEPORTING);
}

TEST_F(Panel, PlayerTableListsEveryoneWhoPlayed) {
    // Player 1 is set up as defeated, having played but no longer playing, and player 2 as still
    // in. Player 3 never played, which leaves three rows.
    player[1].everplaying = true;
    player[1].playing = false;
    player[1].cash = 77;
    player[2].everplaying = player[2].playing = true;
    player[2].cash = 1234;
    tick(0, 0, 0);
    EXPECT_FALSE(shows("Player 2"));
    press(245, 588);
    tick(0, 0, 0);
    EXPECT_EQ(pictures_of(statbmp, 6 + player[0].number), 1);
    std::vector<drawthing> rows;
    // The table's cells are picked out by the med font and come row by row as name, cash and
    // income. Cell c of row r is rows[3 * r + c], so rows[4] is player 1's cash and rows[7] player
    // 2's.
    for (const drawthing& d : drawqueue)
        if (d.fnt == &med) rows.push_back(d);
    ASSERT_EQ(rows.size(), 9u);  // three players, three columns
    EXPECT_EQ(rows[3].str, "Player 2");
    // Rows are 25 pixels apart from y = 431, so the second one lies at 456.
    EXPECT_EQ(rows[3].y, 431 + 25);
    EXPECT_EQ(rows[3].color, makecol(128, 128, 128));  // defeated: grey
    EXPECT_EQ(rows[4].str, "77");
    EXPECT_EQ(rows[5].color, makecol(255, 255, 255));   // its income stays white
    EXPECT_EQ(rows[7].str, "1234");
    const std::vector<drawthing> outline = recording_kit::queued(DRAW_RECT);
    bool current = false;
    // The frame marks the player on turn: y = 432 is one pixel below the top of row 0, which is
    // player 0's.
    for (const drawthing& d : outline) current |= d.x == 88 && d.y == 432 && d.w == 102;
    EXPECT_TRUE(current);
    // The same button closes the table again.
    press(245, 588);
    tick(0, 0, 0);
    EXPECT_FALSE(shows("Player 2"));
}

TEST_F(Panel, EndTurnButtonPassesTheTurnAndRebuildsThePanel) {
    // Controller 0 is a human seat. With 1, a computer's, the button isn't offered, as the general
    // menu test shows.
    player[0].controller = 0;
    game->state = NOTHING_HAPPENING;
    press(245, 588);  // the player table, forgotten when the panel is rebuilt
    press(680, 590);
    EXPECT_EQ(game->pturn, 1);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    tick(0, 0, 0);
    EXPECT_TRUE(shows("Player 2"));
    int table = 0;
    for (const drawthing& d : drawqueue) table += d.fnt == &med;
    EXPECT_EQ(table, 0);
}

struct SpaceCase {
    const char* name;
    std::vector<int> held;  // Space per tick
    bool typing;
    bool ends;
};

class PanelSpace : public Panel, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(PanelSpace, SpaceTwiceWithinTheWindowEndsTheTurn) {
    const SpaceCase& c = GetParam();
    game->typingchat = c.typing;
    for (int h : c.held) {
        // Each entry of held is one tick, so the panel has to find the presses itself from a key
        // that is either up or down.
        input::set_key(KEY_SPACE, h != 0);
        tick(0, 0, 0);
    }
    input::set_key(KEY_SPACE, false);
    EXPECT_EQ(game->pturn, c.ends ? 1 : 0);
}

// Each pair is a value and how many ticks it lasts: {1, 3}, {0, 5}, {1, 1} becomes 1 1 1 0 0 0 0 0
// 1.
std::vector<int> ticks(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> v;
    for (auto [held, n] : runs) v.insert(v.end(), size_t(n), held);
    return v;
}

// A gap of 5 ticks between the presses is short enough and one of 40 is too long; the exact limit
// isn't pinned down. Holding the key for 200 ticks is still a single press. In the case that ends
// the turn, the second press is the last tick, so nothing runs on into the next player's turn.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelSpace,
    ::testing::Values(SpaceCase{"PressReleasePress", ticks({{1, 3}, {0, 5}, {1, 1}}), false, true},
                      SpaceCase{"HeldDown", ticks({{1, 200}}), false, false},
                      SpaceCase{"SecondPressTooLate", ticks({{1, 2}, {0, 40}, {1, 1}}), false, false},
                      SpaceCase{"WhileTypingInTheChat", ticks({{1, 2}, {0, 3}, {1, 1}}), true, false}),
    [](const ::testing::TestParamInfo<SpaceCase>& i) { return std::string(i.param.name); });

// A computer's turn: no End Turn, but the general menu opens, unless the
// panel only draws.
TEST_F(Panel, OptionsAndEscOpenTheGeneralMenuForAnySeat) {
    player[0].controller = 1;
    tick(0, 0, 0);
    EXPECT_FALSE(shows("End Turn"));
    press(680, 590);
    EXPECT_EQ(game->pturn, 0);
    input::set_key(KEY_ESC, true);
    // Esc is held through a draw-only tick and then a normal one. The first must ignore the key
    // without using it up, or the second wouldn't open the menu.
    tick(0, 0, 0, nullptr, true);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    tick(0, 0, 0);
    EXPECT_EQ(game->state, IN_GENERAL_MENU);
    input::set_key(KEY_ESC, false);
    game->state = NOTHING_HAPPENING;
    press(760, 590, nullptr, true);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    press(760, 590);
    EXPECT_EQ(game->state, IN_GENERAL_MENU);
}

TEST_F(Panel, MinimapCentresTheViewAndIgnoresPressesBesideThePicture) {
    worldmap.l = 40;
    worldmap.h = 30;
    // The minimap is made again because its picture is sized from the map: three pixels a tile
    // gives 40 x 3 = 120 by 30 x 3 = 90.
    minimap.create(false);  // 120 x 90, so the picture starts at (660, 38)
    worldmap.scroll_x = 10;
    worldmap.scroll_y = 5;
    // A part-tile offset is set so the test can tell an ignored press, which leaves 7, from a
    // jump, which clears it to 0.
    worldmap.offset_x = 7;
    tick(659, 60, 1);  // one pixel left of the picture
    tick(700, 37, 1);  // one pixel above it
    tick(781, 60, 1);  // one column past its right edge
    EXPECT_EQ(worldmap.scroll_x, 10);
    EXPECT_EQ(worldmap.scroll_y, 5);
    EXPECT_EQ(worldmap.offset_x, 7);
    // The pixel offset (76, 45) divided by 3 gives tile (25, 15). The view is 20 by 18 tiles, so
    // centring it scrolls to 25 - 10 = 15 and 15 - 9 = 6.
    tick(660 + 3 * 25 + 1, 38 + 3 * 15, 1);  // tile (25, 15), held: no release needed
    EXPECT_EQ(worldmap.scroll_x, 15);
    EXPECT_EQ(worldmap.scroll_y, 6);
    EXPECT_EQ(worldmap.offset_x, 0);
    // Tile (39, 29) would scroll to (29, 20), but the limits are 40 - 20 = 20 and 30 - 18 = 12.
    tick(660 + 3 * 39, 38 + 3 * 29, 1);  // the far corner: the view stays inside
    EXPECT_EQ(worldmap.scroll_x, 20);
    EXPECT_EQ(worldmap.scroll_y, 12);
    // Tile (0, 0) would scroll to (-10, -9), which is held at 0.
    tick(661, 39, 1);
    EXPECT_EQ(worldmap.scroll_x, 0);
    EXPECT_EQ(worldmap.scroll_y, 0);
}

TEST_F(Panel, MinimapOfAScreenSizedMapKeepsTheViewStill) {
    for (auto [x, y] : {std::pair{720, 83}, {690, 60}, {749, 101}}) {
        // A map as large as the view has a scroll limit of 0 both ways, so presses at the middle
        // and nearer the edges all come out at 0.
        tick(x, y, 1);
        EXPECT_EQ(worldmap.scroll_x, 0);
        EXPECT_EQ(worldmap.scroll_y, 0);
    }
}

// The turn machine's panel: End Turn clicked over two ticks of the running game.
TEST_F(Panel, EndTurnInTheRunningGame) {
    two_player_game();
    mouse_at(0, 0, 0);
    // This tick starts the game. From here on logic() calls the panel, and the test only moves the
    // pointer.
    ASSERT_EQ(logic(), SCREEN_GAME);
    ASSERT_EQ(game->pturn, 0);
    mouse_at(680, 590, 1);
    logic();
    mouse_at(680, 590, 0);
    logic();
    EXPECT_EQ(game->pturn, 1);
}

// The general menu opened with Esc in the running game, each choice carried
// out by the turn machine.
class GeneralMenuInGame : public Panel {
protected:
    void SetUp() override {
        Panel::SetUp();
        two_player_game();
        // The game has to be started by one tick before Esc can open a menu over it.
        run(0, 0, 0);
        input::set_key(KEY_ESC, true);
        run(0, 0, 0);
        // Esc is released at once, so that it is no longer down when the menu's own ticks run.
        input::set_key(KEY_ESC, false);
        EXPECT_EQ(game->state, IN_GENERAL_MENU);
    }
    int run(int x, int y, int buttons) {
        mouse_at(x, y, buttons);
        return logic();
    }
    void choose(int x, int y) {
        run(x, y, 1);
        run(x, y, 0);
    }
};

TEST_F(GeneralMenuInGame, OptionsAndHelpComeBackToTheMenu) {
    recording_kit::fill_set(glb, "glb", 58, 8, 8);
    choose(320, 210);
    EXPECT_EQ(game->state, IN_OPTIONS_MENU);
    choose(60, 585);  // the options screen's Back
    EXPECT_EQ(game->state, IN_GENERAL_MENU);
    choose(320, 250);
    EXPECT_EQ(game->state, IN_HELP_SCREEN);
    choose(320, 300);  // a click leaves the help page
    EXPECT_EQ(game->state, IN_GENERAL_MENU);
    choose(320, 390);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

TEST_F(GeneralMenuInGame, SaveOpensTheSaveMenuAndQuitLeaves) {
    choose(320, 170);
    EXPECT_EQ(game->state, SAVING_GAME);
    run(0, 0, 0);  // the save menu opens with the pointer on its list
    choose(320, 400);  // the save menu's Cancel
    EXPECT_EQ(game->state, IN_GENERAL_MENU);
    choose(320, 330);
    // Either state counts as leaving, so the test holds whether or not a fade comes first.
    EXPECT_TRUE(game->state == BACK_TO_MAIN_MENU || game->state == FADE_EXIT);
}

TEST_F(GeneralMenuInGame, SurrenderToAPlayerGivesThemEverything) {
    // The first click opens the list of ways to give up, and the second picks from it.
    choose(320, 290);
    choose(320, 200);  // "Surrender to Player 2"
    EXPECT_FALSE(player[0].playing);
    // The tile at (1, 1) is the HQ that two_player_game gave to player 0, so its new owner shows
    // that property changes hands along with the defeat.
    EXPECT_EQ(worldmap.tile[1][1].owner, 1);
}

TEST_F(GeneralMenuInGame, HandingTheSeatToTheComputer) {
    choose(320, 290);
    choose(320, 340);  // "Give Control to AI"
    EXPECT_EQ(player[0].controller, 1);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

TEST(PanelMessages, BodiesAreTheFieldsInOrder) {
    auto bytes = [](const CvBytes& b) {
        std::vector<int> v;
        for (uint32_t i = 0; i < b.size(); ++i) v.push_back(b.getByte(int32_t(i)));
        return v;
    };
    // One buffer serves every message. Each expected body holds only its own bytes, so the pack
    // functions have to empty the buffer before they write.
    CvBytes m;
    pack_unit_order(m, NET_STANDBY, 2, 17);
    EXPECT_EQ(bytes(m), (std::vector<int>{33, 2, 17}));
    pack_unit_order(m, NET_CLIENT_STANDBY, 1, 49);
    EXPECT_EQ(bytes(m), (std::vector<int>{43, 1, 49}));
    pack_unit_order(m, NET_DEPLOYPORTAL, 3, 0);
    EXPECT_EQ(bytes(m), (std::vector<int>{34, 3, 0}));
    // A player of -1 is left out of the body, which shrinks to the message number and the unit.
    pack_unit_order(m, NET_CLIENT_DEPLOY, -1, 5);
    EXPECT_EQ(bytes(m), (std::vector<int>{44, 5}));
    // The last value takes four bytes, highest first: 70000 is 0x00011170, hence 00 01 11 70. The
    // other fields take one byte each.
    pack_newunit(m, 1, 4, 12, 30, 70000);
    EXPECT_EQ(bytes(m), (std::vector<int>{30, 1, 4, 12, 30, 0x00, 0x01, 0x11, 0x70}));
    // The client's form carries neither a player nor the four-byte value, only the three fields
    // after the message number.
    pack_client_newunit(m, 4, 12, 30);
    EXPECT_EQ(bytes(m), (std::vector<int>{41, 4, 12, 30}));
    pack_newturn(m, 2);
    EXPECT_EQ(bytes(m), (std::vector<int>{29, 2}));
}

}  // namespace
