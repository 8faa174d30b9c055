// Clicks counted on release, and the pointer.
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
