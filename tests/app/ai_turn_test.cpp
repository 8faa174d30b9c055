// The computer player's turn driven tick by tick through the running game:
// its timing, its actions through the game's own movement, battle, unload
// and teleport, units gone during the turn, and a new game's clean start.
#include "game_fixture.h"

#include <functional>

#include "ai/ai.h"
#include "ai/ai_types.h"
#include "app/ai_turn.h"
#include "core/beaches.h"

namespace game_test {
namespace {

class AiTurn : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        theai = _ai_type();
        teleports.clear();
        beaches.clear();
        reset_ai_turn();
    }
    void TearDown() override {
        reset_ai_turn();
        Game::TearDown();
    }
    // Player 1 on the computer; its turn comes next, started on its own tick.
    void computer_turn() {
        player[1].controller = 1;
        settle();
        end_turn();
        ASSERT_EQ(game->pturn, 1);
    }
    // Ticks until the computer's turn is over; the number it took.
    int play_out(int limit = 6000) {
        int n = 0;
        while (game->pturn == 1 && n < limit) {
            tick();
            ++n;
        }
        EXPECT_NE(game->pturn, 1) << "the turn never ended";
        return n;
    }
    // Player 1's ready tank on the teleport (2, 2); the other teleport is (12, 9).
    static _unit& teleporting_tank() {
        worldmap.tile[2][2].change_type(TILES_SPECIAL, 0);
        worldmap.tile[12][9].change_type(TILES_SPECIAL, 0);
        _unit& tank = unit(1, TANK, 2, 2);
        tank.ready = 1;
        return tank;
    }
    // The turn start sorts the unit slots: units are found by type.
    static _unit* find(int p, int type) {
        for (_unit& u : player[p].unit)
            if (u.exists == 1 && u.type == type) return &u;
        return nullptr;
    }
};

TEST_F(AiTurn, WithoutUnitsTheTurnGoesStraightToBuyingAndEnds) {
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    player[1].cash = 0;
    for (int i = 0; i < 15; ++i) EXPECT_EQ(do_ai(1), 0) << "initial delay, tick " << i;
    EXPECT_EQ(do_ai(1), 0) << "the purchase attempt, which buys nothing";
    for (int i = 0; i < 34; ++i) EXPECT_EQ(do_ai(1), 0) << "end wait, tick " << i;
    EXPECT_EQ(do_ai(1), 1) << "the 35th tick after the purchase attempt";
    EXPECT_EQ(do_ai(1), 0) << "a fresh turn starts";
    EXPECT_EQ(do_ai(1, true), 1);
}

TEST_F(AiTurn, UnitsCaptureAttackAndBuyThroughTheTurnMachine) {
    unitstats[TANK].canhit = 1;
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    building(10, 5, FACTORY, 0);
    building(15, 15, FACTORY, 1);
    unit(1, INFANTRY, 10, 6);
    unit(1, TANK, 4, 10);
    _unit& target = unit(0, TANK, 4, 11);
    unitstats[TANK].isarmy[0] = true;
    theai.weight[TANK] = 5;
    theai.limit[TANK] = 5;
    computer_turn();
    player[1].cash = 800;
    bool battled = false;
    while (game->pturn == 1 && ticks_ < 6000) {
        tick();
        battled = battled || game->state == IN_BATTLE || target.health < 10;
    }
    EXPECT_EQ(game->pturn, 0) << "the turn ended";
    EXPECT_TRUE(worldmap.tile[10][5].owned_by(1)) << "the infantry took the factory";
    ASSERT_NE(find(1, INFANTRY), nullptr);
    EXPECT_EQ(find(1, INFANTRY)->tilex, 10);
    EXPECT_EQ(find(1, INFANTRY)->tiley, 5);
    EXPECT_TRUE(battled) << "the tank attacked";
    EXPECT_LT(target.health, 10.0f);
    EXPECT_EQ(player[1].stats.produced, 1) << "a tank was bought";
    EXPECT_EQ(player[1].cash, 100);
}

// The computer's turn goes through its units by priority. A local game sorts
// the slots for it; a network game sorts a computer seat's slots at its turn
// start on every machine, so a seat handed over in the middle of its turn
// keeps its slots as every machine has them.
TEST_F(AiTurn, ANetworkGamesTurnMovesNoSlot) {
    struct row {
        bool netgame;
        int slot0, slot1;  // the types in the first two slots once the turn started
    };
    for (const row& r : {row{false, ARTILLERY, INFANTRY}, row{true, INFANTRY, ARTILLERY}}) {
        SCOPED_TRACE(r.netgame ? "network game" : "local game");
        reset_ai_turn();
        player[1].clear_units();
        for (_unit& u : player[1].unit) u = _unit();  // no types left in slots to sort
        unit(1, INFANTRY, 10, 6);
        unit(1, ARTILLERY, 12, 6);
        global.netgame = r.netgame;
        net.server = true;
        do_ai(1);
        EXPECT_EQ(player[1].unit[0].type, r.slot0);
        EXPECT_EQ(player[1].unit[1].type, r.slot1);
        EXPECT_EQ(worldmap.tile[10][6].unit, 100 + (r.slot0 == INFANTRY ? 0 : 1));
    }
    global.netgame = false;
}

// Sorting slots already sorted changes nothing, so the turn start's sort on
// every machine and a later one agree.
TEST_F(AiTurn, SortedSlotsSortedAgainStayPut) {
    for (_unit& u : player[1].unit) u = _unit();
    const int types[] = {INFANTRY, TANK, APC, ARTILLERY, TANK, INFANTRY, ARTILLERY};
    for (int i = 0; i < 7; ++i) unit(1, types[i], i, 3).health = float(i + 1);
    player[1].sort_units();
    std::vector<float> once;
    for (const _unit& u : player[1].unit) once.push_back(u.health);
    player[1].sort_units();
    for (int k = 0; k < 50; ++k) {
        EXPECT_FLOAT_EQ(player[1].unit[k].health, once[size_t(k)]) << "slot " << k;
        const _unit& u = player[1].unit[k];
        if (u.exists == 1) {
            EXPECT_EQ(worldmap.tile[u.tilex][u.tiley].unit, 100 + k);
        }
    }
}

// A unit gone during the turn leaves the list; a unit that later takes its
// slot is not mistaken for it.
TEST_F(AiTurn, AUnitGoneMidTurnIsDroppedAndItsSlotReusedIsNotIt) {
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    building(3, 3, FACTORY, -1);
    unit(0, TANK, 1, 1);
    unit(1, TANK, 15, 15);
    unit(1, TANK, 16, 16);
    computer_turn();
    for (int i = 0; i < 50 && game->state != AI_TURN; ++i) tick();
    ASSERT_EQ(game->state, AI_TURN);
    tick();
    _unit& doomed = player[1].unit[1];
    worldmap.tile[doomed.tilex][doomed.tiley].unit = -1;
    doomed.exists = 0;
    tick();
    // The slot's new occupant would take the factory if it were handled.
    _unit& newcomer = unit(1, INFANTRY, 3, 4);
    ASSERT_EQ(&newcomer, &doomed);
    newcomer.ready = 1;
    play_out();
    EXPECT_EQ(newcomer.tilex, 3);
    EXPECT_EQ(newcomer.tiley, 4);
    EXPECT_FALSE(worldmap.tile[3][3].owned_by(1));
}

TEST_F(AiTurn, CaptureOnArrivalNeedsTheUnitStillThere) {
    building(5, 5, FACTORY, 0);
    _unit& inf = unit(1, INFANTRY, 5, 5);
    EXPECT_TRUE(captures_on_arrival(&inf));
    worldmap.tile[5][5].unit = 101;  // boarded: the tile names the transport
    EXPECT_FALSE(captures_on_arrival(&inf));
    worldmap.tile[5][5].unit = short(inf.owner * 100 + inf.number);
    inf.exists = 0;  // merged or boarded
    EXPECT_FALSE(captures_on_arrival(&inf));
    inf.exists = 1;
    worldmap.tile[5][5].change_owner(1);
    EXPECT_FALSE(captures_on_arrival(&inf)) << "its own already";
    worldmap.tile[5][5].change_owner(0);
    _unit& tank = unit(1, TANK, 6, 6);
    building(6, 6, FACTORY, 0);
    EXPECT_FALSE(captures_on_arrival(&tank)) << "not a capturer";
}

TEST_F(AiTurn, UnloadingWithEveryUnitSlotTakenKeepsTheCargo) {
    _unit& apc = unit(1, APC, 5, 5);
    apc.load[0] = _loadedunit{1, INFANTRY, 7.0f, {}};
    apc.load[0].subload[0] = _subload{1, INFANTRY, 4.0f};
    for (int i = 1; i < 50; ++i) unit(1, TANK, i % 20, 10 + i / 20);
    act(&apc, _action{AI_UNLOAD0, _loc{5, 6}, _loc{5, 6}});
    EXPECT_TRUE(world_invariant());
    EXPECT_EQ(worldmap.tile[5][6].unit, -1);
    EXPECT_EQ(apc.load[0].loaded, 1) << "no slot for it: it stays aboard";
    player[1].unit[49].exists = 0;
    worldmap.tile[49 % 20][10 + 49 / 20].unit = -1;
    act(&apc, _action{AI_UNLOAD0, _loc{5, 6}, _loc{5, 6}});
    const _unit* out = unit_of_reference(worldmap.tile[5][6].unit);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->type, INFANTRY);
    EXPECT_FLOAT_EQ(out->health, 7.0f);
    EXPECT_EQ(out->load[0].loaded, 1) << "its own cargo comes along";
    EXPECT_EQ(apc.load[0].loaded, 0);
    EXPECT_TRUE(world_invariant());
}

TEST_F(AiTurn, AnAttackOnAGoneTargetIsSkipped) {
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    _unit& tank = unit(1, TANK, 5, 5);
    for (int i = 0; i < 15; ++i) do_ai(1);
    act(&tank, _action{AI_ATTACK, _loc{5, 6}, _loc{5, 6}});
    EXPECT_NE(do_ai(1), 20) << "no battle against an empty tile";
    act(&tank, _action{AI_ATTACK, _loc{-1, -1}, _loc{-1, -1}});
    EXPECT_NE(do_ai(1), 20);
}

TEST_F(AiTurn, TeleportHidesTheUnitAndSetsItDownAtTheDestination) {
    _unit& tank = teleporting_tank();
    act(&tank, _action{AI_TELEPORT, _loc{12, 9}, _loc{12, 9}});
    EXPECT_TRUE(ai_unit_animating);
    bool hidden = false;
    int n = 0;
    for (; ai_unit_animating && n < 400; ++n) {
        ai_teleport(&tank, _loc{12, 9});
        hidden = hidden || tank.exists == 0;
        EXPECT_TRUE(world_invariant());
    }
    EXPECT_FALSE(ai_unit_animating);
    EXPECT_TRUE(hidden);
    EXPECT_GE(n, 52);
    EXPECT_EQ(tank.exists, 1);
    EXPECT_EQ(worldmap.tile[12][9].unit, tank.owner * 100 + tank.number);
    EXPECT_EQ(worldmap.tile[2][2].unit, -1);
    EXPECT_EQ(tank.ready, 0) << "it has acted";
}

// The teleport rule of every machine: an existing land unit that may still
// act, from a teleport tile to another. Anything else, and a destination
// something stands on, the computer player gives up without a sign.
TEST_F(AiTurn, TheComputerPlayerTeleportsOnlyWhereTheRuleAllows) {
    struct row {
        const char* what;
        std::function<void(_unit&)> prep;
        _loc to = {12, 9};
    };
    const std::vector<row> rows = {
        {"a unit that has acted", [](_unit& u) { u.ready = 0; }},
        {"an air unit", [](_unit& u) { unitstats[u.type].basetype = 1; }},
        {"a sea unit", [](_unit& u) { unitstats[u.type].basetype = 2; }},
        {"from a plain tile", [](_unit&) { ground(2, 2, 0); }},
        {"to a plain tile", [](_unit&) {}, {12, 8}},
        {"to its own tile", [](_unit&) {}, {2, 2}},
        {"off the map", [](_unit&) {}, {-1, 9}},
        {"onto a unit", [](_unit&) { unit(0, INFANTRY, 12, 9); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (_player& p : player) p.clear_units();
        boom.clear();
        const short base = unitstats[TANK].basetype;
        _unit& tank = teleporting_tank();
        r.prep(tank);
        act(&tank, _action{AI_TELEPORT, r.to, r.to});
        unitstats[TANK].basetype = base;
        EXPECT_FALSE(ai_unit_animating);
        EXPECT_EQ(tank.exists, 1);
        EXPECT_EQ(worldmap.tile[2][2].unit, tank.owner * 100 + tank.number);
    }
}

TEST_F(AiTurn, ANewGameForgetsATurnUnderWay) {
    building(0, 0, HQ, 0);
    building(19, 17, HQ, 1);
    _unit& tank = teleporting_tank();
    for (int i = 0; i < 20; ++i) do_ai(1);
    act(&tank, _action{AI_TELEPORT, _loc{12, 9}, _loc{12, 9}});
    ASSERT_TRUE(ai_unit_animating);
    ai_teleport(&tank, _loc{12, 9});
    game->game_just_started = true;
    tick();
    EXPECT_FALSE(ai_unit_animating);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(do_ai(1), 0) << "the initial delay again";
}

}  // namespace
}  // namespace game_test
