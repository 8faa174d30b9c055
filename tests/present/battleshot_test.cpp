// The shots of a battle: their flight, trails, delays and volleys.
#include "battle_support.h"
#include "drawn_world.h"
#include "present/battleshot.h"

namespace world {
namespace {

// bshot is a global list that outlives a test, so it is cleared on both sides of each one; a shot
// left over would sit at index 0, where these tests look for their own.
class Shots : public BattleIn<DrawnWorld> {
protected:
    void SetUp() override {
        BattleIn<DrawnWorld>::SetUp();
        bshot.clear();
    }
    void TearDown() override {
        bshot.clear();
        BattleIn<DrawnWorld>::TearDown();
    }
    // A shot from (ox, oy) with no jitter.
    static _battleshot& fire_straight(int type, int ox, int oy, int tx, int ty, int delay = 0) {
        // The jitter is the roll less 3 for each axis, so rolls of 3 and 3 leave the origin
        // exactly at (ox, oy). They have to be scripted before the shot is created, because
        // creation uses them up.
        script_looks_rolls({3, 3});
        create_battleshot(type, ox, oy, tx, ty, delay, 4);
        return bshot.back();
    }
};

TEST_F(Shots, ABulletFliesTenPixelsATickAndEndsOnItsTarget) {
    fire_straight(0, 100, 100, 200, 100);
    int moving = 0;
    while (!do_battleshots()) {
        const _battleshot& s = bshot.at(0);
        // The call that ends the shot still returns false and leaves it in the list with exists
        // unset. The call after that returns true and finds the list emptied.
        if (s.exists) {
            ++moving;
            EXPECT_FLOAT_EQ(s.x, 100 + 10.0f * float(moving));
            EXPECT_TRUE(s.playedsound);
        }
        ASSERT_LT(moving, 100);
    }
    EXPECT_EQ(moving, 9);  // the tenth move ends it
    EXPECT_TRUE(bshot.empty());
}

TEST_F(Shots, TheJitterMovesTheOrigin) {
    script_looks_rolls({0, 5});
    create_battleshot(0, 100, 100, 200, 100, 0, 4);
    EXPECT_FLOAT_EQ(bshot[0].x, 97);
    EXPECT_FLOAT_EQ(bshot[0].y, 102);
    // The target stays at x = 200, so from 97 there are 103 pixels to cover in the same ten ticks:
    // 10.3 a tick instead of 10.
    EXPECT_FLOAT_EQ(bshot[0].xv, 103.0f / 10);
}

TEST_F(Shots, ADelayedShotWaitsUnseen) {
    fire_straight(0, 100, 100, 200, 100, 6);
    // Six calls do nothing but count the delay down, with no move, sound or trail point. The
    // seventh makes the first move of 10 pixels.
    for (int i = 0; i < 6; ++i) {
        drawqueue.clear();
        EXPECT_FALSE(do_battleshots());
        EXPECT_FALSE(bshot[0].playedsound);
        EXPECT_FLOAT_EQ(bshot[0].x, 100);
        EXPECT_EQ(bshot[0].strip.GetNumOfVertices(), 0);
    }
    do_battleshots();
    EXPECT_FLOAT_EQ(bshot[0].x, 110);
    EXPECT_TRUE(bshot[0].playedsound);
}

TEST_F(Shots, AShellRisesAndComesBack) {
    fire_straight(2, 100, 100, 300, 100);
    for (int i = 0; i < 19; ++i) do_battleshots();
    EXPECT_TRUE(bshot[0].exists);
    EXPECT_LT(bshot[0].y, 100);
    do_battleshots();
    // The 200 pixels take 20 ticks. On the last one x meets the target, but y is still 9 pixels
    // above it, so the arc does not close exactly.
    EXPECT_FALSE(bshot[0].exists);
    EXPECT_NEAR(bshot[0].y, 100 - 9, 1e-3);
    EXPECT_NEAR(bshot[0].x, 300, 1e-3);
}

TEST_F(Shots, TrailsKeepTheirLength) {
    struct Case {
        int type, points;
    };
    for (const Case& c : {Case{0, 4}, Case{3, 20}, Case{5, 11}}) {
        bshot.clear();
        fire_straight(c.type, 0, 0, 300, 0);
        // The longest trail seen in the flight is what counts, as the strip starts empty and
        // grows. The 300 pixels give a type 0 shot 30 ticks to reach its 4 points.
        int most = 0;
        while (!do_battleshots()) most = std::max(most, bshot[0].strip.GetNumOfVertices());
        EXPECT_EQ(most, c.points) << c.type;
    }
}

TEST_F(Shots, ALiveShotDrawsItsTrailAndAMissileItsBody) {
    fire_straight(7, 100, 100, 200, 100);
    drawqueue.clear();
    do_battleshots();
    EXPECT_EQ(queued(DRAW_LINESTRIP).size(), 0u);  // one point is no trail yet
    ASSERT_EQ(queued(DRAW_ROTATED).size(), 1u);
    EXPECT_EQ(picture_of(glb, queued(DRAW_ROTATED)[0].bmp), 37);
    drawqueue.clear();
    do_battleshots();
    EXPECT_EQ(queued(DRAW_LINESTRIP).size(), 1u);
}

TEST_F(Shots, AVolleyHasOneShotPerShownHealthPointThreeTicksApart) {
    _unit* a = place(TANK, 5, 5, 0);
    _unit* d = place(TANK, 6, 5, 1);
    a->health = 2.6f;  // shows 3
    create_attack_shots(a, d, 0);
    ASSERT_EQ(bshot.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bshot[size_t(i)].delay, 3 * i);
        EXPECT_FLOAT_EQ(bshot[size_t(i)].dx, 6 * 32 + 16);
    }
    // A phase of n shots of flight T lasts 3 (n - 1) + T + 1 ticks.
    int ticks = 1;
    while (!do_battleshots()) ++ticks;
    // The last of the three shots waits 6 calls, then flies for 10, and one further call reports
    // the end: 17. Counting starts at 1 because that final call never enters the loop body.
    EXPECT_EQ(ticks, 3 * 2 + 10 + 1);
    // The list was emptied when the first volley ended, so the single entry is new: this kind
    // fires one shot although the attacker still shows 3 health.
    create_attack_shots(a, d, 7);
    EXPECT_EQ(bshot.size(), 1u);
}

TEST_F(Shots, NoLiveShotMeansTheVolleyIsOver) {
    EXPECT_TRUE(do_battleshots());
    fire_straight(9, 0, 0, 10, 10);  // an unknown type ends after ten ticks
    int ticks = 1;
    while (!do_battleshots()) ++ticks;
    EXPECT_EQ(ticks, 11);
    EXPECT_TRUE(bshot.empty());
}

}  // namespace
}  // namespace world
