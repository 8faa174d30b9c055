// The battle played out: its steps, the outcome applied, and the same world
// whether or not the battle was shown.
#include <cmath>

#include "core/attackables.h"
#include "core/logic.h"
#include "present/battleshot.h"
#include "tests/world/battle_support.h"

namespace world {
namespace {

// Drives do_battle tick by tick, as the main loop would, on the world that Battle sets up.
class Sequence : public Battle {
protected:
    // Plays one battle to its end; the ticks it took.
    int play(_unit* a, _unit* d, const std::function<void()>& each_tick = {}) {
        // Counting from 1 makes the result the number of do_battle calls, including the last one
        // that returns 0. The limit turns a battle that hangs into a failure.
        for (int tick = 1; tick < 5000; ++tick) {
            if (each_tick) each_tick();
            if (do_battle(a, d) == 0) return tick;
        }
        ADD_FAILURE() << "the battle never ended";
        return -1;
    }
    // A missing file reads as empty text, so it shows up as a failed search in the test.
    static std::string log() { return read_file("ostdebug.txt"); }
};

// Stands in for a scroll that needs three calls to arrive. The count is static and outlives a
// test, so each user must call it a multiple of three times.
int arrive_on_third(int, int) {
    static int calls = 0;
    return ++calls % 3 == 0 ? 1 : 0;
}

TEST_F(Sequence, WithoutAnimationABattleTakesTheScrollAndTwoTicks) {
    battle_hooks.scroll_to = arrive_on_third;
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    a->ready = 1;
    // Three ticks for the scroll to arrive and two for the battle itself.
    EXPECT_EQ(play(a, d), 5);
    EXPECT_EQ(a->ready, 0);
    EXPECT_NE(log().find("Skipping battle animation"), std::string::npos);
}

// Two battles on one small field: a blast that burns trees and catches the
// attacker's own side, a counter-attack, and a kill.
void build_field() {
    // These changes last only until the next SetUp, which rebuilds the types, so the field has to
    // be built anew after it.
    unitstats[TANK].blastradius = 1;
    unitstats[TANK].attacksburn = true;
    unitstats[TANK].attackdelay = 2;
    unitstats[TANK].attackparticle = 2;
    unitstats[INFANTRY].attackdelay = 1;
    unitstats[INFANTRY].attackparticle = 0;
    for (int x = 3; x <= 9; ++x)
        for (int y = 3; y <= 7; ++y) worldmap.tile[x][y].change_type(0, 2);
    // The order of placing matters, because play_field picks units by slot. Player 0 gets the tank
    // in slot 0 and the infantry at (8, 3) in slot 2; player 1 gets the infantry at (6, 5) in slot
    // 0 and the tank at (8, 4) in slot 2.
    place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 5, 1);
    place(INFANTRY, 6, 6, 0);  // the attacker's own side, in the blast
    place(INFANTRY, 7, 5, 1)->health = 0.5f;  // dies in the blast
    place(INFANTRY, 8, 3, 0);
    place(TANK, 8, 4, 1);
    for (int p = 0; p < 2; ++p)
        for (_unit& u : player[p].unit)
            if (u.exists) u.ready = 1;
}

// Fights both battles to their end and returns the resulting world as text, so that two runs can
// be compared as strings.
std::string play_field(bool animated) {
    global.battle_animation = animated ? 1 : 0;
    qv_rule_srand(99);
    // The rule seed above is the same for both runs while this one differs on purpose: an outcome
    // that drew on the looks stream would come out differently and fail the comparison.
    qv_srand(animated ? 1234u : 5u);
    // First tank against infantry with the blast, then infantry against tank.
    for (const auto& [a, d] : {std::pair{&player[0].unit[0], &player[1].unit[0]},
                               std::pair{&player[0].unit[2], &player[1].unit[2]}}) {
        for (int tick = 0; tick < 5000; ++tick) {
            if (animated) {  // the screen draws and spends random numbers meanwhile
                drawqueue.clear();
                worldmap.draw_tiles(true);
                do_particles();
            }
            if (do_battle(a, d) == 0) break;
        }
    }
    // Writes the dump that the next line reads back, so it has to come first.
    save_debug_info();
    return battle_digest() + read_file("ostreldump.txt");
}

TEST_F(Sequence, AShownBattleAndASkippedOneLeaveTheSameWorld) {
    install_battle_presentation();
    build_field();
    const std::string skipped = play_field(false);
    // The same field again from the start, this time shown.
    TearDown();
    // Runs on the same fixture object, hence in the same folder. Both calls put the battle hooks
    // back to their defaults, which is why the presentation is installed a second time.
    SetUp();
    install_battle_presentation();
    build_field();
    const std::string shown = play_field(true);
    // Equal text alone would also pass if both runs broke the map alike, so the tiles are checked
    // against the units too.
    EXPECT_EQ(world_disagreement(), "");
    EXPECT_EQ(shown, skipped);
    // The field really fought: a kill, a loss, trees alight, reloads.
    EXPECT_NE(skipped.find("P0 killed 1"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("burning"), std::string::npos);
    // 2 is the tank's attackdelay from build_field; infantry has 1, so this comes from the tank's
    // attack.
    EXPECT_NE(skipped.find("delay 2"), std::string::npos);
}

// The lists hold the health a unit ends with, not the damage: (6, 5) ends at 4 and (5, 5) at 7.
// The infantry at (7, 5) is below zero in both the attack's list and the counter-attack's, yet
// must count as one loss, one kill and one explosion.
TEST_F(Sequence, AUnitNamedInBothListsIsKilledOnce) {
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    _unit* both = place(INFANTRY, 7, 5, 1);
    battleparams p;
    p.aloc = {5, 5};
    p.dloc = {6, 5};
    p.healths[0] = {{_loc{7, 5}, -0.5f}, {_loc{6, 5}, 4.0f}};
    p.healths[1] = {{_loc{7, 5}, -1.0f}, {_loc{5, 5}, 7.0f}};
    p.counter = true;
    global.netgame = true;  // a client plays the host's outcome
    battle_hooks.client = [] { return true; };
    netparams = p;
    const int ticks = play(a, d);
    // One tick for the scroll, with no hook to delay it, and two for the battle; the
    // counter-attack adds none.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(both->exists, 0);
    EXPECT_EQ(player[1].stats.lost, 1);
    EXPECT_EQ(player[0].stats.killed, 1);
    // The counter-attack's list names player 1's own unit, which earns that player no kill.
    EXPECT_EQ(player[1].stats.killed, 0);
    EXPECT_EQ(boom.size(), 1u);
    EXPECT_FLOAT_EQ(d->health, 4.0f);
    EXPECT_FLOAT_EQ(a->health, 7.0f);
}

TEST_F(Sequence, AUnitLostToItsOwnSidesBlastIsALossAndNoKill) {
    _unit* a = place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 6, 0)->health = 0.1f;
    // Applies an outcome directly, without a battle. The second argument is the side credited with
    // kills, here also the owner of the lost unit.
    apply_healths({{_loc{6, 6}, -2.0f}}, a->owner);
    EXPECT_EQ(player[0].stats.lost, 1);
    EXPECT_EQ(player[0].stats.killed, 0);
}

TEST_F(Sequence, TilesWithoutAUnitAndTreesOffTheMapAreLoggedAndSkipped) {
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    battleparams p;
    // The bad entry comes before the good one in both lists, so the checks on (6, 5) and (4, 4)
    // prove that the rest of a list is still applied.
    p.healths[0] = {{_loc{9, 9}, 1.0f}, {_loc{6, 5}, 3.0f}};
    // Columns run from 0 to l - 1, so l is the first one off the map.
    p.treesburned = {_loc{worldmap.l, 2}, _loc{4, 4}};
    global.netgame = true;
    battle_hooks.client = [] { return true; };
    netparams = p;
    play(a, d);
    EXPECT_NE(log().find("Error: no unit on a radialhealths-specified tile\n9\n9\n"), std::string::npos);
    EXPECT_NE(log().find("Error: treesburned location not on the map\n" + std::to_string(worldmap.l) + "\n2\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(d->health, 3.0f);
    EXPECT_TRUE(worldmap.tile[4][4].burning);
}

// A full turn is 256: 0 faces right, 128 left and 192 up. The gun turns from 10 down through 0 to
// 192, which is 74 steps instead of 182.
TEST_F(Sequence, ARangedAttackTurnsOnlyTheAttackerADirectOneBoth) {
    // With 0 here the animation would be skipped, as the first test's log shows.
    global.battle_animation = 1;
    _unit* gun = place(ARTILLERY, 5, 5, 0);
    _unit* target = place(TANK, 5, 2, 1);  // straight up: 192
    gun->rotation = 10;                     // the short way round crosses 0
    target->rotation = 0;
    play(gun, target);
    EXPECT_LE(std::abs(gun->rotation - 192), 1);
    EXPECT_EQ(target->rotation, 0);

    _unit* tank = place(TANK, 8, 8, 0);
    _unit* foe = place(TANK, 9, 8, 1);
    tank->rotation = 100;
    foe->rotation = 0;
    play(tank, foe);
    // A plain difference, with no wrap: 255 would count as 255 away from 0, not 1.
    EXPECT_LE(std::abs(tank->rotation - 0), 1);
    EXPECT_LE(std::abs(foe->rotation - 128), 1);
}

// Goes through battle(), which takes its units from the game state, instead of calling do_battle
// directly. The cap of 100 ends the loop if the state never changes.
TEST_F(Sequence, TheBattleStateEndsItsBattleAndRefusesOneWithoutUnits) {
    game->state = IN_BATTLE;
    game->attacker = place(TANK, 5, 5, 0);
    game->defender = place(TANK, 6, 5, 1);
    int ticks = 0;
    while (game->state == IN_BATTLE && ticks < 100) {
        battle();
        ++ticks;
    }
    EXPECT_EQ(ticks, 3);
    game->state = IN_BATTLE;
    // The defender is still set, so one missing unit is enough for the state to be given up in a
    // single call.
    game->attacker = nullptr;
    battle();
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

}  // namespace
}  // namespace world
