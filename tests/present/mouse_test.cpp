// Clicks counted on release, and the pointer.
#include "present/button.h"
#include "widget_fixture.h"

namespace {

using widgettest::WidgetTest;

class Mouse : public widgettest::WidgetTest {};

struct MouseCase {
    const char* name;
    std::vector<int> buttons;  // held at each tick's check
    std::vector<int> left, right;  // ticks with a click
};

class MouseClicks : public WidgetTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseClicks, ClickCountsOnTheTickOfTheRelease) {
    const MouseCase& c = GetParam();
    std::vector<int> left, right;
    for (size_t t = 0; t < c.buttons.size(); ++t) {
        new_logic_frame = false;
        mouse_at(50, 50, c.buttons[t]);
        EXPECT_TRUE(new_logic_frame);
        if (mouse_clicked()) left.push_back(int(t));
        if (mouse_rclicked()) right.push_back(int(t));
    }
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(right, c.right) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MouseClicks,
    ::testing::Values(MouseCase{"held long, one click", {1, 1, 1, 1, 0, 0}, {4}, {}},
                      MouseCase{"never seen held", {0, 0, 0}, {}, {}},
                      MouseCase{"two clicks", {1, 0, 1, 0}, {1, 3}, {}},
                      MouseCase{"right", {2, 2, 0}, {}, {2}},
                      MouseCase{"both, released apart", {3, 2, 0}, {1}, {2}},
                      MouseCase{"middle only", {4, 4, 0}, {}, {}}));

// One tick of the main loop as it reads the input: the latched presses, then the clicks.
void main_loop_tick() {
    input::end_tick();
    input::begin_tick();
    reset_mouse_counter();
    check_mouse_stuff();
}

// A press and release that both fall between two ticks is latched: the next
// tick sees the button held, the one after sees the release and the click.
TEST_F(Mouse, APressAndReleaseInsideOneTickIsSeen) {
    _button b;
    b.init(40, 40, 20, 20, "", 0, 0xffffff);
    for (int button : {1, 2}) {
        input::set_mouse(50, 50, button);
        input::set_mouse(50, 50, 0);
        main_loop_tick();
        EXPECT_EQ(input::mouse_b(), button);
        b.check();
        EXPECT_FALSE(b.clicked() || b.rclicked());
        main_loop_tick();
        EXPECT_EQ(input::mouse_b(), 0);
        EXPECT_EQ(mouse_clicked(), button == 1);
        EXPECT_EQ(mouse_rclicked(), button == 2);
        b.check();
        EXPECT_EQ(b.clicked(), button == 1);
        EXPECT_EQ(b.rclicked(), button == 2);
        main_loop_tick();
        EXPECT_FALSE(mouse_clicked() || mouse_rclicked());  // one press, one click
    }
    input::end_tick();
}

// What is held when a screen ends reads as up until it is released; a fresh
// press after the release counts again. Keys and buttons alike.
TEST_F(Mouse, WhatIsHeldWhenAScreenEndsIsForgottenUntilReleased) {
    input::set_key(KEY_ESC, true);
    input::set_key(KEY_ENTER, true);
    input::set_mouse(50, 50, 1);
    input::push_key(KEY_ENTER, 13);
    input::forget_held();
    EXPECT_FALSE(input::keypressed());  // typed for the old screen
    for (int t = 0; t < 3; ++t) {
        main_loop_tick();
        EXPECT_FALSE(input::key(KEY_ESC));
        EXPECT_FALSE(input::pressed(KEY_ESC));
        EXPECT_EQ(input::mouse_b(), 0);
        EXPECT_FALSE(mouse_clicked());
    }
    input::set_key(KEY_SPACE, true);  // a new key held together with a forgotten one
    main_loop_tick();
    EXPECT_TRUE(input::pressed(KEY_SPACE));
    EXPECT_FALSE(input::pressed(KEY_ENTER));
    input::set_key(KEY_ESC, false);
    input::set_mouse(50, 50, 0);
    main_loop_tick();
    EXPECT_FALSE(mouse_clicked());  // the release of a forgotten press is no click
    EXPECT_FALSE(input::key(KEY_ENTER));  // held since the screen ended
    input::set_key(KEY_ESC, true);
    input::set_mouse(50, 50, 1);
    main_loop_tick();
    EXPECT_TRUE(input::key(KEY_ESC));
    EXPECT_EQ(input::mouse_b(), 1);
    input::set_mouse(50, 50, 0);
    main_loop_tick();
    EXPECT_TRUE(mouse_clicked());
    input::end_tick();
}

TEST_F(Mouse, PointerIsDrawnAtTheMouse) {
    mouse_at(123, 45, 0);
    draw_mouse(1);
    ASSERT_EQ(drawqueue.size(), 1u);
    EXPECT_EQ(drawqueue[0].bmp, mouse.b[1]);
    EXPECT_EQ(drawqueue[0].x, 123);
    EXPECT_EQ(drawqueue[0].y, 45);
    EXPECT_FLOAT_EQ(drawqueue[0].alpha, 0.9f);
}

}  // namespace
