// The battle played out by the rules alone: its steps and the outcome applied.
#include <cmath>
#include <functional>

#include "battle_support.h"
#include "core/hooks.h"

namespace world {
namespace {

// Runs a battle by calling do_battle again and again, as it does one step a call and returns 0
// once the battle is over.
class Sequence : public Battle {
protected:
    // Plays one battle to its end; the ticks it took.
    int play(_unit* a, _unit* d, const std::function<void()>& each_tick = {}) {
        // The bound turns a battle that never finishes into a failed test instead of a hang.
        for (int tick = 1; tick < 5000; ++tick) {
            if (each_tick) each_tick();
            if (do_battle(a, d) == 0) return tick;
        }
        // play returns an int, so the fatal ASSERT macros can't be used here; the failure is
        // recorded and -1 matches no expected tick count.
        ADD_FAILURE() << "the battle never ended";
        return -1;
    }
    static std::string log() { return read_file("ostdebug.txt"); }
};

// Answers 0, 0, 1 and repeats. The counter is static and never reset, so a second test using it
// could start in mid-cycle.
int arrive_on_third(int, int) {
    static int calls = 0;
    return ++calls % 3 == 0 ? 1 : 0;
}

TEST_F(Sequence, WithoutAnimationABattleTakesTheScrollAndTwoTicks) {
    core_hooks.scroll_to = arrive_on_third;
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    a->ready = 1;
    // Three ticks until the scroll reports its arrival, then two more.
    EXPECT_EQ(play(a, d), 5);
    EXPECT_EQ(a->ready, 0);
    EXPECT_NE(log().find("Skipping battle animation"), std::string::npos);
}

TEST_F(Sequence, AUnitNamedInBothListsIsKilledOnce) {
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    _unit* both = place(INFANTRY, 7, 5, 1);
    battleparams p;
    p.aloc = {5, 5};
    p.dloc = {6, 5};
    // The infantry on (7, 5) falls in the first list, so its entry in the second must not count
    // another loss, kill or explosion.
    p.healths[0] = {{_loc{7, 5}, -0.5f}, {_loc{6, 5}, 4.0f}};
    p.healths[1] = {{_loc{7, 5}, -1.0f}, {_loc{5, 5}, 7.0f}};
    p.counter = true;
    // As a client in a net game the battle takes netparams instead of working out its own result,
    // so they are filled before play starts.
    global.netgame = true;  // a client plays the host's outcome
    core_hooks.network_client = [] { return true; };
    netparams = p;
    const int ticks = play(a, d);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(both->exists, 0);
    EXPECT_EQ(player[1].stats.lost, 1);
    EXPECT_EQ(player[0].stats.killed, 1);
    EXPECT_EQ(player[1].stats.killed, 0);
    EXPECT_EQ(boom.size(), 1u);
    EXPECT_FLOAT_EQ(d->health, 4.0f);
    EXPECT_FLOAT_EQ(a->health, 7.0f);
}

TEST_F(Sequence, AUnitLostToItsOwnSidesBlastIsALossAndNoKill) {
    _unit* a = place(TANK, 5, 5, 0);
    place(INFANTRY, 6, 6, 0)->health = 0.1f;
    // The second argument is the side credited with kills. The lost unit belongs to that same
    // side, so only its loss is counted.
    apply_healths({{_loc{6, 6}, -2.0f}}, a->owner);
    EXPECT_EQ(player[0].stats.lost, 1);
    EXPECT_EQ(player[0].stats.killed, 0);
}

TEST_F(Sequence, TilesWithoutAUnitAndTreesOffTheMapAreLoggedAndSkipped) {
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    battleparams p;
    // Nobody stands on (9, 9). The entry after it must still be applied, so a bad tile may not end
    // the list.
    p.healths[0] = {{_loc{9, 9}, 1.0f}, {_loc{6, 5}, 3.0f}};
    // Columns run from 0 to l - 1, so x = l is the first one off the map.
    p.treesburned = {_loc{worldmap.l, 2}, _loc{4, 4}};
    global.netgame = true;
    core_hooks.network_client = [] { return true; };
    netparams = p;
    play(a, d);
    EXPECT_NE(log().find("Error: no unit on a radialhealths-specified tile\n9\n9\n"), std::string::npos);
    EXPECT_NE(log().find("Error: treesburned location not on the map\n" + std::to_string(worldmap.l) + "\n2\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(d->health, 3.0f);
    EXPECT_TRUE(worldmap.tile[4][4].burning);
}

// A full turn has 256 steps: 0 faces right, 128 left and 192 up.
TEST_F(Sequence, ARangedAttackTurnsOnlyTheAttackerADirectOneBoth) {
    global.battle_animation = 1;
    _unit* gun = place(ARTILLERY, 5, 5, 0);
    _unit* target = place(TANK, 5, 2, 1);  // straight up: 192
    // Down through 0 it is 10 + 64 = 74 steps to 192; upwards it would be 182.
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
    EXPECT_LE(std::abs(tank->rotation - 0), 1);
    EXPECT_LE(std::abs(foe->rotation - 128), 1);
}

}  // namespace
}  // namespace world
