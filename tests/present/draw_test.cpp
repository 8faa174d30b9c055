// The draw queue, flushed through the kit's recording backend.
#include <gtest/gtest.h>

#include <cmath>

#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/ol.h"
#include "present/draw.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The two fonts are loaded once and shared by the whole suite, so a colour left on one can carry
// over into the next test. SetUp resets the queue, the recorder and the resolution, which every
// expected position depends on.
class DrawQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ol::Setup::UseRecordingBackend(true);
        ol::Setup::SetupScreen(800, 600, false);
        ASSERT_TRUE(normal.Load(kFont, 12, 12));
        ASSERT_TRUE(med.Load(kFont, 13, 14));
    }
    void SetUp() override {
        drawqueue.clear();
        ol::Recorder::Clear();
        global.current_resolution = 0;
    }
    void TearDown() override { global.current_resolution = 0; }

    // The recorded calls of one flush, without the opening fill and the closing refresh.
    static std::vector<ol::DrawCall> flush() {
        // Calls recorded before this point, by setup or by the test itself, must not be counted as
        // part of the flush.
        ol::Recorder::Clear();
        draw_all(true);
        std::vector<ol::DrawCall> calls = ol::Recorder::Calls();
        EXPECT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.front().op, ol::DrawCall::FILL);
        EXPECT_EQ(calls.front().color, ol::Rgba(0, 0, 0, 255));
        EXPECT_EQ(calls.back().op, ol::DrawCall::REFRESH);
        // Indices in the returned list start at the first queued record, so tests can match
        // calls[0] to the first thing they buffered.
        return std::vector<ol::DrawCall>(calls.begin() + 1, calls.end() - 1);
    }
};

// The expected values imply a factor of 1 for resolution 0, 1.28 for resolution 1 and 1.6 for
// resolution 2. For x = 101 at resolution 1 the product is 129.28, which becomes 129.
struct ScaleCase {
    int resolution, x, y, expect_x, expect_top;
};

class TextScaling : public DrawQueue, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TextScaling, PositionsAreWindowPixelsTruncated) {
    const ScaleCase& c = GetParam();
    global.current_resolution = c.resolution;
    buffer_textout_ex(normal, "Hello", c.x, c.y, makecol(255, 0, 0), 1.0f);
    auto calls = flush();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, ol::DrawCall::TEXT);
    EXPECT_EQ(calls[0].x, c.expect_x);
    // Printed at the baseline: top + height - 1.
    EXPECT_EQ(calls[0].y, c.expect_top + normal.Height("Hello") - 1);
    EXPECT_EQ(calls[0].color, ol::Rgba(255, 0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(Table, TextScaling,
                         ::testing::Values(ScaleCase{0, 100, 50, 100, 50}, ScaleCase{1, 100, 50, 128, 64},
                                           ScaleCase{2, 100, 50, 160, 80}, ScaleCase{1, 101, 0, 129, 0}));

// Both variants measure the text and move its start left of the given x. With a width of 75, the
// centred text would start at 100 - 37 = 63, because w / 2 drops the half, and the right-aligned
// text at 25.
TEST_F(DrawQueue, AlignedTextStartsWhereItsWidthSays) {
    int w = normal.Width("centred text");
    buffer_textout_centre_ex(normal, "centred text", 100, 10, 0, 1.0f);
    buffer_textout_right_ex(normal, "centred text", 100, 10, 0, 1.0f);
    auto calls = flush();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].x, 100 - w / 2);
    EXPECT_EQ(calls[1].x, 100 - w);
}

// Each clipped text gives three calls, CLIP, TEXT and UNCLIP, while the multiline text gives a
// single TEXT, hence seven in all. If a box were not removed, it would also cut off whatever is
// drawn next.
TEST_F(DrawQueue, ClippedTextSetsAndRemovesItsBox) {
    global.current_resolution = 1;
    clipped_textout_ex(normal, "clip", 10, 20, 100, 0, 1.0f);
    clipbox_textout_ex(normal, "box", 10, 20, 5, 6, 50, 60, 0, 1.0f);
    multiline_textout_ex(normal, "many words here", 10, 20, 100, 0, 1.0f);
    auto calls = flush();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].op, ol::DrawCall::CLIP);
    // At factor 1.28 the corner (10, 20) is 12.8 and 25.6, truncated to 12 and 25.
    EXPECT_EQ(calls[0].cx, 12);
    EXPECT_EQ(calls[0].cy, 25);
    EXPECT_EQ(calls[0].cw, 128);
    // Without an explicit height the box takes the height of the text plus 5, and that 5 is not
    // scaled.
    EXPECT_EQ(calls[0].ch, normal.Height("clip") + 5);
    EXPECT_EQ(calls[2].op, ol::DrawCall::UNCLIP);
    EXPECT_EQ(calls[3].op, ol::DrawCall::CLIP);
    EXPECT_EQ(calls[3].cx, 6);
    EXPECT_EQ(calls[3].cy, 7);
    EXPECT_EQ(calls[3].cw, 64);
    EXPECT_EQ(calls[3].ch, 76);  // 60 x 1.28 truncated
    EXPECT_EQ(calls[5].op, ol::DrawCall::UNCLIP);
    EXPECT_EQ(calls[6].op, ol::DrawCall::TEXT);
    EXPECT_EQ(calls[6].value, 128);  // wrap width, scaled
    // The baseline of multiline text comes from the height of the fixed sample "htpl", not from
    // the height of the text passed in.
    EXPECT_EQ(calls[6].y, 25 + normal.Height("htpl") - 1);
}

TEST_F(DrawQueue, ShapesFromTheirCorners) {
    // The arguments are two corners. The second x, 5, lies left of the first, 10, so the width is
    // held at 0 instead of going negative; the height is 20 - 10 = 10.
    buffer_rect(10, 10, 5, 20, makecol(1, 2, 3), 1.0f);
    // Line ends may be given in either order: 50 and 20 are swapped so that the line runs from 20
    // to 50. For a line, w and h of the recorded call hold the end point, not a size.
    buffer_hline(50, 7, 20, 0, 1.0f);
    buffer_vline(3, 40, 30, 0, 1.0f);
    ASSERT_EQ(drawqueue.size(), 3u);
    EXPECT_EQ(drawqueue[0].x, 10);
    EXPECT_EQ(drawqueue[0].w, 0);
    EXPECT_EQ(drawqueue[0].h, 10);
    auto calls = flush();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, ol::DrawCall::RECT_OUTLINE);
    EXPECT_EQ(calls[1].op, ol::DrawCall::LINE);
    EXPECT_EQ(calls[1].x, 20);
    EXPECT_EQ(calls[1].y, 7);
    EXPECT_EQ(calls[1].w, 50);
    EXPECT_EQ(calls[1].h, 7);
    EXPECT_EQ(calls[2].y, 30);
    EXPECT_EQ(calls[2].h, 40);
}

TEST_F(DrawQueue, OpacityAndColoursConvert) {
    // Opacity is multiplied by 255 and truncated: 0.999 gives 254.7, so 254, and 0.5 gives 127.5,
    // so 127.
    buffer_rectfill(0, 0, 5, 5, makecol(10, 20, 30), 0.999f);
    // One blip becomes three calls, starting with a white point one pixel right of the given x and
    // ending in the requested colour at x + 2.
    buffer_mapblip(10, 10, makecol(255, 0, 0), 0.5f);
    auto calls = flush();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].color, ol::Rgba(10, 20, 30, 254));
    EXPECT_EQ(calls[1].op, ol::DrawCall::POINT);
    EXPECT_EQ(calls[1].x, 11);
    EXPECT_EQ(calls[1].color, ol::Rgba(255, 255, 255, 127));
    EXPECT_EQ(calls[3].x, 12);
    EXPECT_EQ(calls[3].color, ol::Rgba(255, 0, 0, 127));
}

TEST_F(DrawQueue, SpritesAndBlending) {
    ol::Bitmap pic(32, 32, ol::Rgba(255, 255, 255, 255));
    // A full turn is 255 units here, so 64 units are about 1.577 radians, slightly more than a
    // quarter turn.
    buffer_rotate_tinted_sprite(&pic, 16, 16, 64, ol::Rgba(255, 0, 0, 100), 0.5f);
    // The source region starts at x = 32 in the picture, so the whole picture is placed at 100 -
    // 32 = 68 and clipped down to the region.
    buffer_blit_clipped(&pic, 100, 50, 32, 0, 32, 32, 1.0f);
    buffer_additive_circlefill(5, 5, 3.0f, 0, 1.0f);
    // A blender change is queued like a drawing, so it takes effect in order, after the circle has
    // put normal blending back.
    set_additive_blender();
    auto calls = flush();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].op, ol::DrawCall::BLIT_ROTATED_TINTED);
    EXPECT_NEAR(calls[0].angle, 64 * 2 * M_PI / 255, 1e-5);
    EXPECT_EQ(calls[1].op, ol::DrawCall::BLIT_CLIPPED);
    EXPECT_EQ(calls[1].x, 68);  // placed so that the region lands at (100, 50)
    EXPECT_EQ(calls[1].cx, 32);
    EXPECT_EQ(calls[2].value, ol::ADDITIVE_BLENDER);
    EXPECT_EQ(calls[3].op, ol::DrawCall::CIRCLE_FILL);
    EXPECT_EQ(calls[4].value, ol::ALPHA_BLENDER);  // the additive circle restores normal blending
    EXPECT_EQ(calls[5].value, ol::ADDITIVE_BLENDER);
    // The blend mode outlasts a flush. The change back has to be flushed here, because the next
    // SetUp would clear it from the queue before it was applied.
    set_normal_blender();
    flush();
}

// Unknown kinds, negative ones included, are skipped without a backend call, yet their records are
// still removed from the queue.
TEST_F(DrawQueue, KindsWithoutADrawingDrawNothing) {
    for (int kind : {2, 5, 7, 27, 40, -1}) {
        drawthing d;
        d.type = int16_t(kind);
        drawqueue.push_back(d);
    }
    EXPECT_TRUE(flush().empty());
    EXPECT_TRUE(drawqueue.empty());
}

// Drawing a text sets the colour on the shared font object. Nothing resets med after the flush, so
// it stays red, whereas normal is put back to white.
TEST_F(DrawQueue, FontColoursOutliveTheirRecordButNormalIsWhiteAfterAFlush) {
    buffer_textout_ex(med, "red", 0, 0, makecol(255, 0, 0), 1.0f);
    buffer_textout_ex(normal, "blue", 0, 0, makecol(0, 0, 255), 1.0f);
    flush();
    EXPECT_EQ(med.GetColor(), ol::Rgba(255, 0, 0, 255));
    EXPECT_EQ(normal.GetColor(), ol::Rgba(255, 255, 255, 255));
}

// The recorder is read directly because flush() always passes true and expects at least two calls,
// while draw_all(false) makes just one.
TEST_F(DrawQueue, EmptyQueueStillFillsAndPresents) {
    ol::Recorder::Clear();
    draw_all(true);
    ASSERT_EQ(ol::Recorder::Calls().size(), 2u);
    ol::Recorder::Clear();
    draw_all(false);
    ASSERT_EQ(ol::Recorder::Calls().size(), 1u);
}

// Clearing is a record in the queue and does not discard earlier ones: the rectangle is still
// drawn first and the fill then paints over it.
TEST_F(DrawQueue, ClearCoversEverythingQueuedBefore) {
    buffer_rectfill(0, 0, 5, 5, makecol(255, 255, 255), 1.0f);
    buffer_clear_to_color(makecol(40, 40, 40));
    auto calls = flush();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, ol::DrawCall::FILL);
    EXPECT_EQ(calls[1].color, ol::Rgba(40, 40, 40, 255));
}

}  // namespace
