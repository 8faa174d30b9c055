// The drawing kit in a real window under Xvfb: a few probed pixels for each
// kind of drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/ol.h"
#include "require_all.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Kit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        ok_ = ol::Setup::SetupProgram(true, true, true) && ol::Setup::SetupScreen(800, 600, false, 32, 8, 0);
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) QV_SKIP_OR_FAIL("no display");
        ASSERT_TRUE(ok_);
        ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
        ol::Settings::RestoreOldProjection();
        ol::Blenders::Set(ol::ALPHA_BLENDER);
        ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    }
    // The current frame, read back as a picture.
    static ol::Bitmap& frame() {
        static ol::Bitmap shot(800, 600);
        shot.CopyFromScreen(0, 0);
        return shot;
    }
    static bool ok_;
};
bool Kit::ok_ = false;

uint32_t rgb(uint32_t p) { return p & 0xffffff; }

// A 4x4 picture: red left half, green right half, top row blue.
ol::Bitmap& sample() {
    static ol::Bitmap b(4, 4, ol::Rgba(255, 0, 0, 255));
    static bool made = false;
    if (!made) {
        std::vector<uint32_t> px(16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) px[y * 4 + x] = y == 0 ? 0xff0000ff : (x < 2 ? 0xffff0000 : 0xff00ff00);
        b.SetPixels(4, 4, px);
        made = true;
    }
    return b;
}

TEST_F(Kit, BlitPlacesTopLeftCorner) {
    sample().Blit(10, 20);
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(10, 20)), 0x0000ffu);  // top row blue
    EXPECT_EQ(rgb(f.GetPixel(10, 21)), 0xff0000u);
    EXPECT_EQ(rgb(f.GetPixel(13, 23)), 0x00ff00u);
    EXPECT_EQ(rgb(f.GetPixel(14, 23)), 0x000000u);  // just outside
    EXPECT_EQ(rgb(f.GetPixel(9, 20)), 0x000000u);
}

TEST_F(Kit, OpacityTintAndAdditiveBlending) {
    ol::Bitmap white(8, 8, ol::Rgba(255, 255, 255, 255));
    white.Blit(0, 0, 0.5f);
    // Fully tinted red keeps the opacity of the blit.
    white.Blit(20, 0, ol::TintMode(ol::Rgba(255, 0, 0, 255)), 1.0f);
    // Half tint mixes halfway.
    white.Blit(40, 0, ol::TintMode(ol::Rgba(0, 0, 255, 128)), 1.0f);
    ol::Rect(60, 0, 8, 8).Draw(ol::Rgba(100, 0, 0, 255));
    ol::Blenders::Set(ol::ADDITIVE_BLENDER);
    ol::Rect(60, 0, 8, 8).Draw(ol::Rgba(0, 0, 100, 255));
    ol::Blenders::Set(ol::ALPHA_BLENDER);
    ol::Bitmap& f = frame();
    uint32_t half = f.GetPixel(3, 3);
    EXPECT_NEAR(int((half >> 16) & 0xff), 128, 2);
    EXPECT_EQ(rgb(f.GetPixel(23, 3)), 0xff0000u);
    uint32_t mixed = f.GetPixel(43, 3);
    EXPECT_NEAR(int((mixed >> 16) & 0xff), 127, 2);
    EXPECT_NEAR(int(mixed & 0xff), 255, 1);
    EXPECT_EQ(rgb(f.GetPixel(63, 3)), 0x640064u);
}

TEST_F(Kit, ClippedModeDrawsOnlyTheRegionWhereItLies) {
    // Region x 2..3, y 1..3 of the sample (the green block), bitmap placed at (100, 100).
    sample().Blit(100, 100, ol::ClippedMode(2, 1, 2, 3), 1.0f);
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(102, 101)), 0x00ff00u);
    EXPECT_EQ(rgb(f.GetPixel(103, 103)), 0x00ff00u);
    EXPECT_EQ(rgb(f.GetPixel(101, 101)), 0x000000u);  // red part not drawn
    EXPECT_EQ(rgb(f.GetPixel(102, 100)), 0x000000u);  // blue row not drawn
    // A region inside the bitmap on every side, x 1..2, y 1..2, placed at (200, 100):
    // a region one column or row too large would show on the right or below.
    sample().Blit(200, 100, ol::ClippedMode(1, 1, 2, 2), 1.0f);
    ol::Bitmap& g = frame();
    EXPECT_EQ(rgb(g.GetPixel(201, 101)), 0xff0000u);
    EXPECT_EQ(rgb(g.GetPixel(202, 102)), 0x00ff00u);
    EXPECT_EQ(rgb(g.GetPixel(203, 102)), 0x000000u);  // right of the region
    EXPECT_EQ(rgb(g.GetPixel(201, 103)), 0x000000u);  // below it
    EXPECT_EQ(rgb(g.GetPixel(200, 102)), 0x000000u);  // left of it
    EXPECT_EQ(rgb(g.GetPixel(202, 100)), 0x000000u);  // above it
}

// A button draws its picture through a region of the button's size, which may
// reach past the picture's right and bottom edges: only the picture is drawn,
// not what lies beside it on its texture.
TEST_F(Kit, ClippedModeStopsAtThePicturesRightAndBottomEdges) {
    ol::Bitmap shared(4, 4, ol::Rgba(255, 0, 0, 255));    // small: on a shared texture page
    ol::Bitmap after(8, 8, ol::Rgba(255, 255, 255, 255));  // placed beside it on the page
    ol::Bitmap own(300, 4, ol::Rgba(0, 255, 0, 255));      // too large to share: a texture of its own
    shared.Blit(700, 500);
    after.Blit(700, 520);
    own.Blit(0, 580);
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    shared.Blit(100, 200, ol::ClippedMode(0, 0, 40, 30), 1.0f);
    own.Blit(200, 300, ol::ClippedMode(0, 0, 320, 20), 1.0f);
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(103, 203)), 0xff0000u);
    EXPECT_EQ(rgb(f.GetPixel(499, 303)), 0x00ff00u);
    for (int d = 0; d < 16; ++d) {
        EXPECT_EQ(rgb(f.GetPixel(104 + d, 201)), 0x000000u) << d << " right of the small one";
        EXPECT_EQ(rgb(f.GetPixel(101, 204 + d)), 0x000000u) << d << " below the small one";
        EXPECT_EQ(rgb(f.GetPixel(500 + d, 301)), 0x000000u) << d << " right of the large one";
        EXPECT_EQ(rgb(f.GetPixel(201, 304 + d)), 0x000000u) << d << " below the large one";
    }
}

TEST_F(Kit, ScissorClipsInTargetPixels) {
    ol::Canvas::SetClipping(200, 200, 10, 5);
    ol::Rect(190, 190, 40, 40).Draw(ol::Rgba(255, 255, 255, 255));
    ol::Canvas::DisableClipping();
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(200, 200)), 0xffffffu);
    EXPECT_EQ(rgb(f.GetPixel(209, 204)), 0xffffffu);
    EXPECT_EQ(rgb(f.GetPixel(210, 204)), 0x000000u);
    EXPECT_EQ(rgb(f.GetPixel(205, 205)), 0x000000u);
    EXPECT_EQ(rgb(f.GetPixel(199, 200)), 0x000000u);
}

TEST_F(Kit, RotationTurnsClockwiseAboutTheCentre) {
    ol::Bitmap bar(20, 4, ol::Rgba(255, 255, 255, 255));
    bar.BlitRotated(300, 300, float(M_PI / 2), 1.0f);  // a quarter turn: now upright
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(300, 292)), 0xffffffu);
    EXPECT_EQ(rgb(f.GetPixel(300, 307)), 0xffffffu);
    EXPECT_EQ(rgb(f.GetPixel(308, 300)), 0x000000u);
    // The blue top row of the sample faces +x after a quarter turn clockwise.
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    sample().BlitRotated(402, 402, float(M_PI / 2), 1.0f);
    ol::Bitmap& g = frame();
    EXPECT_EQ(rgb(g.GetPixel(403, 401)), 0x0000ffu);
    EXPECT_EQ(rgb(g.GetPixel(400, 401)), 0xff0000u);  // the left half went up
    EXPECT_EQ(rgb(g.GetPixel(400, 403)), 0x00ff00u);  // the right half went down
}

TEST_F(Kit, StretchAndProjection) {
    sample().BlitStretched(0, 0, 40, 40, 1.0f);
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(5, 5)), 0x0000ffu);
    EXPECT_EQ(rgb(f.GetPixel(5, 15)), 0xff0000u);
    EXPECT_EQ(rgb(f.GetPixel(35, 35)), 0x00ff00u);
    // The logical 400x300 canvas on an 800x600 window doubles everything.
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    ol::Settings::SetOrthographicProjection(400, 300);
    ol::Rect(10, 10, 5, 5).Draw(ol::Rgba(255, 255, 255, 255));
    ol::Settings::RestoreOldProjection();
    ol::Bitmap& g = frame();
    EXPECT_EQ(rgb(g.GetPixel(20, 20)), 0xffffffu);
    EXPECT_EQ(rgb(g.GetPixel(29, 29)), 0xffffffu);
    EXPECT_EQ(rgb(g.GetPixel(30, 30)), 0x000000u);
}

TEST_F(Kit, RenderToBitmapKeepsItsPixels) {
    ol::Bitmap target(16, 8, ol::Rgba(0, 0, 0, 0));
    ol::Canvas::SetTo(target);
    ol::Canvas::SetPixelWriteMode(ol::COLOR_AND_ALPHA);
    ol::Rect(0, 0, 4, 8).Draw(ol::Rgba(0, 255, 0, 255));
    sample().Blit(8, 0);
    ol::Canvas::Refresh();
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    EXPECT_EQ(target.GetPixel(1, 1), 0xff00ff00u);
    EXPECT_EQ(target.GetPixel(8, 0), 0xff0000ffu);
    EXPECT_EQ(target.GetPixel(6, 1), 0x00000000u);  // untouched stays transparent
    // And the bitmap then draws on the screen as it was rendered.
    target.Blit(500, 500);
    ol::Bitmap& f = frame();
    EXPECT_EQ(rgb(f.GetPixel(501, 501)), 0x00ff00u);
    EXPECT_EQ(rgb(f.GetPixel(508, 500)), 0x0000ffu);
}

// Opaque pictures are drawn without blending: they must still show exactly
// their pixels, and nothing of the clear edge around them on their texture.
TEST_F(Kit, OpaquePicturesShowOnlyTheirPixels) {
    ol::Canvas::Fill(ol::Rgba(255, 255, 255, 255));
    ol::Bitmap red(12, 12, ol::Rgba(255, 0, 0, 255));
    red.Blit(100, 100);
    red.BlitRotated(206, 106, 0.3f, 1.0f);
    red.BlitStretched(300.5f, 100.25f, 17.5f, 13.3f, 1.0f);
    red.Blit(400, 100, ol::TintMode(ol::Rgba(0, 0, 255, 255)), 1.0f);
    red.Blit(500, 100, 0.5f);
    ol::Bitmap& f = frame();
    for (int y = 90; y < 125; ++y)
        for (int x = 90; x < 330; ++x) {
            const uint32_t c = rgb(f.GetPixel(x, y));
            EXPECT_TRUE(c == 0xff0000u || c == 0xffffffu) << x << "," << y << " " << std::hex << c;
        }
    EXPECT_EQ(rgb(f.GetPixel(111, 111)), 0xff0000u);
    EXPECT_EQ(rgb(f.GetPixel(206, 106)), 0xff0000u);
    EXPECT_EQ(rgb(f.GetPixel(410, 110)), 0x0000ffu);
    EXPECT_NEAR(int(f.GetPixel(505, 105) & 0xff), 128, 2) << "half opacity still blends";
}

// A picture that was opaque and is then drawn on shows what was drawn last,
// read back or not.
TEST_F(Kit, APictureDrawnOnAgainShowsWhatWasDrawnLast) {
    ol::Bitmap target(8, 8, ol::Rgba(0, 0, 0, 0));
    ol::Canvas::SetTo(target);
    ol::Canvas::Fill(ol::Rgba(0, 255, 0, 255));
    ol::Canvas::Refresh();
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    ol::Canvas::Fill(ol::Rgba(255, 255, 255, 255));
    target.Blit(10, 10);
    EXPECT_EQ(rgb(frame().GetPixel(13, 13)), 0x00ff00u);
    ol::Canvas::SetTo(target);
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 0));
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    target.Blit(30, 10);
    EXPECT_EQ(rgb(frame().GetPixel(33, 13)), 0xffffffu) << "drawn on, not read back";
    ol::Canvas::SetTo(target);
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 0));
    ol::Canvas::Refresh();
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    target.Blit(50, 10);
    EXPECT_EQ(rgb(frame().GetPixel(53, 13)), 0xffffffu) << "drawn on and read back";
}

TEST_F(Kit, TextSitsOnItsBaseline) {
    ol::TextRenderer font;
    ASSERT_TRUE(font.Load(kFont, 20, 20, ol::Rgba::WHITE, 0, true));
    int h = font.Height("H");
    int w = font.Width("HHHH");
    EXPECT_GT(h, 10);
    EXPECT_GT(w, 40);
    EXPECT_EQ(font.Width("HH") * 2, w);
    font.SetColor(ol::Rgba::WHITE);
    font.Print("HHHH", 100, 200);  // baseline at y 200
    ol::Bitmap& f = frame();
    int top = -1, bottom = -1;
    for (int y = 170; y < 220; ++y)
        for (int x = 100; x < 100 + w; ++x)
            if (rgb(f.GetPixel(x, y)) > 0x404040) {
                if (top < 0) top = y;
                bottom = y;
            }
    EXPECT_EQ(bottom, 199);  // the letters stand on the baseline
    EXPECT_GE(top, 200 - h);
}

TEST_F(Kit, SaveWritesThePresentedFrameAsPng) {
    ol::Rect(0, 0, 800, 600).Draw(ol::Rgba(10, 20, 30, 255));
    ol::Canvas::Refresh();
    auto dir = std::filesystem::temp_directory_path() / ("kit_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = (dir / "shot.png").string();
    ASSERT_TRUE(ol::Canvas::Save(file.c_str()));
    ol::Bitmap back(file.c_str());
    EXPECT_EQ(back.Width(), 800);
    EXPECT_EQ(back.Height(), 600);
    EXPECT_EQ(rgb(back.GetPixel(400, 300)), 0x0a141eu);
    std::filesystem::remove_all(dir);
}

// Start-up decodes pictures ahead in batches; a Load gives what the file holds,
// and after a failed start (which forgets them) the file as it is then.
TEST_F(Kit, PrefetchedPicturesLoadAsTheirFilesAndForgottenOnesAreReadAgain) {
    auto dir = std::filesystem::temp_directory_path() / ("kit_prefetch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto shot = [&](const char* name, const ol::Rgba& c) {
        ol::Rect(0, 0, 800, 600).Draw(c);
        ol::Canvas::Refresh();
        const std::string file = (dir / name).string();
        EXPECT_TRUE(ol::Canvas::Save(file.c_str()));
        return file;
    };
    const std::string red = shot("red.png", ol::Rgba(255, 0, 0, 255)), green = shot("green.png", ol::Rgba(0, 255, 0, 255));
    const std::string missing = (dir / "missing.png").string();
    ol::Bitmap::Prefetch({red});
    ol::Bitmap::Prefetch({green, missing});
    ol::Bitmap r(red.c_str()), g(green.c_str()), m(missing.c_str());
    EXPECT_EQ(rgb(r.GetPixel(10, 10)), 0xff0000u);
    EXPECT_EQ(rgb(g.GetPixel(10, 10)), 0x00ff00u);
    EXPECT_FALSE(m.IsValid());

    ol::Bitmap::Prefetch({red});
    ol::Bitmap::ForgetPrefetched();
    shot("red.png", ol::Rgba(0, 0, 255, 255));
    ol::Bitmap now(red.c_str());
    EXPECT_EQ(rgb(now.GetPixel(10, 10)), 0x0000ffu);
    std::filesystem::remove_all(dir);
}

TEST(KitWithoutContext, FailedLoadIsAnEmptyBitmap) {
    ol::Bitmap b("/nonexistent/picture.png");
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    b.Blit(0, 0);  // draws nothing, no crash
    ol::TextRenderer font;
    EXPECT_TRUE(font.Load(kFont, 12, 12));
    EXPECT_GT(font.Width("abc"), 0);  // measured without a GL context
}

}  // namespace
