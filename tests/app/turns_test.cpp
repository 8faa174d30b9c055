// The turn machine: passing turns, the turn timer, defeat, victory, the
// general menu's choices and the states it must survive.
#include "game_fixture.h"

namespace game_test {
namespace {

// Ticks run the real game loop. Its return value is the screen to show next: 1 stays in the game,
// and any other value leaves it.
class Turns : public Game {
protected:
    // Both players keep a unit and an HQ, so nobody is defeated.
    void two_armies() {
        building(0, 0, HQ, 0);
        building(19, 17, HQ, 1);
        unit(0, TANK, 1, 1);
        unit(1, TANK, 18, 16);
    }
};

TEST_F(Turns, NextTurnGoesToTheNextPlayingSeat) {
    struct Case {
        bool playing[4];
        int from, to;
    };
    // In turn: wrapping past the last seat, wrapping and skipping an idle seat 0, the plain next
    // seat, and nobody playing at all. The last must not loop for ever: it ends on seat 0 and logs
    // that it is stuck.
    const Case cases[] = {
        {{true, false, true, false}, 2, 0},
        {{false, true, false, false}, 3, 1},
        {{true, true, false, false}, 0, 1},
        {{false, false, false, false}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        for (int p = 0; p < 4; ++p) player[p].playing = c.playing[p];
        game->pturn = c.from;
        // Both values are set to what next_turn() has to change, so the checks can't pass by
        // leftovers from the case before.
        game->state = UNIT_SELECTED;
        game->new_turn = false;
        game->next_turn();
        EXPECT_EQ(game->pturn, c.to);
        EXPECT_TRUE(game->new_turn);
        EXPECT_EQ(game->state, NOTHING_HAPPENING);
    }
    EXPECT_NE(read_file("ostdebug.txt").find("next_turn() is stuck"), std::string::npos);
}

TEST_F(Turns, WithoutATimeLimitTheTurnNeverEnds) {
    two_armies();
    for (int i = 0; i < 300; ++i) {
        tick();
        ASSERT_FALSE(queued_text("Time Left: 0s"));
    }
    EXPECT_EQ(game->pturn, 0);
    // The timer rests at 0 here, and that must not be taken for a timer that has just run out.
    EXPECT_EQ(game->time, 0);
}

// The timer reaches 0 on one tick and ends the turn on the next; TIME UP then
// shows for 51 ticks, and the next player's turn starts once, after it.
TEST_F(Turns, TimeUpShowsItsTicksAndTheTurnStartsOnce) {
    for (int controller : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "the next player's controller is " << controller);
        // Both passes share one fixture, so the map, units and cash of the first are cleared by
        // hand. Otherwise the sums below would start too high.
        worldmap.reset();
        for (_player& p : player) p.clear_units(), p.cash = 0;
        two_armies();
        player[1].controller = controller;
        gameoptions.time = 1;
        input::set_mouse(100, 100, 0);
        game->game_just_started = true;

        tick();
        EXPECT_TRUE(queued_text("Time Left: 0s")) << "a turn shorter than 50 ticks shows 0 seconds";
        for (const drawthing& d : drawqueue) {
            if (d.str == "Time Left: 0s") {
                EXPECT_EQ(d.y, 468) << "moved away from the pointer at the top";
            }
        }
        EXPECT_EQ(game->pturn, 0);
        tick();
        EXPECT_EQ(game->time, 0);
        EXPECT_EQ(game->pturn, 0);
        tick();
        EXPECT_EQ(game->pturn, 1) << "the turn ends on the tick after the timer ran out";
        // The tick that passed the turn may already have drawn the text, so it counts towards the
        // 51.
        int shown = queued_text("TIME UP") ? 1 : 0;
        while (game->state == TIME_UP_INDICATOR) {
            ASSERT_LT(shown, 100);
            EXPECT_EQ(player[1].cash, 0) << "the turn start waits for the indicator";
            tick();
            if (queued_text("TIME UP")) ++shown;
        }
        EXPECT_EQ(shown, 51);
        tick();
        EXPECT_EQ(player[1].cash, 1000) << "player 2's turn started";
        // The computer player's turn isn't timed: it ends by itself.
        for (int i = 0; i < (controller == 1 ? 5000 : 60) && game->pturn == 1; ++i) tick();
        EXPECT_EQ(game->pturn, 0) << "and timed out in turn";
        for (int i = 0; i < 60 && game->state == TIME_UP_INDICATOR; ++i) tick();
        tick();
        // The computer may have bought something, so what it spent is added back: a second turn
        // start would make this 2000.
        EXPECT_EQ(player[1].cash + player[1].stats.spent, 1000) << "its turn started only once";
        // Player 1 has started two turns by now, the first and this one, at 1000 each.
        EXPECT_EQ(player[0].cash, 2000);
    }
}

TEST_F(Turns, AnActionUnderWayIsCompletedBeforeTheTimeRunsOut) {
    two_armies();
    // Long enough not to run out by itself; the test sets the timer to 0 in the middle of the
    // explosion instead.
    gameoptions.time = 500;
    _unit& victim = unit(0, INFANTRY, 5, 5);
    tick();
    victim.kill();
    tick();
    ASSERT_EQ(game->state, EXPLODING);
    game->time = 0;
    for (int i = 0; i < 200 && game->state == EXPLODING; ++i) tick();
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(game->pturn, 0) << "the timer waited for the explosion";
    EXPECT_EQ(worldmap.tile[5][5].unit, -1) << "the explosion played to its end";
    // The timer is already at 0, so the first tick after the explosion passes the turn.
    tick();
    EXPECT_EQ(game->pturn, 1);
    EXPECT_EQ(game->state, TIME_UP_INDICATOR);
}

TEST_F(Turns, TheHostEndsATurnByTimeLikeALocalGame) {
    two_armies();
    global.netgame = true;
    net.server = true;
    gameoptions.time = 1;
    // The same three ticks as in a local game: the limit is shown, the timer reaches 0, the turn
    // passes.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(game->pturn, 1);
    EXPECT_EQ(game->state, TIME_UP_INDICATOR);
}

TEST_F(Turns, ExplosionsPlayOneAfterAnother) {
    // A larger map keeps the three victims far apart from each other and from the units that keep
    // both players in the game.
    worldmap.l = worldmap.h = 40;
    building(0, 0, HQ, 0);
    building(39, 39, HQ, 1);
    unit(0, TANK, 1, 1);
    unit(1, TANK, 38, 38);
    _unit* victims[3] = {&unit(1, INFANTRY, 30, 30), &unit(1, INFANTRY, 5, 35), &unit(1, INFANTRY, 35, 3)};
    settle();
    for (_unit* v : victims) v->kill();
    int cleared_at[3] = {-1, -1, -1};
    for (int i = 0; i < 1000 && (game->state != NOTHING_HAPPENING || boom.size() > 0); ++i) {
        tick();
        for (int k = 0; k < 3; ++k)
            if (cleared_at[k] < 0 && worldmap.tile[victims[k]->tilex][victims[k]->tiley].unit == -1) cleared_at[k] = i;
    }
    EXPECT_LT(cleared_at[0], cleared_at[1]);
    EXPECT_LT(cleared_at[1], cleared_at[2]);
    // Order alone could also come from explosions that overlap; the gap shows that the third
    // waited for the second to finish.
    EXPECT_GE(cleared_at[2] - cleared_at[1], 20) << "each plays its frames before the next begins";
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

TEST_F(Turns, ExplosionsLeftWhenTheTurnPassesLeaveNoTileNamingTheDead) {
    two_armies();
    _unit& a = unit(0, INFANTRY, 5, 5);
    _unit& b = unit(0, INFANTRY, 6, 5);
    settle();
    a.kill();
    b.kill();
    tick();
    ASSERT_EQ(game->state, EXPLODING);
    // The first explosion is now under way and the second still waits, so the turn change below
    // has to deal with both kinds.
    tick();
    // The next turn start's fire kills another: the queue starts afresh.
    _unit& c = unit(1, INFANTRY, 8, 8);
    // So little health that the burning tile kills it when its player's turn starts.
    c.health = 0.5f;
    worldmap.tile[8][8].burning = true;
    game->next_turn();  // e.g. End Turn while the first still plays
    tick();
    // Neither explosion reached its end, yet both tiles are free: dropping the queue must also
    // clear the tiles, or they would go on naming dead units.
    EXPECT_EQ(worldmap.tile[5][5].unit, -1);
    EXPECT_EQ(worldmap.tile[6][5].unit, -1);
    EXPECT_EQ(c.exists, 0);
    // Only the unit killed by the fire is queued; the two from the old turn are gone.
    ASSERT_EQ(boom.size(), 1u);
    settle();
    EXPECT_EQ(worldmap.tile[8][8].unit, -1) << "the new explosion played from its start";
    EXPECT_EQ(do_explodes(), 1) << "an emptied queue is nothing to play";
}

TEST_F(Turns, LosingEveryUnitDefeatsAndTheLastTeamWins) {
    two_armies();
    settle();
    // The player's only unit, so it is defeated although its HQ still stands.
    player[1].unit[0].kill();
    tick();  // PLAYER_DEFEATED for this tick's handler
    EXPECT_FALSE(player[1].playing);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_TRUE(banner_shown("Player 2 Defeated"));
    EXPECT_TRUE(worldmap.tile[19][17].same_type(4, DERRICK)) << "its HQ falls empty as a derrick";
    EXPECT_EQ(worldmap.tile[19][17].owner, -1);
    // Victory is noticed a tick after the defeat, which first puts the state back to
    // NOTHING_HAPPENING.
    tick();
    EXPECT_EQ(game->state, ONE_TEAM_LEFT);
    int screen = 1, ticks = 0;
    while (screen == 1 && ticks < 100) {
        screen = tick();
        ++ticks;
    }
    EXPECT_EQ(screen, 4) << "the game-over screen";
    EXPECT_EQ(ticks, 41) << "the rest of 40 ticks of delay, WINNER, then the screen";
    EXPECT_EQ(worldmap.tile[18][16].unit, -1) << "its explosion played in the delay";
}

TEST_F(Turns, EverySeatIsRemovedOnceDefeatedAndTheOthersPlayOn) {
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(testing::Message() << "seat " << seat);
        // Each pass needs a whole fresh game, since the one before it removed a seat. The columns
        // 2, 6, 10 and 14 give each seat an HQ with its tank two tiles below.
        SetUp();
        for (int p = 0; p < 4; ++p) {
            player[p].playing = player[p].everplaying = true;
            player[p].team = p + 1;
            building(2 + 4 * p, 2, HQ, p);
            unit(p, TANK, 2 + 4 * p, 4);
        }
        settle();
        player[seat].unit[0].kill();
        tick();
        for (int p = 0; p < 4; ++p) EXPECT_EQ(player[p].playing, p != seat) << "player " << p;
        EXPECT_TRUE(banner_shown("Player " + std::to_string(seat + 1) + " Defeated"));
        EXPECT_EQ(worldmap.tile[2 + 4 * seat][2].owner, -1) << "its HQ falls empty";
        settle();
        // Three teams are left, so one defeat must not count as the end of the game.
        EXPECT_NE(game->state, ONE_TEAM_LEFT);
    }
}

TEST_F(Turns, ThePlayerDefeatedOnItsTurnPassesItOn) {
    player[2].playing = true;
    two_armies();
    unit(2, TANK, 10, 10);
    settle();
    end_turn();
    ASSERT_EQ(game->pturn, 1);
    player[1].unit[0].kill();
    tick();
    EXPECT_FALSE(player[1].playing);
    // Player 3 is next. Settling afterwards shows that the turn passed once and not a second time.
    EXPECT_EQ(game->pturn, 2);
    settle();
    EXPECT_EQ(game->pturn, 2);
    EXPECT_TRUE(player[0].playing);
    EXPECT_TRUE(player[2].playing);
}

// What the capture of an HQ leaves for the turn machine: the owner out, its
// buildings the capturer's, its units destroyed.
TEST_F(Turns, LosingTheHqEndsTheGame) {
    two_armies();
    building(15, 15, FACTORY, 1);
    unit(1, INFANTRY, 17, 17);
    settle();
    // The buildings change hands first, while player 2 is still in the game. Its HQ becomes a
    // derrick of the capturer, where a defeat by losing all units leaves the derrick without an
    // owner.
    transform_buildings(1, 0);
    game->state = PLAYER_DEFEATED;
    destroy_player_units(1);
    player[1].playing = false;
    EXPECT_EQ(worldmap.tile[15][15].owner, 0);
    EXPECT_TRUE(worldmap.tile[19][17].same_type(4, DERRICK));
    EXPECT_EQ(worldmap.tile[19][17].owner, 0);
    int screen = 1;
    for (int i = 0; i < 100 && screen == 1; ++i) screen = tick();
    EXPECT_EQ(screen, 4);
}

TEST_F(Turns, AlliesLeftAloneHaveWon) {
    two_armies();
    // Both players still have units and HQs, so it is the shared team alone that ends the game. It
    // takes two ticks, one for the start of the turn and one for the check.
    player[1].team = 0;
    tick();
    tick();
    EXPECT_EQ(game->state, ONE_TEAM_LEFT);
}

TEST_F(Turns, GeneralMenuChoices) {
    struct Case {
        const char* choice;
        logicstates state;
    };
    // The last choice is none of the menu's entries and must leave the state as it was, with the
    // menu open.
    const Case cases[] = {{"Quit", BACK_TO_MAIN_MENU}, {"Options", IN_OPTIONS_MENU}, {"Help", IN_HELP_SCREEN},
                          {"Save", SAVING_GAME},       {"Cancel", NOTHING_HAPPENING}, {"-", IN_GENERAL_MENU}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Set again for each case, as the choice before has usually moved the state on.
        game->state = IN_GENERAL_MENU;
        apply_general_menu_choice(c.choice);
        EXPECT_EQ(game->state, c.state);
    }
}

TEST_F(Turns, QuitFadesOutToTheTitleMenu) {
    two_armies();
    settle();
    apply_general_menu_choice("Quit");
    int screen = 1, ticks = 0;
    while (screen == 1 && ticks < 100) {
        screen = tick();
        ++ticks;
    }
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(ticks, 26) << "one tick to start the fade, 24 of fading, then the title menu";
    EXPECT_TRUE(game->game_just_started);
    // Leaving also takes the players and their units out of the game, so that nothing of it
    // reaches the next one.
    EXPECT_FALSE(player[0].playing);
    EXPECT_EQ(player[0].units_in_play(), 0);
}

TEST_F(Turns, HelpCoversTheMapAndClosesOnAClick) {
    two_armies();
    settle();
    game->state = IN_HELP_SCREEN;
    // The press alone must not close the picture; the release on the next tick does. It leads back
    // to the menu that help was opened from, not to the map.
    input::set_mouse(300, 300, 1);
    tick();
    EXPECT_EQ(game->state, IN_HELP_SCREEN);
    EXPECT_EQ(queued(DRAW_RECTFILL).size(), 0u) << "no map under the help picture";
    input::set_mouse(300, 300, 0);
    tick();
    EXPECT_EQ(game->state, IN_GENERAL_MENU);
}

TEST_F(Turns, AStateWithoutAHandlerIsLoggedAndKept) {
    two_armies();
    settle();
    game->state = NETPLAYER_TURN;
    // Still 1: an unknown state keeps the game running, and the second tick shows that it does so
    // more than once.
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(game->state, NETPLAYER_TURN);
    EXPECT_NE(read_file("ostdebug.txt").find("ERROR: Hit unhandled game state in logic loop\n21"), std::string::npos);
}

TEST_F(Turns, AUnitOffTheMapIsRemovedAndTheGameGoesOn) {
    two_armies();
    settle();
    // Its number is 1, since two_armies() gave the player unit 0. The tile array is larger than
    // the map, so column 25 can be read below although the map ends at column 19.
    _unit& stray = unit(1, TANK, 25, 3);  // the map is 20 wide
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(stray.exists, 0);
    EXPECT_EQ(worldmap.tile[25][3].unit, -1);
    EXPECT_NE(read_file("ostdebug.txt").find("HORRIBLE ERROR: Player 1, unit 1 (Light Tank) is somehow at location (25, 3)!"),
              std::string::npos);
    EXPECT_TRUE(player[1].playing) << "its other unit plays on";
}

// A whole game: turns pass by the timer, the HQs pay, a forest fire spreads
// and burns player 2's last unit; player 1 wins.
TEST_F(Turns, TwoPlayersPlayTurnByTurnToAWin) {
    // A forest of 10 by 8 tiles, x 6 to 15 and y 4 to 11. The HQs and player 1's tank stand
    // outside it, so the fire can't reach them through the trees.
    for (int x = 6; x < 16; ++x)
        for (int y = 4; y < 12; ++y) ground(x, y, 2);
    // Fires on both sides of player 2's only unit at (10, 8), so its own tile should catch fire
    // before long.
    worldmap.tile[9][8].burning = true;
    worldmap.tile[11][8].burning = true;
    building(0, 0, HQ, 0);
    building(4, 0, FACTORY, 0);
    unit(0, TANK, 1, 1);
    building(19, 17, HQ, 1);
    _unit& ranger = unit(1, INFANTRY, 10, 8);
    ranger.resist[1] = 0;
    gameoptions.time = 100;

    int screen = 1, passes = 0, last = 0, ticks = 0;
    // The fire spreads by chance, so the test doesn't count on an exact length; the limit only
    // stops a game that would never end.
    while (screen == 1 && ticks < 5000) {
        screen = tick();
        ++ticks;
        // Compared with the seat after the previous tick, so a turn that lasts many ticks counts
        // once.
        if (game->pturn != last) ++passes;
        last = game->pturn;
    }
    EXPECT_EQ(screen, 4);
    EXPECT_FALSE(player[1].playing);
    EXPECT_TRUE(player[0].playing);
    EXPECT_EQ(ranger.exists, 0);
    EXPECT_EQ(player[1].stats.lost, 1);
    EXPECT_GE(passes, 1);
    EXPECT_GE(player[0].stats.raised, 2000);
    // HQs pay 1000 per turn start and the factory adds nothing, so any remainder would mean income
    // from elsewhere.
    EXPECT_EQ(player[0].stats.raised % 1000, 0);
    EXPECT_GE(player[1].stats.raised, 1000);
}

}  // namespace
}  // namespace game_test
