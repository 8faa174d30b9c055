// Input while something is under way, through logic() and the real side
// panel: End Turn, Space twice, Esc and Options pressed during a walk, a
// battle, a teleport, an explosion, an unload choice and a Mechanic's choice
// leave the action to end as it would have without them; a new selection
// shows only its own targets; a Mechanic never takes a unit of its own side.
#include "game_fixture.h"

#include <set>

#include "core/capture.h"
#include "core/worlddigest.h"

namespace game_test {
namespace {

constexpr int CARRIER = SHIELDGEN;

enum class Action { WALK, BATTLE, TELEPORT, EXPLOSION, UNLOAD, MECHANIC };
enum class Press { NONE, END_TURN, SPACE_TWICE, ESC, OPTIONS };

struct Outcome {
    uint64_t digest;
    logicstates state;
    int pturn;
    const _unit* selected;
};

class HeldInput : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        stage();
    }

    // Two players; for each action the units it needs, apart from the others.
    void stage() {
        global.battle_animation = 1;
        unitstats[TANK].canhit = 1;
        unitstats[CARRIER].loadcapacity = 1;
        unitstats[CARRIER].loadtype = 1;  // carries infantry
        for (int p = 0; p < 2; ++p) player[p].controller = 0;
        building(0, 0, HQ, 0);
        building(19, 17, HQ, 1);
        unit(0, TANK, 2, 4);                                     // the walker
        unit(0, TANK, 2, 8);                                     // the attacker
        unit(1, TANK, 3, 8);                                     // and its target
        worldmap.tile[6][12].change_type(TILES_SPECIAL, 0);
        worldmap.tile[12][12].change_type(TILES_SPECIAL, 0);
        unit(0, TANK, 6, 12);                                    // the traveller
        victim_ = &unit(1, INFANTRY, 15, 3);                     // explodes
        _unit& carrier = unit(0, CARRIER, 10, 4);
        carrier.load[0].loaded = 1;
        carrier.load[0].type = INFANTRY;
        carrier.load[0].health = 7;
        unit(0, MECHANIC, 10, 8);
        unit(1, TANK, 11, 8);                                    // its target
        release();
        settle();
        ASSERT_EQ(game->pturn, 0);
    }

    static void release() { input::set_mouse(799, 599, 0); }
    void at_tile(int x, int y, int buttons) {
        input::set_mouse(x * MAP_TILE_SIZE + 16, y * MAP_TILE_SIZE + 16, buttons);
        tick();
    }
    void click_tile(int x, int y) {
        at_tile(x, y, 1);
        at_tile(x, y, 0);
    }
    void click_screen(int x, int y) {
        input::set_mouse(x, y, 1);
        tick();
        input::set_mouse(x, y, 0);
        tick();
    }
    void select(int x, int y) {
        click_tile(x, y);
        ASSERT_EQ(game->state, UNIT_SELECTED);
    }

    // The unit on (x, y) is given the side panel's command at row y, which opens state s.
    void order(int x, int y, int row, logicstates s) {
        select(x, y);
        click_screen(720, row);
        ASSERT_EQ(game->state, s);
    }

    // Ticks up to the moment the action is under way.
    void begin(Action a) {
        switch (a) {
        case Action::WALK:
            select(2, 4);
            for (int x = 3; x <= 5; ++x) at_tile(x, 4, 0);
            click_tile(5, 4);
            ASSERT_EQ(game->state, UNIT_MOVING);
            break;
        case Action::BATTLE:
            select(2, 8);
            click_tile(3, 8);
            ASSERT_EQ(game->state, IN_BATTLE);
            tick();
            break;
        case Action::TELEPORT:
            order(6, 12, 437, UNIT_TELEPORTING);
            click_tile(12, 12);
            tick();
            ASSERT_EQ(game->state, TELEPORT_ANIMATION);
            break;
        case Action::EXPLOSION:
            victim_->kill();
            tick();
            ASSERT_EQ(game->state, EXPLODING);
            break;
        case Action::UNLOAD: order(10, 4, 457, UNIT_UNLOADING); break;
        case Action::MECHANIC: order(10, 8, 477, MECHANIC_CAPPING); break;
        }
    }

    // Each tick of the press has the action still under way.
    void press(Press p) {
        auto during = [this] {
            tick();
            ASSERT_TRUE(action_under_way()) << "the press outlasted the action, state " << game->state;
        };
        auto button = [&](int x, int y) {
            input::set_mouse(x, y, 1);
            during();
            input::set_mouse(x, y, 0);
            during();
        };
        switch (p) {
        case Press::NONE: break;
        case Press::END_TURN: button(680, 590); break;
        case Press::OPTIONS: button(760, 590); break;
        case Press::ESC:
            input::set_key(KEY_ESC, true);
            during();
            input::set_key(KEY_ESC, false);
            break;
        case Press::SPACE_TWICE:
            for (int held : {1, 1, 0, 0, 0, 1}) {
                input::set_key(KEY_SPACE, held != 0);
                during();
            }
            input::set_key(KEY_SPACE, false);
            break;
        }
        release();
    }

    // Ticks until the action has ended; a choice ends with its click.
    void finish(Action a) {
        if (a == Action::UNLOAD) click_tile(11, 4);
        if (a == Action::MECHANIC) click_tile(11, 8);
        release();
        for (int i = 0; i < 2000 && (action_under_way() || explosion_pending()); ++i) tick();
        ASSERT_FALSE(action_under_way()) << "state " << game->state;
        tick();
    }

    Outcome run(Action a, Press p) {
        begin(a);
        if (HasFatalFailure()) return Outcome{};
        press(p);
        finish(a);
        return Outcome{world_digest(), game->state, game->pturn, game->unitselected};
    }

    // The tiles this tick marked as targets, and those it filled white (the
    // unload tiles and the Mechanic's targets).
    static std::set<std::pair<int, int>> sights() {
        std::set<std::pair<int, int>> out;
        for (const drawthing& d : drawqueue)
            if (d.type == DRAW_ROTATED && d.bmp == glb.bmp(12)) out.insert({(d.x - 16) / 32, (d.y - 16) / 32});
        return out;
    }
    static std::set<std::pair<int, int>> white_squares() {
        std::set<std::pair<int, int>> out;
        for (const drawthing& d : drawqueue)
            if (d.type == DRAW_RECTFILL && d.w == 32 && d.h == 32 && d.color == makecol(255, 255, 255))
                out.insert({d.x / 32, d.y / 32});
        return out;
    }
    // The turn runs out: the timer is near its end.
    void run_out_of_time() {
        gameoptions.time = 200;
        game->time = 3;
        for (int i = 0; i < 10 && game->state != TIME_UP_INDICATOR; ++i) tick();
        ASSERT_EQ(game->state, TIME_UP_INDICATOR);
        settle();
    }

    _unit* victim_ = nullptr;
};

struct Case {
    const char* name;
    Action action;
    Press press;
};

class HeldInputTable : public HeldInput, public ::testing::WithParamInterface<Case> {};

TEST_P(HeldInputTable, ThePressLeavesTheActionToEndAsWithoutIt) {
    const Case& c = GetParam();
    const Outcome plain = run(c.action, Press::NONE);
    if (HasFatalFailure()) return;
    ASSERT_EQ(plain.pturn, 0);
    // The same world again, and the same action with the press in its midst.
    TearDown();
    SetUp();
    const Outcome pressed = run(c.action, c.press);
    if (HasFatalFailure()) return;
    EXPECT_EQ(digest_text(pressed.digest), digest_text(plain.digest));
    EXPECT_EQ(pressed.state, plain.state);
    EXPECT_EQ(pressed.pturn, plain.pturn);
    EXPECT_EQ(pressed.selected, plain.selected);
}

std::vector<Case> every_press_during_every_action() {
    const std::pair<const char*, Action> actions[] = {
        {"Walk", Action::WALK},           {"Battle", Action::BATTLE}, {"Teleport", Action::TELEPORT},
        {"Explosion", Action::EXPLOSION}, {"Unload", Action::UNLOAD}, {"MechanicChoice", Action::MECHANIC}};
    const std::pair<const char*, Press> presses[] = {{"EndTurn", Press::END_TURN},
                                                     {"SpaceTwice", Press::SPACE_TWICE},
                                                     {"Esc", Press::ESC},
                                                     {"Options", Press::OPTIONS}};
    static std::vector<std::string> names;
    std::vector<Case> out;
    names.reserve(std::size(actions) * std::size(presses));
    for (const auto& [aname, a] : actions)
        for (const auto& [pname, p] : presses) {
            names.push_back(std::string(pname) + "During" + aname);
            out.push_back(Case{names.back().c_str(), a, p});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, HeldInputTable, ::testing::ValuesIn(every_press_during_every_action()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The table's presses are real ones: with nothing under way each acts.
struct IdleCase {
    const char* name;
    Press press;
    int pturn;
    logicstates state;
};

class HeldInputIdle : public HeldInput, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(HeldInputIdle, ThePressActsWhenNothingIsUnderWay) {
    const IdleCase& c = GetParam();
    switch (c.press) {
    case Press::END_TURN: click_screen(680, 590); break;
    case Press::OPTIONS: click_screen(760, 590); break;
    case Press::ESC:
        input::set_key(KEY_ESC, true);
        tick();
        input::set_key(KEY_ESC, false);
        break;
    default:
        for (int held : {1, 1, 0, 0, 0, 1}) {
            input::set_key(KEY_SPACE, held != 0);
            tick();
        }
        input::set_key(KEY_SPACE, false);
    }
    EXPECT_EQ(game->pturn, c.pturn);
    EXPECT_EQ(game->state, c.state);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldInputIdle,
                         ::testing::Values(IdleCase{"EndTurn", Press::END_TURN, 1, NOTHING_HAPPENING},
                                           IdleCase{"SpaceTwice", Press::SPACE_TWICE, 1, NOTHING_HAPPENING},
                                           IdleCase{"Esc", Press::ESC, 0, IN_GENERAL_MENU},
                                           IdleCase{"Options", Press::OPTIONS, 0, IN_GENERAL_MENU}),
                         [](const ::testing::TestParamInfo<IdleCase>& i) { return std::string(i.param.name); });

enum class Leave { STANDBY, END_TURN, TIME_OUT };

struct LeaveCase {
    const char* name;
    Leave leave;
};

class NextSelection : public HeldInput, public ::testing::WithParamInterface<LeaveCase> {};

// The attacker's target list is not the next unit's: after Standby the
// walker (no enemy in reach) shows none; after the turn passes, player 2's
// tank shows only the Mechanic beside it.
TEST_P(NextSelection, ShowsExactlyItsOwnTargets) {
    select(2, 8);
    tick();
    ASSERT_EQ(sights(), (std::set<std::pair<int, int>>{{3, 8}}));
    switch (GetParam().leave) {
    case Leave::STANDBY: click_screen(720, 397); break;
    case Leave::END_TURN:
        click_screen(680, 590);
        settle();
        break;
    case Leave::TIME_OUT: run_out_of_time(); break;
    }
    if (GetParam().leave == Leave::STANDBY) {
        ASSERT_EQ(game->state, NOTHING_HAPPENING);
        select(2, 4);
        tick();
        EXPECT_TRUE(sights().empty());
        return;
    }
    ASSERT_EQ(game->pturn, 1);
    select(11, 8);
    tick();
    EXPECT_EQ(sights(), (std::set<std::pair<int, int>>{{10, 8}}));
}

INSTANTIATE_TEST_SUITE_P(Table, NextSelection,
                         ::testing::Values(LeaveCase{"AfterStandby", Leave::STANDBY},
                                           LeaveCase{"AfterEndTurn", Leave::END_TURN},
                                           LeaveCase{"AfterTimeOut", Leave::TIME_OUT}),
                         [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });

// The timer may end a turn while a carrier's unload tile is being chosen; the
// next carrier to unload is marked around itself alone.
TEST_F(HeldInput, AnUnloadCutByTheTimerLeavesNoMarksForTheNextCarrier) {
    _unit& other = unit(1, CARRIER, 16, 14);
    other.load[0].loaded = 1;
    other.load[0].type = INFANTRY;
    other.load[0].health = 10;
    begin(Action::UNLOAD);
    tick();
    ASSERT_EQ(white_squares(), (std::set<std::pair<int, int>>{{9, 4}, {11, 4}, {10, 3}, {10, 5}}));
    run_out_of_time();
    ASSERT_EQ(game->pturn, 1);
    order(16, 14, 457, UNIT_UNLOADING);
    tick();
    EXPECT_EQ(white_squares(), (std::set<std::pair<int, int>>{{15, 14}, {17, 14}, {16, 13}, {16, 15}}));
}

// A Mechanic's choice left by another way than its own (here set by hand, as
// a change of host would) leaves no targets for the next Mechanic, whose own
// tank sits where the first one's target did.
TEST_F(HeldInput, AMechanicNeverTakesItsOwnSidesUnitAfterAnotherMechanicsChoice) {
    unit(1, MECHANIC, 14, 10);
    _unit& own = unit(1, TANK, 15, 10);   // +x, where the first Mechanic's target was
    _unit& enemy = unit(0, TANK, 14, 11);  // so that Capture Unit is offered
    begin(Action::MECHANIC);
    tick();
    game->state = NOTHING_HAPPENING;
    game->unitselected = nullptr;
    tick();
    click_screen(680, 590);
    settle();
    ASSERT_EQ(game->pturn, 1);
    order(14, 10, 477, MECHANIC_CAPPING);
    tick();
    EXPECT_EQ(white_squares(), (std::set<std::pair<int, int>>{{14, 11}}));
    click_tile(15, 10);
    EXPECT_EQ(own.exists, 1);
    EXPECT_EQ(own.owner, 1);
    EXPECT_EQ(game->state, MECHANIC_CAPPING);
    click_tile(14, 11);
    EXPECT_EQ(enemy.exists, 0);
    EXPECT_EQ(unit_of_reference(any_unit_here(14, 11))->owner, 1);
}

struct TakeoverCase {
    const char* name;
    int owner, type, x, y;  // the unit beside (or not) the Mechanic on (5, 5)
    bool taken;
};

class Takeover : public HeldInput, public ::testing::WithParamInterface<TakeoverCase> {};

// However it is asked for, the takeover checks its target itself.
TEST_P(Takeover, TakesOnlyAGroundVehicleOfAnotherTeamBesideIt) {
    const TakeoverCase& c = GetParam();
    player[2].playing = true;
    player[2].team = 0;  // on the Mechanic's side
    _unit& mech = unit(0, MECHANIC, 5, 5);
    _unit& v = unit(c.owner, c.type, c.x, c.y);
    const uint64_t before = world_digest();
    EXPECT_EQ(mechanic_capture(&mech, c.x, c.y), c.taken);
    if (!c.taken) {
        EXPECT_EQ(world_digest(), before);
        return;
    }
    // The new unit takes the slot the Mechanic left.
    EXPECT_EQ(mech.type, c.type);
    EXPECT_EQ(&mech, unit_of_reference(any_unit_here(c.x, c.y)));
    EXPECT_EQ(v.exists, 0);
    EXPECT_EQ(any_unit_here(5, 5), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, Takeover,
                         ::testing::Values(TakeoverCase{"EnemyTank", 1, TANK, 6, 5, true},
                                           TakeoverCase{"OwnTank", 0, TANK, 6, 5, false},
                                           TakeoverCase{"AlliedTank", 2, TANK, 6, 5, false},
                                           TakeoverCase{"EnemyInfantry", 1, INFANTRY, 6, 5, false},
                                           TakeoverCase{"EnemyGunship", 1, COPTER, 6, 5, false},
                                           TakeoverCase{"EnemyTankTwoTilesAway", 1, TANK, 7, 5, false},
                                           TakeoverCase{"EnemyTankDiagonal", 1, TANK, 6, 6, false}),
                         [](const ::testing::TestParamInfo<TakeoverCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace game_test
