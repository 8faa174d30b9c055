// The start of a turn: income, derricks, Mechanics, the cash cap and repairs.
#include "game_fixture.h"

namespace game_test {
namespace {

// Small boards are set up by hand and the opening of a turn is run on them, then cash, health,
// tile ownership and statistics are compared with worked figures. Most tests set the state first
// and call tick() to start the turn; end_turn() then passes play on, so two calls bring the same
// player round again. The repair table calls repair_units() directly, which keeps income and
// Mechanics out of its sums. Expected amounts build on one another within a test, so changing one
// price or health value shifts the later figures too.
class TurnStart : public Game {};

TEST_F(TurnStart, CycleOfTurnsPaysAgesHealsAndRepairs) {
    building(0, 0, HQ, 0);
    building(2, 0, DERRICK, -1);
    unit(0, INFANTRY, 2, 0);  // holds the derrick
    building(8, 0, DERRICK, 0);  // nobody on it: lost before it pays
    building(4, 0, FACTORY, 0);
    // Two points of health cost 70, so this tank is repaired on two of its owner's turns, 6 to 8
    // to 10, and the third turn charges nothing.
    _unit& damaged = unit(0, TANK, 4, 0);
    damaged.health = 6;
    unit(0, MECHANIC, 6, 5);
    _unit& friendly = unit(0, TANK, 7, 5);
    friendly.health = 9.5f;
    _unit& enemy = unit(1, TANK, 5, 5);
    enemy.health = 5;
    building(19, 17, HQ, 1);
    // With 2 here the derrick still pays three times: turnsused is 1 after the first turn, and the
    // third payment comes just before the tile dies.
    game->cashturns = 2;

    tick();
    EXPECT_EQ(game->pturn, 0);
    EXPECT_TRUE(banner_shown("Player 1"));
    EXPECT_EQ(worldmap.tile[2][0].owner, 0) << "the infantry holds the derrick";
    EXPECT_EQ(worldmap.tile[8][0].owner, -1);
    EXPECT_EQ(worldmap.tile[2][0].turnsused, 1);
    EXPECT_FLOAT_EQ(friendly.health, 10) << "healed by the Mechanic beside it";
    EXPECT_FLOAT_EQ(enemy.health, 5) << "another team's unit is not healed";
    EXPECT_FLOAT_EQ(damaged.health, 8) << "repaired on its own factory";
    EXPECT_EQ(player[0].cash, 2000 - 70) << "HQ and held derrick pay; the repair costs a tenth of 700";
    EXPECT_EQ(player[0].stats.raised, 2000);
    EXPECT_EQ(player[0].stats.spent, 70);
    EXPECT_EQ(player[0].unit[0].ready, 1);
    settle();

    end_turn();
    EXPECT_EQ(game->pturn, 1);
    EXPECT_EQ(player[1].cash, 1000);
    EXPECT_EQ(worldmap.tile[2][0].turnsused, 1) << "a derrick ages on its owner's turns only";

    end_turn();
    // 1930 was left from the first turn; HQ and derrick add 2000 and the second repair takes 70,
    // giving 3860.
    EXPECT_EQ(player[0].cash, 1930 + 2000 - 70);
    EXPECT_FLOAT_EQ(damaged.health, 10);
    end_turn();

    end_turn();  // the derrick's third turn: it pays, then dies
    EXPECT_EQ(player[0].cash, 3860 + 2000);
    EXPECT_TRUE(worldmap.tile[2][0].same_type(0, 3)) << "a dead derrick is plain land";
    EXPECT_EQ(worldmap.tile[2][0].owner, -1);
    EXPECT_EQ(worldmap.tile[2][0].unit, 0) << "the infantry still stands there";
    EXPECT_FALSE(explosion_pending()) << "its smoke has played";
    end_turn();
    end_turn();
    EXPECT_EQ(player[0].cash, 5860 + 1000) << "the HQ alone pays now";
}

TEST_F(TurnStart, RepairsByBuildingAndBaseType) {
    struct Case {
        const char* what;
        int basetype, kind, owner;
        float health;
        int cash;
        float health_after;
        int cash_after;
    };
    // A repair adds up to 2 points and stops at 10. The charge follows the points gained: 2 points
    // cost 70, half a point costs 17.5, which is cut to 17.
    const Case cases[] = {
        {"land unit on a factory", 0, FACTORY, 0, 6, 1000, 8, 930},
        {"land unit on an HQ, half a point", 0, HQ, 0, 9.5f, 1000, 10, 1000 - 17},
        {"land unit on a derrick", 0, DERRICK, 0, 6, 1000, 8, 930},
        {"no cash: repaired anyway, cash stays 0", 0, FACTORY, 0, 6, 0, 8, 0},
        {"sea unit on a factory", 2, FACTORY, 0, 6, 1000, 6, 1000},
        {"sea unit on a shipyard", 2, SHIPYARD, 0, 6, 1000, 8, 930},
        {"air unit on an HQ", 1, HQ, 0, 6, 1000, 6, 1000},
        {"air unit on an airfield", 1, AIRFIELD, 0, 6, 1000, 8, 930},
        {"land unit on another player's factory", 0, FACTORY, 1, 6, 1000, 6, 1000},
        {"full health", 0, FACTORY, 0, 10, 1000, 10, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worldmap.reset();
        player[0].clear_units();
        // Units, map and statistics are cleared for each row, so no earlier tank is repaired or
        // charged again.
        player[0].stats.reset();
        // One unit type serves as land, sea and air by changing its base type, so the price behind
        // the 70 stays the same in every row.
        unitstats[TANK].basetype = short(c.basetype);
        building(3, 3, c.kind, c.owner);
        _unit& u = unit(0, TANK, 3, 3);
        u.health = c.health;
        player[0].cash = c.cash;
        repair_units(0);
        EXPECT_FLOAT_EQ(u.health, c.health_after);
        EXPECT_EQ(player[0].cash, c.cash_after);
    }
    // The reset at the top of the loop means this sees the last row alone: a unit at full health
    // spends nothing.
    EXPECT_EQ(player[0].stats.spent, 0);
}

TEST_F(TurnStart, MechanicsHealEveryNeighbourOfTheirTeam) {
    player[1].team = 0;  // an ally
    unit(0, MECHANIC, 0, 0);  // two of its neighbours lie off the map
    _unit& corner = unit(1, INFANTRY, 1, 0);
    corner.health = 3;
    unit(0, MECHANIC, 5, 4);
    unit(0, MECHANIC, 5, 6);
    _unit& between = unit(0, TANK, 5, 5);
    between.health = 5;
    tick();
    EXPECT_FLOAT_EQ(corner.health, 5) << "an ally in row 0 is healed";
    // Each Mechanic adds 2 points, so 5 becomes 9.
    EXPECT_FLOAT_EQ(between.health, 9) << "two Mechanics heal twice";
}

TEST_F(TurnStart, CashIsCappedBeforeRepairs) {
    building(0, 0, HQ, 0);
    building(4, 0, FACTORY, 0);
    unit(0, TANK, 4, 0).health = 6;
    player[0].cash = 999500;
    tick();
    // 999500 plus 1000 passes the cap, so cash is cut first and then pays 70. Capping after the
    // repair would leave exactly CASH_CAP.
    EXPECT_EQ(player[0].cash, CASH_CAP - 70);
    // The full income is counted as raised, including the part lost to the cap.
    EXPECT_EQ(player[0].stats.raised, 1000);
}

TEST_F(TurnStart, FirstTurnOfALoadedGameContinuesTheSavedTurn) {
    building(0, 0, HQ, 1);
    building(4, 0, FACTORY, 1);
    _unit& u = unit(1, TANK, 4, 0);
    u.health = 6;
    u.ready = 0;
    // Both this Mechanic and the factory would raise the tank's health on an ordinary turn, so an
    // unchanged 6 shows that both were skipped.
    unit(1, MECHANIC, 5, 0);
    game->loaded_from_file = true;
    game->pturn = 1;
    // This differs from loaded_time so that the check can tell the saved clock from a fresh one.
    gameoptions.time = 1000;
    loaded_time = 321;
    tick();
    EXPECT_EQ(game->pturn, 1) << "the saved turn is kept";
    EXPECT_FALSE(game->loaded_from_file);
    EXPECT_EQ(game->time, 321) << "the saved time";
    EXPECT_EQ(player[1].cash, 0);
    EXPECT_FLOAT_EQ(u.health, 6);
    EXPECT_EQ(u.ready, 0) << "units keep their saved state";

    end_turn();
    end_turn();
    EXPECT_EQ(player[1].cash, 1000 - 70) << "from the next turn on, everything applies";
}

TEST_F(TurnStart, ComputerPlayerWithUnitsSkipsTheScrollToItsHq) {
    struct Case {
        int controller;
        bool has_units;
        bool scrolls;
        bool pointer_centred;
    };
    // The human scrolls and keeps the pointer; the computer has it centred either way, and scrolls
    // when it has no units.
    const Case cases[] = {{0, true, true, false}, {1, true, false, true}, {1, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "controller " << c.controller << (c.has_units ? " with" : " without")
                                        << " units");
        worldmap.reset();
        // The larger map leaves room for an HQ far from the top left corner, so showing it has to
        // move scroll_x off 0.
        worldmap.l = worldmap.h = 40;
        building(35, 35, HQ, 0);
        building(36, 36, FACTORY, 0);  // not defeated without units
        player[0].clear_units();
        player[1].clear_units();
        player[0].controller = c.controller;
        if (c.has_units) unit(0, TANK, 30, 30);
        unit(1, TANK, 2, 2);
        // The pointer starts away from 320, 240, or centring it could not be noticed.
        input::set_mouse(700, 500, 0);
        game->game_just_started = true;
        tick();
        EXPECT_EQ(game->state == SCROLLING, c.scrolls);
        EXPECT_EQ(input::mouse_x() == 320 && input::mouse_y() == 240, c.pointer_centred);
        // Only the scroll is waited for: a computer player's turn runs on from here.
        for (int i = 0; i < 400 && game->state == SCROLLING; ++i) tick();
        EXPECT_EQ(worldmap.scroll_x != 0, c.scrolls);
    }
}

}  // namespace
}  // namespace game_test
