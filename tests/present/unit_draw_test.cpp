// Units drawn, and walking with the presentation's redraws.
#include "drawn_world.h"

#include "core/unloadables.h"

namespace world {
namespace {

// The fixture empties the draw queue and the particles before a test, so a test can count exactly
// what its own draws add.
class UnitLooks : public DrawnWorld {};

// Moves 1, 1, 2 lead from (2, 2) through the friend's tile (3, 2) to (4, 2) and on to (4, 3). A
// tile holds a single unit reference, so otherunit remembers the friend while the mover's number
// stands there, and the tile gets it back afterwards.
TEST_F(UnitLooks, WalkingAlongAMoveListPassesOverFriends) {
    // Tiles refer to a unit as player * 100 + slot. For player 0 that equals the slot, so s and
    // friendly can be compared with tiles directly.
    const int s = player[0].create_unit(TANK, 2, 2, 0);
    const int friendly = player[0].create_unit(APC, 3, 2, 0);
    _unit& u = player[0].unit[s];
    u.set_moves({1, 1, 2});
    int ticks = 0;
    bool saw_friend_drawn = false;
    // The cap of 100 turns a walk that never ends into a failed tick count instead of a hang.
    while ((u.is_moving() || !u.get_movelist().empty()) && ticks < 100) {
        // Emptied before the tick, so a sprite found after it was queued by this do_movement().
        drawqueue.clear();
        u.do_movement();
        ++ticks;
        if (u.tilex == 3 && u.tiley == 2) {
            EXPECT_EQ(worldmap.tile[3][2].unit, s) << "the tile names the mover while it passes";
            EXPECT_EQ(u.otherunit, friendly);
            saw_friend_drawn = saw_friend_drawn || !queued(DRAW_ROTATED_TINTED).empty();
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
        // Direction 2 lies at rotation 64, and the swing around it is uneven: 59 to 68.
        u.do_movement();
        EXPECT_GE(u.rotation, 64 - 5);
        EXPECT_LE(u.rotation, 64 + 4);
        EXPECT_EQ(u.otherunit, -1);
    }
}

// One drawn unit and the picture expected for it. Directions 1 to 4 start at pictures 0, 2, 4 and
// 6; a walking frame adds to that, and reloading or capturing gives other pictures. Copters add a
// block of ten pictures by health: at 7.6, facing 2 with a delay, it is 30 + 8 + 2 = 40.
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

TEST_F(UnitLooks, PictureIndexFollowsFacingStateAndHealth) {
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
        // The state is set after create(), so that create() can't overwrite the case's values.
        u.direction = short(c.direction);
        u.rotation = angle(c.direction);
        u.ready = short(c.ready);
        u.canmove = c.canmove;
        u.attackdelay = short(c.attackdelay);
        u.health = c.health;
        u.frame = c.frame - 0.04f;
        drawqueue.clear();
        u.draw();
        auto sprites = queued(DRAW_ROTATED_TINTED);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(picture_of(units[c.type], sprites[0].bmp), c.picture);
        EXPECT_EQ(sprites[0].x, 2 * 32 + 16);
        // With rotation at the facing's own angle the sprite isn't turned, since the picture
        // itself shows the facing.
        EXPECT_EQ(sprites[0].angle, 0);
        const ol::Rgba base(player[0].tintcolor, 100);
        // A unit done for the turn has its team tint mixed half and half with black at the same
        // alpha.
        EXPECT_EQ(sprites[0].colors[0], c.greyed ? ol::Rgba(0, 0, 0, 100).MixWith(base, 0.5f) : base);
    }
}

TEST_F(UnitLooks, HealthNumberShowsBelowTen) {
    // The number is hidden once health rounds to 10, as 9.6 does. Halves round up, so 4.5 shows 5,
    // and 0.3 shows 1 because a living unit never reads as 0.
    const struct { float health; const char* text; } cases[] = {{9.6f, nullptr}, {9.4f, "9"}, {0.3f, "1"}, {4.5f, "5"}};
    for (auto c : cases) {
        _unit u;
        u.create(TANK, 1, 1, 0, 0);
        u.health = c.health;
        drawqueue.clear();
        u.draw(false);
        auto texts = queued(DRAW_TEXT);
        if (!c.text) {
            EXPECT_TRUE(texts.empty()) << c.health;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.health;
        EXPECT_EQ(texts[0].str, c.text);
        EXPECT_EQ(texts[0].fnt, &normal);
        // In the tile's bottom-right corner, on a plate, all inside the unit's own tile.
        const int w = normal.Width(c.text), h = normal.Height(c.text);
        // Tile (1, 1) covers pixels 32 to 63 each way, so its bottom-right quarter starts at 48.
        EXPECT_GE(texts[0].x, 32 + 16);
        EXPECT_LE(texts[0].x + w, 32 + 31);
        EXPECT_GE(texts[0].y, 32 + 16);
        EXPECT_LE(texts[0].y + h, 32 + 31);
        auto plates = queued(DRAW_RECTFILL);
        ASSERT_EQ(plates.size(), 1u);
        EXPECT_LE(plates[0].x, texts[0].x);
        EXPECT_LE(plates[0].y, texts[0].y);
        EXPECT_LE(plates[0].x + plates[0].w, 32 + 31);
        EXPECT_LE(plates[0].y + plates[0].h, 32 + 31);
    }
    EXPECT_EQ(rounded_health(0.01f), 1);
    EXPECT_EQ(rounded_health(10.4f), 10);
    EXPECT_EQ(rounded_health(4.49f), 4);
    // Zero is the one health here that stays 0; even 0.01 is raised to 1.
    EXPECT_EQ(rounded_health(0), 0);
}

TEST_F(UnitLooks, ShieldGeneratorsShieldNeighboursButCancelEachOther) {
    const int g = player[0].create_unit(SHIELDGEN, 5, 5, 0);
    const int t = player[0].create_unit(TANK, 6, 6, 0);
    _unit& gen = player[0].unit[g];
    gen.draw();
    EXPECT_TRUE(gen.shielding);
    drawqueue.clear();
    // The tank stands diagonally next to the generator, which counts as near enough for a shield.
    player[0].unit[t].draw();
    auto glows = queued(DRAW_CIRCLE_GRADIENT);
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(glows[0].x, 6 * 32 + 16);
    // Radius 16 is half a tile, and the glow fades to nothing at its second colour. The first
    // colour's alpha may vary, so the test accepts a range.
    EXPECT_FLOAT_EQ(glows[0].r, 16);
    EXPECT_GE(glows[0].colors[0].a, 0.5f);
    EXPECT_LE(glows[0].colors[0].a, 0.7f);
    EXPECT_EQ(glows[0].colors[1].a, 0);
    EXPECT_FALSE(shieldgen_nearby(6, 6, 1, false)) << "another team's units get no shield";
    EXPECT_FALSE(shieldgen_nearby(9, 5, 0, false)) << "four tiles away";

    const int g2 = player[0].create_unit(SHIELDGEN, 7, 5, 0);
    // A generator's draw brings its shielding flag up to date, so both are drawn again now that
    // they stand two tiles apart.
    gen.draw();
    player[0].unit[g2].draw();
    EXPECT_FALSE(gen.shielding);
    EXPECT_FALSE(player[0].unit[g2].shielding);
}

TEST_F(UnitLooks, DamagedGroundUnitsSmoke) {
    _unit u;
    u.create(TANK, 1, 1, 0, 0);
    u.health = 2;
    u.frame = 0;
    u.draw(false);  // frame 0: an even phase
    EXPECT_EQ(p_effects.size(), 2u);
    // Without this the tank's two puffs would still be counted for the infantry.
    clear_particles();
    u.create(INFANTRY, 1, 1, 0, 0);  // foot units don't smoke
    u.health = 2;
    u.draw(false);
    EXPECT_TRUE(p_effects.empty());
}

}  // namespace
}  // namespace world
