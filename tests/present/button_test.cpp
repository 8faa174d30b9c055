// The button: hit areas per style, press-and-release, the click sound and its looks.
#include "present/button.h"

#include "present/sound.h"
#include "testdir.h"
#include "sound_fixtures.h"
#include "widget_fixture.h"

namespace {

using widgettest::WidgetTest;

class Button : public widgettest::WidgetTest {};

struct HitCase {
    // Picks the shape. The hexagons, styles 3 and 4, have a fixed size and ignore the width and
    // height given to init.
    int style;
    // Offset from the button's top left corner, not a screen position.
    int mx, my;
    bool inside;
};

class ButtonHit : public WidgetTest, public ::testing::WithParamInterface<HitCase> {};

// Buttons at (100, 50); the box styles are 100 x 30.
TEST_P(ButtonHit, PointIsInsideExactlyWhereTheShapeSays) {
    const HitCase& c = GetParam();
    _button b;
    b.init(100, 50, 100, 30, "", c.style, 0);
    // The row {0, 101, 30} puts the mouse at (201, 80), one pixel past the right edge at 200,
    // which itself still counts as inside.
    input::set_mouse(100 + c.mx, 50 + c.my, 0);
    EXPECT_EQ(b.mouseover(), c.inside) << "style " << c.style << " at +" << c.mx << ",+" << c.my;
}

// Rows come in pairs on either side of an edge, so a shift of one pixel fails. The left slopes of
// the large hexagon fit 100 - 5x/3 < y < 100 + 5x/3 with both ends excluded: at x = 30, y is
// inside from 51 to 149, and 50 and 150 are outside.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonHit,
    ::testing::Values(
        // Boxes: both edges belong to the button.
        HitCase{0, 0, 0, true}, HitCase{0, 100, 30, true}, HitCase{0, 101, 30, false}, HitCase{0, -1, 0, false},
        HitCase{0, 50, 31, false}, HitCase{2, 100, 0, true}, HitCase{6, 50, -1, false}, HitCase{5, 50, 15, true},
        // Large hexagon, 230 x 200: the middle band is full height.
        HitCase{3, 100, 0, true}, HitCase{3, 100, 200, true}, HitCase{3, 100, 201, false},
        HitCase{3, 100, -1, false},
        // its left slopes,
        HitCase{3, 60, 0, false}, HitCase{3, 60, 1, true}, HitCase{3, 30, 51, true}, HitCase{3, 30, 50, false},
        HitCase{3, 30, 149, true}, HitCase{3, 30, 150, false}, HitCase{3, 0, 100, false},
        HitCase{3, 1, 100, true}, HitCase{3, 0, 50, false},
        // its right slopes.
        HitCase{3, 175, 5, true}, HitCase{3, 175, 4, false}, HitCase{3, 230, 100, true},
        HitCase{3, 230, 109, false}, HitCase{3, 231, 100, false}, HitCase{3, 200, 150, true},
        HitCase{3, 200, 160, false},
        // Small hexagon within 165 x 113: the middle band reaches 115, the right edge closes near 130.
        HitCase{4, 50, 115, true}, HitCase{4, 50, 116, false}, HitCase{4, 31, 0, true},
        HitCase{4, 10, 38, true}, HitCase{4, 10, 37, false}, HitCase{4, 0, 56, false}, HitCase{4, 10, 74, true},
        HitCase{4, 10, 75, false}, HitCase{4, 100, 1, true}, HitCase{4, 100, 0, false},
        HitCase{4, 130, 56, true}, HitCase{4, 131, 56, false}, HitCase{4, 160, 56, false},
        HitCase{4, 120, 75, true}, HitCase{4, 120, 76, false}));

// One tick of the mouse: where it is and which buttons are held.
struct Step {
    bool over;
    // A bit mask: 1 is the left button, 2 the right.
    int buttons;
};

struct ClickCase {
    const char* name;
    std::vector<Step> steps;
    int left_tick, right_tick;  // the tick at which clicked/rclicked is true; -1 never
    // Comes last with a default, so that a row needs to name it just when the button is switched
    // off.
    bool clickable = true;
};

class ButtonClicks : public WidgetTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClicks, ReleaseOverTheButtonCompletesTheClick) {
    const ClickCase& c = GetParam();
    _button b;
    b.init(100, 100, 80, 20, "OK", 0, makecol(255, 255, 255));
    b.clickable = c.clickable;
    for (size_t t = 0; t < c.steps.size(); ++t) {
        const Step& s = c.steps[t];
        mouse_at(s.over ? 140 : 400, s.over ? 110 : 400, s.buttons);
        // A click is worked out from the change since the previous check, so check runs exactly
        // once a tick, after the mouse is placed and before the results are read.
        b.check();
        // This compares on every tick, so a click that stays true for a second tick fails too.
        // With -1 the comparison is false throughout and no click may appear at all.
        EXPECT_EQ(b.clicked(), int(t) == c.left_tick) << c.name << " tick " << t;
        EXPECT_EQ(b.rclicked(), int(t) == c.right_tick) << c.name << " tick " << t;
    }
}

// What counts is being held over the button on one tick and released over it on the next. A press
// begun outside and dragged on therefore clicks at tick 2, while a release outside is lost even if
// the mouse returns afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonClicks,
    ::testing::Values(
        ClickCase{"press and release over", {{true, 1}, {true, 1}, {true, 0}, {true, 0}}, 2, -1},
        ClickCase{"released elsewhere", {{true, 1}, {false, 1}, {false, 0}, {true, 0}}, -1, -1},
        ClickCase{"dragged on from outside", {{false, 1}, {true, 1}, {true, 0}}, 2, -1},
        ClickCase{"left and came back", {{true, 1}, {false, 1}, {true, 1}, {true, 0}}, 3, -1},
        ClickCase{"hovering only", {{true, 0}, {true, 0}}, -1, -1},
        ClickCase{"right button", {{true, 2}, {true, 2}, {true, 0}}, -1, 2},
        ClickCase{"not clickable", {{true, 1}, {true, 0}, {true, 2}, {true, 0}}, -1, -1, false}),
    [](const ::testing::TestParamInfo<ClickCase>& i) {
        // Test names may hold only letters, digits and underscores, so the spaces of the readable
        // names are replaced.
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// The click plays on the first tick a press is seen over the button, and again
// when the held mouse comes back onto it.
TEST_F(Button, PressPlaysTheClickOncePerEntry) {
    TempDir dir;
    std::filesystem::create_directories("data/sfx");
    // The file has to be in place before load_sounds runs, and its path is what the play events
    // are matched against below.
    sndtest::write_wav("data/sfx/05_click.wav", 1, 16, 8000, 800);
    // The switch matters while init_sound sets up the output. It is turned off again at once, and
    // the output already made goes on recording.
    snd_use_recording_output(true);
    global.sound = init_sound();
    snd_use_recording_output(false);
    ASSERT_TRUE(global.sound);
    load_sounds();
    // Events from the loading are dropped so that the count starts at zero.
    snd_recording_clear(fmodmain);

    _button b, off;
    b.init(100, 100, 80, 20, "OK", 0, 0);
    off.init(100, 100, 80, 20, "Off", 0, 0);
    // This button lies exactly over the first but cannot be clicked, so any sound it made would
    // raise the count.
    off.clickable = false;
    const Step steps[] = {{true, 0}, {true, 1}, {true, 1}, {false, 1}, {true, 1}, {true, 0}, {true, 2}, {true, 2}};
    std::vector<int> plays_after;
    for (const Step& s : steps) {
        mouse_at(s.over ? 140 : 400, 110, s.buttons);
        b.check();
        off.check();
        // Recounted from the whole recording on each tick, so the figures are running totals.
        int plays = 0;
        for (const snd_event& e : snd_recording_events(fmodmain))
            if (e.kind == SND_EV_PLAY && e.path == "data/sfx/05_click.wav") ++plays;
        plays_after.push_back(plays);
    }
    // The left press sounds at tick 1, the return with the button held at tick 4 and the right
    // press at tick 6. Holding, leaving and releasing add nothing.
    EXPECT_EQ(plays_after, (std::vector<int>{0, 1, 1, 1, 2, 2, 3, 3}));
    shutdown_sound();
    global.sound = false;
}

struct LookCase {
    int style;
    bool over;
    int buttons;
    int kind;     // first record queued; -1 for none
    float alpha;  // its opacity
};

class ButtonLook : public WidgetTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ButtonLook, FirstRecordShowsTheState) {
    const LookCase& c = GetParam();
    _button b;
    b.init(100, 100, 100, 20, "Go", c.style, makecol(10, 20, 30));
    input::set_mouse(c.over ? 180 : 500, c.over ? 110 : 500, c.buttons);  // inside every shape
    b.draw();
    // With nothing queued there is no first record to read, so these rows end here and their alpha
    // is never looked at.
    if (c.kind < 0) {
        EXPECT_TRUE(drawqueue.empty());
        return;
    }
    ASSERT_FALSE(drawqueue.empty());
    EXPECT_EQ(drawqueue[0].type, c.kind);
    EXPECT_FLOAT_EQ(drawqueue[0].alpha, c.alpha);
}

// Style 0 goes from 0.4 to 0.7 under the mouse and a press changes nothing more, whereas style 6
// is invisible until hovered, then 0.3, and 0.5 while a button is held, the right one included. A
// style with no look of its own, such as 9, queues nothing.
INSTANTIATE_TEST_SUITE_P(Table, ButtonLook,
                         ::testing::Values(LookCase{0, false, 0, 19, 0.4f}, LookCase{0, true, 0, 19, 0.7f},
                                           LookCase{0, true, 1, 19, 0.7f}, LookCase{1, false, 0, 9, 0.5f},
                                           LookCase{2, false, 0, 17, 1.0f}, LookCase{3, false, 0, -1, 0},
                                           LookCase{3, true, 0, 0, 1.0f}, LookCase{5, true, 0, 19, 0.9f},
                                           LookCase{6, false, 0, -1, 0}, LookCase{6, true, 0, 17, 0.3f},
                                           LookCase{6, true, 2, 17, 0.5f}, LookCase{9, true, 0, -1, 0}));

TEST_F(Button, PressedCaptionMovesByOnePixel) {
    _button b;
    b.init(100, 100, 100, 20, "Go", 0, 0);
    const int textw = normal.Width("Go");
    input::set_mouse(150, 110, 0);
    b.draw();
    input::set_mouse(150, 110, 1);
    b.draw();
    // Each draw queues two records, the box and then its caption, so the captions are records 1
    // and 3. The first is centred on 100 + 100 / 2 = 150; the pressed one sits one pixel further
    // right and down.
    ASSERT_EQ(drawqueue.size(), 4u);
    EXPECT_EQ(drawqueue[1].x, 150 - textw / 2);
    EXPECT_EQ(drawqueue[1].y, 105);
    EXPECT_EQ(drawqueue[3].x, 150 - textw / 2 + 1);
    EXPECT_EQ(drawqueue[3].y, 106);
}

TEST_F(Button, BigWindowCaptionIsMeasuredInLogicalPixels) {
    global.current_resolution = 1;
    _button box, text;
    box.init(100, 100, 100, 20, "Options", 0, 0);
    // Width 0 is enough for a text item, as init works the width out from the caption in the big
    // font plus 5.
    text.init(10, 10, 0, 0, "Options", 1, 0);
    const int width = normal.Width("Options");
    box.draw();
    ASSERT_EQ(drawqueue.size(), 2u);
    // The width is cut to a whole number before it is halved. A caption measuring 130 becomes 101,
    // half of that is 50, and the text starts at x = 100.
    EXPECT_EQ(drawqueue[1].x, 150 - int(width / 1.28) / 2);
    // The text item's hit area keeps the unconverted width.
    EXPECT_EQ(text.w, big.Width("Options") + 5);
}

TEST_F(Button, TextItemBrightensUnderTheMouseAndFadesBack) {
    _button b;
    b.init(10, 10, 0, 20, "Play", 1, makecol(255, 255, 255));
    std::vector<float> seen;
    for (int t = 0; t < 22; ++t) {
        mouse_at(t < 20 ? 15 : 500, 15, 0);
        // check also draws the button, which is why the opacity can be read from the queue without
        // a call to draw.
        b.check();
        seen.push_back(drawqueue[0].alpha);
    }
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    EXPECT_FLOAT_EQ(seen[1], 0.55f);
    // From 0.5 in steps of 0.05 the text is full after about ten ticks. Rounding in the sum can
    // leave it just short of 1 and let one more step through, hence the range up to 1.05.
    EXPECT_GE(seen[19], 1.0f - 1e-6f);  // full, and it stays there
    EXPECT_LE(seen[19], 1.05f + 1e-6f);
    EXPECT_FLOAT_EQ(seen[19], seen[18]);
    // The mouse leaves at tick 20, so ticks 20 and 21 are both on the way down and differ by one
    // step.
    EXPECT_NEAR(seen[21], seen[20] - 0.05f, 1e-5);
}

TEST_F(Button, PictureButtonBlitsItsRegionAndGreysWhenDisabled) {
    ol::Bitmap pic(50, 50, ol::Rgba(255, 0, 0));
    _button b;
    b.init(20, 30, 40, 10, "ignored", &pic, 0, 0);
    input::set_mouse(25, 35, 1);
    b.draw();
    b.draw_disabled();
    // One record for each of the two calls: the caption passed to init is not drawn on a picture
    // button.
    ASSERT_EQ(drawqueue.size(), 2u);
    EXPECT_EQ(drawqueue[0].type, 8);
    EXPECT_EQ(drawqueue[0].bmp, &pic);
    // The size comes from the button, so a 40 by 10 piece of the 50 by 50 picture is shown,
    // unscaled by the rest.
    EXPECT_EQ(drawqueue[0].w, 40);
    EXPECT_EQ(drawqueue[0].h, 10);
    EXPECT_EQ(drawqueue[1].type, 1);
    EXPECT_EQ(drawqueue[1].colors[0], ol::Rgba(0.5f, 0.5f, 0.5f, 0.5f));
}

}  // namespace
