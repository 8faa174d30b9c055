// Particles: creation, motion, life, culling and their looks.
#include "drawn_world.h"

namespace world {
namespace {

// Follows particles through their whole life. create_particle() adds one to the global list
// p_effects, and each do_particles() call is one tick that moves the particles, queues their
// drawings and removes those whose time is up. A particle is still drawn on the tick that removes
// it, so tests read the drawqueue even when the list is already empty. do_particles() adds to the
// queue without clearing it, so tests that look at a single tick clear it first.
class Particles : public DrawnWorld {
protected:
    // Runs do_particles until none are left, at most limit ticks; the ticks taken.
    static int run_out(int limit = 200) {
        int ticks = 0;
        // The limit keeps a particle that never dies from hanging the test. The result is then the
        // limit itself, which is above the longest life expected here, 100 ticks.
        while (!p_effects.empty() && ticks < limit) {
            do_particles();
            ++ticks;
        }
        return ticks;
    }
};

// The switch is read at creation only: the second call adds nothing, while the first particle
// still lives out the 8 ticks of its kind.
TEST_F(Particles, SwitchedOffNoneAreMadeButLiveOnesRun) {
    create_particle(50, 50, 0);
    global.particles = 0;
    create_particle(50, 50, 0);
    EXPECT_EQ(p_effects.size(), 1u);
    EXPECT_EQ(run_out(), 8);
}

TEST_F(Particles, Lifetimes) {
    // An unknown kind such as 99 lasts a single tick. run_out() waits for the whole list to empty,
    // so a kind that leaves other particles behind, as 9 does, would have their lives counted too.
    const struct { int kind, ticks; } cases[] = {{0, 8},  {1, 10}, {3, 10}, {4, 30},  {5, 20}, {7, 25}, {8, 16},
                                                 {10, 50}, {11, 5}, {12, 52}, {13, 50}, {15, 100}, {6, 50}, {99, 1}};
    for (auto c : cases) {
        clear_particles();
        create_particle(100, 100, c.kind, makecol(1, 2, 3), "text");
        EXPECT_EQ(run_out(), c.ticks) << "kind " << c.kind;
    }
}

TEST_F(Particles, SparksFlyStraightAndGrow) {
    create_particle(200, 150, 0);
    // A copy, because the particle is erased on the eighth tick while its starting speed is still
    // needed to work out the positions.
    const _particle p = p_effects.front();
    EXPECT_EQ(p.color, makecol(255, 255, 255));
    EXPECT_EQ(p.xa, 0);
    EXPECT_LE(std::abs(p.xv), 2.9f);
    std::vector<float> radii;
    for (int i = 0; i < 8; ++i) {
        drawqueue.clear();
        do_particles();
        if (!p_effects.empty()) {
            // With no sideways acceleration, x after n ticks is the start plus n times the
            // starting speed.
            EXPECT_NEAR(p_effects.front().x, 200 + p.xv * float(i + 1), 1e-3);
        }
        ASSERT_EQ(drawqueue.size(), 1u);
        radii.push_back(drawqueue[0].r);
    }
    EXPECT_EQ(radii, (std::vector<float>{0, 0, 1, 1, 1, 1, 1, 2}));
}

TEST_F(Particles, BloodFlameLeavesOneSmokePuffPerDrawnTick) {
    create_particle(100, 100, 9);
    // The flame lives exactly these 6 ticks and leaves a puff on each, the last one included.
    for (int i = 0; i < 6; ++i) do_particles();
    size_t smoke = 0;
    for (const _particle& p : p_effects) smoke += p.type == 2;
    EXPECT_EQ(smoke, 6u);
    EXPECT_EQ(p_effects.size(), 6u) << "the flame itself is gone";
    EXPECT_EQ(p_effects.front().color, makecol(128, 128, 128));

    clear_particles();
    create_particle(2000, 100, 9);  // off the view: culled, so no smoke
    for (int i = 0; i < 6; ++i) do_particles();
    EXPECT_TRUE(p_effects.empty());
}

TEST_F(Particles, TextsStayOnTheScreenAndFade) {
    // A scrolled view, to show that the text ignores it: it is created at x 400 and drawn at x
    // 400.
    worldmap.scroll_x = 10;
    worldmap.offset_x = 12;
    create_particle(400, 200, 6, makecol(255, 0, 0), "Captured!");
    do_particles();
    auto texts = queued(DRAW_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, 400);
    EXPECT_EQ(texts[0].y, 200);
    EXPECT_EQ(texts[0].str, "Captured!");
    EXPECT_EQ(texts[0].fnt, &big);
    EXPECT_FLOAT_EQ(texts[0].alpha, 49.0f / 50) << "the text is seen, fading over its life";
}

TEST_F(Particles, NuclearBlastPlaysItsPicturesUnderAFadingFlash) {
    create_particle(320, 240, 12);
    std::vector<int> pictures;
    std::vector<float> flash;
    while (!p_effects.empty()) {
        drawqueue.clear();
        do_particles();
        // Each tick queues two things in a fixed order: the flash first, then the picture of the
        // blast over it.
        ASSERT_EQ(drawqueue.size(), 2u);
        flash.push_back(drawqueue[0].alpha);
        pictures.push_back(picture_of(nukeboom, drawqueue[1].bmp));
        EXPECT_EQ(drawqueue[1].x, 320 - 112);
    }
    ASSERT_EQ(pictures.size(), 52u);
    // The 26 pictures are numbered from 1 and spread over 52 ticks, two ticks for each on average.
    EXPECT_EQ(pictures.front(), 1);
    EXPECT_EQ(pictures.back(), 26);
    // The alpha is the share of life left after the tick: 51 of 52 on the first, 0 on the last.
    EXPECT_FLOAT_EQ(flash.front(), 51.0f / 52);
    EXPECT_FLOAT_EQ(flash.back(), 0);
}

TEST_F(Particles, MoneySignWaitsWhileTheViewScrolls) {
    create_particle(100, 100, 10);
    do_particles();
    const float y = p_effects.front().y;
    // While the view scrolls the sign is neither moved nor drawn. Back in the idle state it goes
    // on from the same height, 1.5 pixels up per tick.
    game->state = SCROLLING;
    drawqueue.clear();
    for (int i = 0; i < 20; ++i) do_particles();
    EXPECT_TRUE(drawqueue.empty());
    EXPECT_FLOAT_EQ(p_effects.front().y, y);
    game->state = NOTHING_HAPPENING;
    do_particles();
    EXPECT_FLOAT_EQ(p_effects.front().y, y - 1.5f);
}

TEST_F(Particles, FlamesTakeFireColours) {
    // The colour differs from flame to flame, so thirty are made and each may have any of the
    // three.
    for (int i = 0; i < 30; ++i) create_particle(10, 10, 11);
    for (const _particle& p : p_effects) {
        EXPECT_TRUE(p.color == makecol(255, 0, 0) || p.color == makecol(255, 128, 0) || p.color == makecol(255, 255, 0));
        // Negative y points up the screen, so flames accelerate upwards.
        EXPECT_LE(p.ya, -0.3f);
    }
    do_particles();
    EXPECT_EQ(queued(DRAW_ADDITIVE_CIRCLE).size(), 30u);
    EXPECT_EQ(queued(DRAW_PIXEL).size(), 30u);
}

TEST_F(Particles, CulledOutsideTheViewExceptScreenKinds) {
    // The edges are exclusive and lie 10 pixels outside a 640 by 600 view: x -9 is drawn and -10
    // is not, x 649 is drawn and 650 is not, y 609 is drawn and 610 is not.
    const struct { int x, y; bool drawn; } cases[] = {{-9, 5, true}, {-10, 5, false}, {649, 609, true}, {650, 5, false},
                                                    {5, 610, false}};
    for (auto c : cases) {
        clear_particles();
        drawqueue.clear();
        create_particle(c.x, c.y, 7);
        // Stops the particle, so the tick can't carry it over the edge being tested.
        p_effects.front().xv = p_effects.front().yv = 0;
        do_particles();
        EXPECT_EQ(!drawqueue.empty(), c.drawn) << c.x << "," << c.y;
    }
    clear_particles();
    drawqueue.clear();
    // Kind 15 is tied to the screen and not to a place, so it is drawn even from far outside.
    create_particle(5000, 5000, 15);
    do_particles();
    EXPECT_EQ(queued(DRAW_SPRITE).size(), 1u);
}

}  // namespace
}  // namespace world
