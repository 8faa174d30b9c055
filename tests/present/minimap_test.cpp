// The minimap: its picture, the blinking unit dots and the view rectangle.
#include "drawn_world.h"

#include "present/minimap.h"

namespace world {
namespace {

// Checks the minimap by what it leaves behind: bitmap calls in ol::Recorder when create() paints
// the picture, and entries in the global drawqueue when draw() or check() shows it. create() comes
// first in every test that draws, since draw() queues the bitmap it made. A tile is 3 by 3 pixels,
// and the picture sits centred in a 150 pixel box. The minimap, the world and the queue are
// globals, so tests clear the queue or the recorder just before the step they measure.
class Minimap : public DrawnWorld {
protected:
    void TearDown() override {
        // The minimap is a global that outlives the test, so its bitmap is given up here, while
        // the base fixture is still standing.
        minimap.destroy();
        DrawnWorld::TearDown();
    }
    // Copies the recorded calls of one kind, keeping their order, so an index into the result is
    // the order of painting. It sees everything since the last Clear().
    static std::vector<ol::DrawCall> calls(ol::DrawCall::Op op) {
        std::vector<ol::DrawCall> out;
        for (const ol::DrawCall& c : ol::Recorder::Calls())
            if (c.op == op) out.push_back(c);
        return out;
    }
};

// The cases with owner -1 depend on set and num alone. Set 4 with an owner takes that player's
// tintcolor, or player_color() when fixed is true. Pairs without a colour of their own fall back:
// 0/0 and 0/9 share one grey, and the unknown set 9 gives the same blue as water.
TEST_F(Minimap, Colours) {
    const struct { int set, num, owner; bool fixed; int color; } cases[] = {
        {0, 2, -1, false, makecol(0, 100, 0)},     {0, 3, -1, false, makecol(0, 255, 0)},
        {0, 4, -1, false, makecol(190, 180, 20)},  {0, 0, -1, false, makecol(64, 64, 64)},
        {0, 9, -1, false, makecol(64, 64, 64)},    {1, 7, -1, false, makecol(0, 0, 255)},
        {2, 1, -1, false, makecol(200, 200, 250)}, {2, 0, -1, false, makecol(0, 0, 255)},
        {3, 5, -1, false, makecol(225, 220, 140)}, {4, 2, -1, false, makecol(192, 192, 192)},
        {4, 0, 1, false, player[1].tintcolor},     {4, 1, 3, true, player_color(0, 2)},
        {4, 1, 2, true, player_color(2, 0)},       {6, 0, -1, false, makecol(128, 128, 255)},
        {6, 1, -1, false, makecol(0, 0, 0)},       {6, 5, -1, false, makecol(0, 0, 255)},
        {9, 0, -1, false, makecol(0, 0, 255)},
    };
    for (auto c : cases) EXPECT_EQ(mapcolor(c.set, c.num, c.owner, c.fixed), c.color) << c.set << "/" << c.num;
}

TEST_F(Minimap, PictureIsDrawnIntoItsOwnBitmap) {
    worldmap.tile[1][0].change_type(4, 0);
    worldmap.tile[1][0].change_owner(2);
    worldmap.tile[2][0].change_type(4, 3);
    worldmap.tile[0][1].change_type(6, 0);
    // Drops whatever was recorded before, so the counts and the first and last calls below belong
    // to create() alone.
    ol::Recorder::Clear();
    minimap.create(false);
    ASSERT_NE(minimap.bmp, nullptr);
    EXPECT_EQ(minimap.l, 60);
    EXPECT_EQ(minimap.h, 54);
    // The tile data is stored row by row, at x + y * map width. Tile (1, 0) is therefore index 1,
    // and tile (0, 1) on the 20 wide map is index 20.
    EXPECT_EQ(minimap.data_set[1], 4);
    EXPECT_EQ(minimap.data_num[20], 0);
    EXPECT_EQ(minimap.data_set[20], 6);
    const auto& all = ol::Recorder::Calls();
    ASSERT_GE(all.size(), 3u);
    // Painting starts by switching the target to the minimap's own bitmap and ends by setting a
    // projection again.
    EXPECT_EQ(all.front().op, ol::DrawCall::TARGET_BITMAP);
    EXPECT_EQ(all.front().object, minimap.bmp);
    EXPECT_EQ(all.back().op, ol::DrawCall::PROJECTION);
    auto modes = calls(ol::DrawCall::PIXEL_WRITE_MODE);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].value, ol::COLOR_AND_ALPHA);
    auto fills = calls(ol::DrawCall::RECT_FILL);
    // One fill for the background, then one for each of the 20 * 18 tiles. So fills[0] is the
    // background, fills[1] is tile (0, 0) and fills[2] is tile (1, 0), which starts at x 3.
    ASSERT_EQ(fills.size(), 1u + 20 * 18);
    EXPECT_EQ(fills[0].w, 60);
    EXPECT_EQ(fills[0].color, ol::Rgba(0, 0, 0, 255));
    EXPECT_EQ(fills[2].x, 3);
    EXPECT_EQ(fills[2].color, ol::Rgba(player[2].tintcolor, 255));
    auto outlines = calls(ol::DrawCall::RECT_OUTLINE);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].color, ol::Rgba(255, 255, 255, 255)) << "HQ";
    EXPECT_EQ(outlines[1].color, ol::Rgba(128, 128, 128, 255)) << "airfield";
    EXPECT_EQ(outlines[1].w, 2);
    auto points = calls(ol::DrawCall::POINT);
    ASSERT_EQ(points.size(), 3u);
    // Tile (0, 1) covers the pixel rows 3 to 5, so y 6 is already in the next tile's row.
    EXPECT_EQ(points[2].y, 6) << "the third point falls in the row below";
}

TEST_F(Minimap, BoxCentresThePicture) {
    // The offset is half of what the picture leaves free, rounded down. A 33 by 21 map is 99 by 63
    // pixels: (150 - 99) / 2 = 25 and (150 - 63) / 2 = 43. A 50 by 50 map fills the box, so its
    // offset is 0.
    const struct { int l, h, ix, iy; } cases[] = {{20, 18, 45 + 10, 48 + 20}, {50, 50, 10, 20}, {33, 21, 10 + 25, 20 + 43}};
    for (auto c : cases) {
        worldmap.l = c.l;
        worldmap.h = c.h;
        minimap.create(false);
        drawqueue.clear();
        minimap.draw(false, 10, 20, false, false);
        // The box is queued before the picture, so entry 0 lies under entry 1. The assertion stops
        // the test before a short queue is indexed.
        ASSERT_GE(drawqueue.size(), 2u);
        EXPECT_EQ(drawqueue[0].type, DRAW_RECTFILL);
        EXPECT_EQ(drawqueue[0].w, 150);
        EXPECT_EQ(drawqueue[1].bmp, minimap.bmp);
        EXPECT_EQ(drawqueue[1].x, c.ix) << c.l << "x" << c.h;
        EXPECT_EQ(drawqueue[1].y, c.iy);
    }
}

// The side panel queues the picture, then a capture in the same tick
// rebuilds it: the queue must not be left with a freed picture.
TEST_F(Minimap, ARebuildKeepsTheQueuedPictureAlive) {
    minimap.create(false);
    drawqueue.clear();
    minimap.draw(false, 10, 20, false, false);
    // The queue holds a plain pointer to the bitmap, so the bitmap has to survive until draw_all()
    // has used it.
    const ol::Bitmap* queued = drawqueue[1].bmp;
    minimap.create(false);
    EXPECT_EQ(minimap.bmp, queued) << "painted over, not replaced";
    // Draws the queue while the queued pointer is still the current bitmap. The resize below gets
    // another bitmap, so it has to wait until after this.
    draw_all(true);
    worldmap.l = 30;
    minimap.create(false);
    EXPECT_EQ(minimap.bmp->Width(), 90) << "another size of map gets its own";
}

TEST_F(Minimap, UnitDotsBlinkAfterARebuild) {
    player[1].create_unit(TANK, 4, 5, 1);
    minimap.create(false);
    std::vector<bool> shown;
    // Two full blink periods of 101 draws. The second one also passes true as the last argument,
    // which swaps tintcolor for the fixed player colour.
    for (int i = 0; i < 202; ++i) {
        drawqueue.clear();
        minimap.draw(false, 0, 0, false, i >= 101);
        auto blips = queued(DRAW_MAPBLIP);
        shown.push_back(!blips.empty());
        if (!blips.empty()) {
            // The unit on tile (4, 5) is at pixel (12, 15) of the picture. The blip starts 2
            // pixels up and to the left of that, after the centring offsets 45 and 48.
            EXPECT_EQ(blips[0].x, 45 + 12 - 2);
            EXPECT_EQ(blips[0].y, 48 + 15 - 2);
            EXPECT_EQ(blips[0].color, i >= 101 ? player_color(1, 0) : player[1].tintcolor);
        }
    }
    // A dot shows for the first 49 draws of each period and hides for the other 52: on for 0 to
    // 48, off for 49 to 100, on again from 101.
    for (int i = 0; i < 202; ++i) EXPECT_EQ(shown[size_t(i)], i % 101 < 49) << i;
}

TEST_F(Minimap, ViewRectangle) {
    minimap.create(false);
    worldmap.scroll_x = 0;
    drawqueue.clear();
    minimap.draw(false, 0, 0, true, false);
    auto rects = queued(DRAW_RECT);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x, 45 + 1);
    EXPECT_EQ(rects[0].y, 48);
    // The view is 20 by 18 tiles, which is this whole map, so the rectangle spans the 60 by 54
    // picture less one pixel each way.
    EXPECT_EQ(rects[0].w, 59);
    EXPECT_EQ(rects[0].h, 53);
    EXPECT_EQ(rects[0].color, makecol(255, 255, 255));
    drawqueue.clear();
    // With true as the first argument the rectangle turns black and moves one pixel down.
    minimap.draw(true, 0, 0, true, false);
    rects = queued(DRAW_RECT);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].y, 48 + 1);
    EXPECT_EQ(rects[0].color, makecol(0, 0, 0));
}

// draw() stands for the panel and check() for the tick that follows. After the panel falls silent,
// check() alone keeps queueing the minimap for a while.
TEST_F(Minimap, LingersAfterThePanelStopsDrawingIt) {
    minimap.create(false);
    for (int i = 0; i < 30; ++i) {
        minimap.draw(false, 600, 400, true, false);
        minimap.check();
    }
    EXPECT_FLOAT_EQ(minimap.a, 0.7f);
    int lingering = 0;
    // Runs well past the expected 13 ticks, so the count also shows that the lingering comes to an
    // end.
    for (int i = 0; i < 30; ++i) {
        drawqueue.clear();
        minimap.check();
        if (!drawqueue.empty()) {
            ++lingering;
            // The lingering copy has its own place near the left edge, not the x of 600 the panel
            // passed.
            EXPECT_EQ(drawqueue[0].x, 1);
        }
    }
    EXPECT_EQ(lingering, 13);
    EXPECT_FALSE(minimap.draw_called);
}

}  // namespace
}  // namespace world
