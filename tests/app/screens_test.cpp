// The intro, help and credits screens, run tick by tick as the main loop runs them.
#include <algorithm>

#include "app/ostrel.h"
#include "platform/ol.h"
#include "present/draw.h"
#include "widget_fixture.h"

namespace {

using widgettest::WidgetTest;

class Screens : public widgettest::WidgetTest {};

// The intro fades in over 51 ticks, holds 41 and fades out over 51; it reacts
// to nothing and draws nothing on the tick it hands over, nor ever again.
TEST_F(Screens, IntroFadesOnceAndHandsOverToTheTitle) {
    std::vector<float> alphas;
    int ticks = 0;
    for (;; ++ticks) {
        mouse_at(400, 300, ticks % 2);
        input::push_key(KEY_ESC, 27);
        const int next = intro();
        if (next != 5) {
            EXPECT_EQ(next, 0);
            EXPECT_TRUE(drawqueue.empty());
            break;
        }
        ASSERT_EQ(drawqueue.size(), 1u);
        EXPECT_EQ(drawqueue[0].bmp, glb.b[44]);
        alphas.push_back(drawqueue[0].alpha);
        ASSERT_LT(ticks, 1000);
    }
    ASSERT_EQ(ticks, 51 + 41 + 51);
    EXPECT_FLOAT_EQ(alphas[0], 0.02f);
    EXPECT_FLOAT_EQ(alphas[50], 1.0f);
    EXPECT_LT(alphas[49], 1.0f);
    EXPECT_FLOAT_EQ(alphas[91], 1.0f);
    EXPECT_LT(alphas[92], 1.0f);
    EXPECT_FLOAT_EQ(alphas.back(), 0.0f);
    mouse_at(400, 300, 0);
    EXPECT_EQ(intro(), 0);
    EXPECT_TRUE(drawqueue.empty());
}

class HelpPages : public WidgetTest {
protected:
    // One tick; returns the screen's result and notes the page it showed.
    int tick(int mx, int my, int buttons) {
        mouse_at(mx, my, buttons);
        const int next = helpscreen();
        page = -1;
        for (int i = 45; i <= 48; ++i)
            if (!drawqueue.empty() && drawqueue[0].bmp == glb.b[size_t(i)]) page = i;
        return next;
    }
    int page = -1;
};

TEST_F(HelpPages, FourClicksTurnThePagesAndLeave) {
    std::vector<int> pages;
    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_EQ(tick(700, 560, 0), 6);
        pages.push_back(page);
        for (int click = 0; click < 4; ++click) {
            ASSERT_EQ(tick(700, 560, 1), 6);
            const int next = tick(700, 560, 0);
            if (click < 3) {
                ASSERT_EQ(next, 6);
                ASSERT_EQ(tick(700, 560, 0), 6);
                pages.push_back(page);
            } else {
                EXPECT_EQ(next, 0);
            }
        }
    }
    EXPECT_EQ(pages, (std::vector<int>{45, 46, 47, 48, 45, 46, 47, 48}));
}

TEST_F(HelpPages, PressReleasedElsewhereTurnsNoPage) {
    tick(700, 560, 1);
    tick(300, 300, 1);
    tick(300, 300, 0);
    EXPECT_EQ(tick(700, 560, 0), 6);
    EXPECT_EQ(page, 45);
    // The invisible button shows only under the mouse, and the pointer is drawn last.
    ASSERT_GE(drawqueue.size(), 3u);
    EXPECT_EQ(drawqueue[1].type, 17);
    EXPECT_FLOAT_EQ(drawqueue[1].alpha, 0.3f);
    EXPECT_EQ(drawqueue.back().bmp, mouse.b[0]);
    tick(300, 300, 0);
    EXPECT_EQ(drawqueue.size(), 2u);
}

TEST_F(Screens, CreditsShowOurTextsAndBackLeavesThemAfresh) {
    for (int visit = 0; visit < 2; ++visit) {
        mouse_at(50, 580, 0);
        ASSERT_EQ(credits(), 9);
        EXPECT_EQ(drawqueue[0].bmp, glb.b[32]);
        EXPECT_EQ(drawqueue.back().bmp, mouse.b[0]);
        std::vector<std::string> texts;
        for (const drawthing& d : drawqueue) {
            if (d.fnt == nullptr) continue;
            texts.push_back(d.str);
            // Every line stays on the canvas.
            int left = d.x;
            if (d.type == 10) left = d.x - d.fnt->Width(d.str) / 2;
            if (d.type == 30) left = d.x - d.fnt->Width(d.str);
            EXPECT_GE(left, 0) << d.str;
            EXPECT_LE(left + d.fnt->Width(d.str), 800) << d.str;
        }
        for (const char* s : {"Credits", "Battle Setup:", "Game Over:", "Crimson Theme", "Cobalt Theme",
                              "Pine Theme", "Track Name: War Room", "Track Length: 0:34", "Back"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
        mouse_at(50, 580, 1);
        ASSERT_EQ(credits(), 9);
        mouse_at(50, 580, 0);
        EXPECT_EQ(credits(), 0);
    }
}

}  // namespace
