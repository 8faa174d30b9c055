// Units: creation from type and army, walking, turning, drawing, killing.
#include "world_fixture.h"

#include "core/unloadables.h"

namespace world {
namespace {

class Units : public World {};

struct ArmyCase {
    int type, movemod, rangemod, attackfraction, resistfraction, pricefraction;
    int move, rangemax, attack0, resist0, price;
};

TEST_F(Units, CreationAppliesTheArmyModifiers) {
    const ArmyCase cases[] = {
        // Tank: move 6, range 1, attack 50, resist 20, price 700.
        {TANK, 0, 0, 100, 100, 100, 6, 1, 50, 20, 700},
        {TANK, 1, 2, 110, 90, 90, 7, 3, 60, 10, 630},
        {TANK, -3, -1, 80, 120, 120, 3, 0, 30, 40, 840},
        // Infantry: move 3; a result of 1 or less becomes 2.
        {INFANTRY, -3, 0, 100, 100, 100, 2, 1, 50, 20, 100},
        {INFANTRY, -1, 0, 100, 100, 100, 2, 1, 50, 20, 100},
        // A type that can't attack keeps its attack whatever the army.
        {APC, 0, 0, 150, 100, 100, 6, 1, 50, 20, 500},
    };
    for (const ArmyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " movemod " << c.movemod);
        _armystats& a = armystats[1];
        a.movemod = c.movemod;
        a.rangemaxmod = c.rangemod;
        a.pricefraction = c.pricefraction;
        for (int k = 0; k < 3; ++k) {
            a.attackfraction[k] = c.attackfraction;
            a.resistfraction[k] = c.resistfraction;
        }
        player[2].number = 1;
        _unit u;
        u.canmove = true;
        u.create(c.type, 3, 4, 2, 7);
        EXPECT_EQ(u.move, c.move);
        EXPECT_EQ(u.rangemax, c.rangemax);
        EXPECT_EQ(u.attack[0], c.attack0);
        EXPECT_EQ(u.attack[2], c.attack0 + 2);
        EXPECT_EQ(u.resist[0], c.resist0);
        EXPECT_EQ(u.price, c.price);
        EXPECT_EQ(u.health, 10);
        EXPECT_EQ(u.exists, 1);
        EXPECT_EQ(u.ready, 0);
        EXPECT_TRUE(u.canmove) << "left as it was";
        EXPECT_EQ(u.x, 96);
        EXPECT_EQ(u.y, 128);
        EXPECT_EQ(u.number, 7);
        EXPECT_EQ(u.load[1].type, -1);
        EXPECT_EQ(worldmap.tile[3][4].unit, 207);
    }
}

TEST_F(Units, PriceTable) {
    const struct { int price, fraction, expect; } cases[] = {
        {150, 90, 135}, {10, 33, 4}, {100, 100, 100}, {999, 101, 1008}, {7, 50, 4}, {0, 80, 0}};
    for (auto c : cases) {
        unitstats[TANK]._price = c.price;
        armystats[2].pricefraction = c.fraction;
        EXPECT_EQ(unit_price(TANK, 2), c.expect) << c.price << " at " << c.fraction;
    }
}

TEST_F(Units, FacingsFromAngles) {
    const struct { int rot, dir; } cases[] = {{0, 1},   {31, 1},  {32, 2},  {95, 2},  {96, 4},  {159, 4},
                                             {160, 3}, {224, 3}, {225, 1}, {-40, 1}, {480, 3}, {481, 1}, {-100, 1}};
    for (auto c : cases) EXPECT_EQ(angle_direction(c.rot), c.dir) << c.rot;
    EXPECT_EQ(angle(1), 0);
    EXPECT_EQ(angle(2), 64);
    EXPECT_EQ(angle(3), 192);
    EXPECT_EQ(angle(4), 128);
    EXPECT_EQ(angle(9), 0);
}

TEST_F(Units, StepsOfFourPixelsChangeTheTileAtTheRightPixel) {
    // Toward -x or -y the tile changes on the first pixel, toward +x or +y on the last.
    const struct { int dir, early, late; } cases[] = {{4, 4, 4}, {3, 4, 4}, {1, 5, 6}, {2, 5, 6}};
    for (auto c : cases) {
        _unit u;
        u.create(TANK, 5, 5, 0, 0);
        u.direction = short(c.dir);
        for (int step = 1; step <= 8; ++step) {
            u.do_move();
            const int tile = c.dir == 1 || c.dir == 4 ? u.tilex : u.tiley;
            EXPECT_EQ(tile, step < 8 ? c.early : c.late) << "dir " << c.dir << " step " << step;
        }
        EXPECT_EQ(c.dir == 1 || c.dir == 4 ? u.x : u.y, c.dir <= 2 ? 192 : 128);
    }
}

TEST_F(Units, WalkingAlongAMoveListPassesOverFriends) {
    const int s = player[0].create_unit(TANK, 2, 2, 0);
    const int friendly = player[0].create_unit(APC, 3, 2, 0);
    _unit& u = player[0].unit[s];
    u.set_moves({1, 1, 2});
    int ticks = 0;
    bool saw_friend_drawn = false;
    while ((u.is_moving() || !u.get_movelist().empty()) && ticks < 100) {
        drawqueue.clear();
        u.do_movement();
        ++ticks;
        if (u.tilex == 3 && u.tiley == 2) {
            EXPECT_EQ(worldmap.tile[3][2].unit, s) << "the tile names the mover while it passes";
            EXPECT_EQ(u.otherunit, friendly);
            saw_friend_drawn = saw_friend_drawn || !queued(Q_ROTATED_TINTED).empty();
        }
    }
    EXPECT_EQ(ticks, 3 * 8 + 1) << "one tick to start, eight per tile";
    EXPECT_TRUE(saw_friend_drawn);
    EXPECT_EQ(u.tilex, 4);
    EXPECT_EQ(u.tiley, 3);
    EXPECT_EQ(u.direction, 2);
    EXPECT_EQ(worldmap.tile[2][2].unit, -1);
    EXPECT_EQ(worldmap.tile[3][2].unit, friendly) << "the friend gets its tile back";
    EXPECT_EQ(worldmap.tile[4][2].unit, -1);
    EXPECT_EQ(worldmap.tile[4][3].unit, s);

    // Standing still it turns a little at random around its facing.
    for (int i = 0; i < 50; ++i) {
        u.do_movement();
        EXPECT_GE(u.rotation, 64 - 5);
        EXPECT_LE(u.rotation, 64 + 4);
        EXPECT_EQ(u.otherunit, -1);
    }
}

TEST_F(Units, KillQueuesTheExplosionAndKeepsTheTile) {
    const int s = player[1].create_unit(TANK, 6, 7, 1);
    player[1].unit[s].kill();
    EXPECT_EQ(player[1].unit[s].exists, 0);
    EXPECT_EQ(player[1].unit[s].health, 0);
    ASSERT_EQ(boom.size(), 1u);
    EXPECT_EQ(boom[0].tx, 6);
    EXPECT_EQ(boom[0].ty, 7);
    EXPECT_EQ(boom[0].exists, 1);
    EXPECT_FALSE(boom[0].notaunit_oilderrick);
    EXPECT_EQ(worldmap.tile[6][7].unit, 100 + s);
}

TEST_F(Units, SetTilesMovesTheReference) {
    const int s = player[0].create_unit(TANK, 1, 1, 0);
    player[0].unit[s].set_tiles(8, 9);
    EXPECT_EQ(worldmap.tile[1][1].unit, -1);
    EXPECT_EQ(worldmap.tile[8][9].unit, s);
    EXPECT_EQ(player[0].unit[s].x, 256);
    player[0].unit[s].reposition(3, -2);
    EXPECT_EQ(player[0].unit[s].x, 259);
    EXPECT_EQ(player[0].unit[s].y, 286);
}

struct FrameCase {
    const char* what;
    int type, direction, ready;
    bool canmove;
    int attackdelay;
    float health, frame;
    int building;  // building kind under the unit, -1 none
    int picture;
    bool greyed;
};

TEST_F(Units, PictureIndexFollowsFacingStateAndHealth) {
    const FrameCase cases[] = {
        {"facing +x, moving frame 1", TANK, 1, 1, true, 0, 10, 1.5f, -1, 1, false},
        {"facing +y still", TANK, 2, 1, false, 0, 10, 1.5f, -1, 2, false},
        {"facing -y", TANK, 3, 1, true, 0, 10, 0, -1, 4, false},
        {"facing -x", TANK, 4, 1, true, 0, 10, 0, -1, 6, false},
        {"done for the turn", TANK, 4, 0, true, 0, 10, 1.5f, -1, 6, true},
        {"reloading", TANK, 2, 1, true, 1, 10, 0, -1, 10, false},
        {"capturing a derrick", INFANTRY, 3, 1, true, 0, 10, 0, 1, 8, false},
        {"infantry on a factory", INFANTRY, 3, 1, true, 0, 10, 0, 2, 4, false},
        {"tank on a derrick", TANK, 3, 1, true, 0, 10, 0, 1, 4, false},
        {"full health block", COPTER, 1, 1, false, 0, 10, 0, -1, 40, false},
        {"health 5", COPTER, 1, 1, false, 0, 5, 0, -1, 10, false},
        {"health 2", COPTER, 1, 1, false, 0, 2, 0, -1, 0, false},
        {"health 7.6 with delay", COPTER, 2, 1, false, 1, 7.6f, 0, -1, 40, false},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        worldmap.reset();
        if (c.building >= 0) worldmap.tile[2][2].change_type(4, c.building);
        _unit u;
        u.create(c.type, 2, 2, 0, 0);
        u.direction = short(c.direction);
        u.rotation = angle(c.direction);
        u.ready = short(c.ready);
        u.canmove = c.canmove;
        u.attackdelay = short(c.attackdelay);
        u.health = c.health;
        u.frame = c.frame - 0.04f;
        drawqueue.clear();
        u.draw();
        auto sprites = queued(Q_ROTATED_TINTED);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(picture_of(units[c.type], sprites[0].bmp), c.picture);
        EXPECT_EQ(sprites[0].x, 2 * 32 + 16);
        EXPECT_EQ(sprites[0].angle, 0);
        const ol::Rgba base(player[0].tintcolor, 100);
        EXPECT_EQ(sprites[0].colors[0], c.greyed ? ol::Rgba(0, 0, 0, 100).MixWith(base, 0.5f) : base);
    }
}

TEST_F(Units, HealthNumberShowsBelowTen) {
    const struct { float health; const char* text; } cases[] = {{9.6f, nullptr}, {9.4f, "9"}, {0.3f, "1"}, {4.5f, "5"}};
    for (auto c : cases) {
        _unit u;
        u.create(TANK, 1, 1, 0, 0);
        u.health = c.health;
        drawqueue.clear();
        u.draw(false);
        auto texts = queued(Q_TEXT);
        if (!c.text) {
            EXPECT_TRUE(texts.empty()) << c.health;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.health;
        EXPECT_EQ(texts[0].str, c.text);
        EXPECT_EQ(texts[0].x, 32 + 25);
        EXPECT_EQ(texts[0].y, 32 + 22);
        EXPECT_EQ(texts[0].fnt, &normal);
    }
    EXPECT_EQ(rounded_health(0.01f), 1);
    EXPECT_EQ(rounded_health(10.4f), 10);
    EXPECT_EQ(rounded_health(4.49f), 4);
    EXPECT_EQ(rounded_health(0), 0);
}

TEST_F(Units, ShieldGeneratorsShieldNeighboursButCancelEachOther) {
    const int g = player[0].create_unit(SHIELDGEN, 5, 5, 0);
    const int t = player[0].create_unit(TANK, 6, 6, 0);
    _unit& gen = player[0].unit[g];
    gen.draw();
    EXPECT_TRUE(gen.shielding);
    drawqueue.clear();
    player[0].unit[t].draw();
    auto glows = queued(Q_GRADIENT);
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(glows[0].x, 6 * 32 + 16);
    EXPECT_FLOAT_EQ(glows[0].r, 16);
    EXPECT_GE(glows[0].colors[0].a, 0.5f);
    EXPECT_LE(glows[0].colors[0].a, 0.7f);
    EXPECT_EQ(glows[0].colors[1].a, 0);
    EXPECT_FALSE(shieldgen_nearby(6, 6, 1, false)) << "another team's units get no shield";
    EXPECT_FALSE(shieldgen_nearby(9, 5, 0, false)) << "four tiles away";

    const int g2 = player[0].create_unit(SHIELDGEN, 7, 5, 0);
    gen.draw();
    player[0].unit[g2].draw();
    EXPECT_FALSE(gen.shielding);
    EXPECT_FALSE(player[0].unit[g2].shielding);
}

TEST_F(Units, DamagedGroundUnitsSmoke) {
    _unit u;
    u.create(TANK, 1, 1, 0, 0);
    u.health = 2;
    u.frame = 0;
    u.draw(false);  // frame 0: an even phase
    EXPECT_EQ(p_effects.size(), 2u);
    clear_particles();
    u.create(INFANTRY, 1, 1, 0, 0);  // foot units don't smoke
    u.health = 2;
    u.draw(false);
    EXPECT_TRUE(p_effects.empty());
}

}  // namespace
}  // namespace world
