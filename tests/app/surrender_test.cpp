// Surrender to a player and to nobody, through the general menu's choice.
#include "game_fixture.h"

namespace game_test {
namespace {

// Three seats play, each with an HQ, so that when player 1 gives up two sides remain and the game
// goes on instead of ending in a victory.
class Surrender : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        player[2].playing = true;
        building(0, 0, HQ, 0);
        building(2, 0, FACTORY, 0);
        building(3, 0, AIRFIELD, 0);
        building(19, 17, HQ, 1);
        building(0, 17, HQ, 2);
        unit(1, TANK, 18, 16);
        unit(2, TANK, 1, 16);
    }
    // Goes the way the menu does: the target is left in global.surrenderval, then the choice is
    // applied. A target of -1 means nobody.
    void surrender(int to) {
        global.surrenderval = short(to);
        game->state = IN_GENERAL_MENU;
        apply_general_menu_choice("Surrender");
    }
};

TEST_F(Surrender, ToNobodyDestroysUnitsAndEmptiesBuildings) {
    unit(0, TANK, 5, 5);
    unit(0, INFANTRY, 6, 5);
    settle();
    ASSERT_EQ(game->pturn, 0);
    surrender(-1);
    EXPECT_FALSE(player[0].playing);
    EXPECT_EQ(player[0].units_in_play(), 0);
    EXPECT_EQ(boom.size(), 2u) << "each unit explodes";
    EXPECT_TRUE(banner_shown("Player 1 Defeated"));
    EXPECT_TRUE(worldmap.tile[0][0].same_type(4, DERRICK)) << "its HQ becomes a derrick";
    for (int x : {0, 2, 3}) EXPECT_EQ(worldmap.tile[x][0].owner, -1) << x;
    EXPECT_EQ(game->pturn, 1) << "its own turn passes on";
    // The dead stay named on their tiles until their explosions have played, so the tiles are
    // checked only after settling.
    settle();
    EXPECT_EQ(worldmap.tile[5][5].unit, -1);
    EXPECT_EQ(worldmap.tile[6][5].unit, -1);
    EXPECT_NE(read_file("ostdebug.txt").find("SURRENDERING\nfrom\n0\nto\n-1\n"), std::string::npos);
}

TEST_F(Surrender, ToAPlayerConvertsWhatFitsAndPaysForTheRest) {
    // With the tank from SetUp() player 2 now has 45 units. The limit is 50, so five of the ten
    // tanks below find room. The infantry fills rows 2 to 4, clear of the tanks in row 10.
    for (int i = 0; i < 44; ++i) unit(1, INFANTRY, i % 20, 2 + i / 20);
    ASSERT_EQ(player[1].units_in_play(), 45);
    for (int i = 0; i < 10; ++i) {
        _unit& u = unit(0, TANK, i, 10);
        u.price = 1000;
        u.health = 7.5f;
    }
    // Slot 2 is among the five that are taken over, so its cargo can be followed to the new owner.
    player[0].unit[2].load[0].loaded = 1;
    player[0].unit[2].load[0].type = INFANTRY;
    player[0].unit[2].load[0].health = 4;
    player[1].cash = 100;
    settle();
    surrender(1);

    EXPECT_EQ(player[1].units_in_play(), 50);
    for (int i = 0; i < 5; ++i) {
        const _unit* n = unit_of_reference(worldmap.tile[i][10].unit);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->owner, 1) << "slot " << i << " converted in place";
        EXPECT_FLOAT_EQ(n->health, 7.5f);
    }
    EXPECT_EQ(unit_of_reference(worldmap.tile[2][10].unit)->load[0].type, INFANTRY) << "cargo goes with it";
    EXPECT_EQ(unit_of_reference(worldmap.tile[2][10].unit)->load[0].health, 4);
    // A unit's value is its price scaled by health: 1000 * 7.5 / 10 = 750, so the cash ends at 100
    // + 3750 = 3850. This is checked before settling, since the start of player 2's turn may bring
    // in more.
    EXPECT_EQ(player[1].cash, 100 + 5 * 750) << "the five that didn't fit are paid at their value";
    EXPECT_EQ(boom.size(), 5u) << "and explode";
    EXPECT_EQ(worldmap.tile[2][0].owner, 1);
    EXPECT_TRUE(worldmap.tile[0][0].same_type(4, DERRICK));
    EXPECT_EQ(worldmap.tile[0][0].owner, 1);
    EXPECT_TRUE(banner_shown("Player 1 Defeated"));
    settle();
    EXPECT_EQ(game->pturn, 1);
    EXPECT_EQ(player[0].units_in_play(), 0);
}

TEST_F(Surrender, ATargetThatCantTakeOverMakesItASurrenderToNobody) {
    // The player itself, a seat that isn't playing and a seat that doesn't exist. Each pass first
    // restores what the surrender before it took away.
    for (int to : {0, 3, 7}) {
        SCOPED_TRACE(to);
        player[0].playing = true;
        building(2, 0, FACTORY, 0);
        unit(0, TANK, 5, 5);
        do_surrender(0, to);
        EXPECT_FALSE(player[0].playing);
        EXPECT_EQ(worldmap.tile[2][0].owner, -1);
        EXPECT_EQ(player[3].units_in_play(), 0);
        // The queued explosion must not carry over into the next pass, which puts a tank on the
        // same tile.
        drop_explosions();
    }
}

// Player 3 gives up during player 2's turn. The turn must neither pass on nor start again, and
// player 2 ends with two units: its own tank and the one taken over.
TEST_F(Surrender, OnAnotherPlayersTurnTheTurnStays) {
    unit(0, TANK, 5, 5);
    settle();
    end_turn();
    ASSERT_EQ(game->pturn, 1);
    do_surrender(2, 1);
    EXPECT_EQ(game->pturn, 1);
    EXPECT_FALSE(game->new_turn);
    settle();
    EXPECT_EQ(player[1].units_in_play(), 2);
}

}  // namespace
}  // namespace game_test
