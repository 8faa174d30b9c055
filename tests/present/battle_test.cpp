// A battle shown and the same battle skipped leave the same world: the
// drawing spends random numbers of its own, never the rules'.
#include "battle_support.h"
#include "drawn_world.h"
#include "present/battleshot.h"
#include "world_invariant.h"

namespace world {
namespace {

using Sequence = BattleIn<DrawnWorld>;

// Two battles on one small field: a blast that burns trees and catches the
// attacker's own side, a counter-attack, and a kill.
void build_field() {
    unitstats[TANK].blastradius = 1;
    unitstats[TANK].attacksburn = true;
    unitstats[TANK].attackdelay = 2;
    unitstats[TANK].attackparticle = 2;
    unitstats[INFANTRY].attackdelay = 1;
    unitstats[INFANTRY].attackparticle = 0;
    for (int x = 3; x <= 9; ++x)
        for (int y = 3; y <= 7; ++y) worldmap.tile[x][y].change_type(TILES_LAND, 2);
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

std::string play_field(bool animated) {
    global.battle_animation = animated ? 1 : 0;
    qv_srand(99);
    qv_look_srand(animated ? 1234u : 5u);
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
    save_debug_info();
    return battle_digest() + read_file("ostreldump.txt");
}

TEST_F(Sequence, AShownBattleAndASkippedOneLeaveTheSameWorld) {
    install_battle_presentation();
    build_field();
    const std::string skipped = play_field(false);
    // The same field again from the start, this time shown.
    TearDown();
    SetUp();
    install_battle_presentation();
    build_field();
    const std::string shown = play_field(true);
    EXPECT_TRUE(world_invariant());
    EXPECT_EQ(shown, skipped);
    // The field really fought: a kill, a loss, trees alight, reloads.
    EXPECT_NE(skipped.find("P0 killed 1"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("burning"), std::string::npos);
    EXPECT_NE(skipped.find("delay 2"), std::string::npos);
}

}  // namespace
}  // namespace world
