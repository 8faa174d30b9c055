// Moving the view: arrow keys, smooth scrolls to a tile and to an HQ.
#include "drawn_world.h"

#include "present/scrolling.h"

namespace world {
namespace {

// The view: scroll_x, offset_x, scroll_y, offset_y.
struct View {
    // The scroll values are whole tiles of 32 pixels, and the offsets are pixels still missing to
    // reach them: the left edge is at 32 * sx - ox. So {9, 24} is 24 pixels short of column 9, at
    // pixel 264.
    int sx, ox, sy, oy;
    bool operator==(const View& o) const { return sx == o.sx && ox == o.ox && sy == o.sy && oy == o.oy; }
};

// Lets a failed comparison print the view, for example as (9+24, 4+0). The plus only separates the
// two numbers; the offset counts backwards from the tile.
std::ostream& operator<<(std::ostream& o, const View& v) {
    return o << "(" << v.sx << "+" << v.ox << ", " << v.sy << "+" << v.oy << ")";
}

class Scrolling : public DrawnWorld {
protected:
    void SetUp() override {
        DrawnWorld::SetUp();
        // Larger than the 20 by 18 tiles in view, so there is room to scroll. The last valid
        // corner is (40 - 20, 30 - 18) = (20, 12).
        worldmap.l = 40;
        worldmap.h = 30;
    }
    // Forces the view, which also reads the key scroll speed again.
    static void place(int sx, int sy, int divider = 4) {
        // Must come before the forced jump, because that call is what makes a new divider take
        // effect.
        global.scroll_divider = divider;
        check_scrolling(sx, sy);
    }
    static View view() { return {worldmap.scroll_x, worldmap.offset_x, worldmap.scroll_y, worldmap.offset_y}; }
};

// Each tick moves 32 / divider pixels, rounded down. Moving right or down raises the scroll at
// once and counts the offset down; moving left or up raises the offset and lowers the scroll when
// the tile is complete.
TEST_F(Scrolling, ArrowKeysMoveByTheScrollStep) {
    struct Case {
        const char* what;
        int key, divider, start_x, start_y, ticks;
        std::vector<int> offsets;  // offset_x or offset_y after each tick
        int end_scroll;
    };
    // With divider 3 the step is 10 pixels. Going down from row 3 gives offsets 22, 12 and 2
    // towards row 4, and the fourth step passes it by 8 pixels, which reads as row 5 with offset
    // 24. At the edges the view stays put with offset 0.
    const Case cases[] = {
        {"right, divider 4", KEY_RIGHT, 4, 3, 3, 4, {24, 16, 8, 0}, 4},
        {"left, divider 4", KEY_LEFT, 4, 3, 3, 4, {8, 16, 24, 0}, 2},
        {"down, divider 3", KEY_DOWN, 3, 3, 3, 4, {22, 12, 2, 24}, 5},
        {"up, divider 8", KEY_UP, 8, 3, 3, 2, {4, 8}, 3},
        {"left at the left edge", KEY_LEFT, 4, 0, 3, 3, {0, 0, 0}, 0},
        {"up at the top edge", KEY_UP, 4, 3, 0, 2, {0, 0}, 0},
        {"right with the last column in view", KEY_RIGHT, 4, 20, 3, 2, {0, 0}, 20},
        {"right one before the end", KEY_RIGHT, 4, 19, 3, 5, {24, 16, 8, 0, 0}, 20},
        {"down with the last row in view", KEY_DOWN, 4, 3, 12, 2, {0, 0}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.start_x, c.start_y, c.divider);
        // Clears the input left by the case before. The mouse button has to be up as well, since a
        // held left button blocks the arrow keys.
        input::reset_script();
        input::set_mouse(0, 0, 0);
        input::set_key(c.key, true);
        const bool horizontal = c.key == KEY_LEFT || c.key == KEY_RIGHT;
        std::vector<int> seen;
        for (int i = 0; i < c.ticks; ++i) {
            check_scrolling();
            seen.push_back(horizontal ? worldmap.offset_x : worldmap.offset_y);
        }
        EXPECT_EQ(seen, c.offsets);
        EXPECT_EQ(horizontal ? worldmap.scroll_x : worldmap.scroll_y, c.end_scroll);
        input::set_key(c.key, false);
    }
}

TEST_F(Scrolling, DraggingBlocksTheKeysAndForcingJumps) {
    place(5, 5);
    input::set_key(KEY_RIGHT, true);
    input::set_key(KEY_DOWN, true);
    input::set_mouse(10, 10, 1);
    check_scrolling();
    EXPECT_EQ(view(), (View{5, 0, 5, 0}));
    input::set_mouse(10, 10, 2);  // the right button doesn't block
    check_scrolling();
    // Both axes move in the same tick, each by 8 pixels, so both point at the next tile with 24
    // pixels to go.
    EXPECT_EQ(view(), (View{6, 24, 6, 24}));
    input::set_key(KEY_RIGHT, false);
    input::set_key(KEY_DOWN, false);
    check_scrolling(2, 9);
    EXPECT_EQ(view(), (View{2, 0, 9, 0}));
    // The new speed applies from the forced jump on.
    global.scroll_divider = 2;
    input::set_key(KEY_RIGHT, true);
    check_scrolling();
    EXPECT_EQ(worldmap.offset_x, 24) << "the old speed until a jump";
    // Jumping to the same place reads the divider again. The step grows from 32 / 4 = 8 to 32 / 2
    // = 16 pixels, so the next offset is 16 where it was 24.
    check_scrolling(2, 9);
    check_scrolling();
    EXPECT_EQ(worldmap.offset_x, 16);
}

struct SmoothCase {
    const char* what;
    int divider, start_x, start_y, tile_x, tile_y;
    std::vector<View> steps;  // the view after each call; the last call arrives
};

// GoogleTest calls this to show the parameter, so a failure names the case in words.
void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.what; }

class SmoothScroll : public Scrolling, public ::testing::WithParamInterface<SmoothCase> {};

TEST_P(SmoothScroll, Sequence) {
    const SmoothCase& c = GetParam();
    // Smooth scrolls have their own divider, apart from the one for the arrow keys that place()
    // sets.
    global.AI_scroll_divider = c.divider;
    place(c.start_x, c.start_y);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        // The result is 1 only on the call that reaches the target. The last step is cut short if
        // needed: with divider 3 the final move is 2 pixels, not 10.
        const int arrived = scroll_to_location(c.tile_x, c.tile_y);
        EXPECT_EQ(view(), c.steps[i]) << "call " << i;
        EXPECT_EQ(arrived, i + 1 == c.steps.size() ? 1 : 0) << "call " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmoothScroll,
    ::testing::Values(
        // Tile (17, 10) lands 8 columns and 6 rows in: the corner is (9, 4).
        SmoothCase{"one column right, divider 4", 4, 8, 4, 17, 10,
                   {{9, 24, 4, 0}, {9, 16, 4, 0}, {9, 8, 4, 0}, {9, 0, 4, 0}}},
        SmoothCase{"one column left, divider 4", 4, 10, 4, 17, 10,
                   {{10, 8, 4, 0}, {10, 16, 4, 0}, {10, 24, 4, 0}, {9, 0, 4, 0}}},
        SmoothCase{"divider 3 ends exactly", 3, 8, 4, 17, 10,
                   {{9, 22, 4, 0}, {9, 12, 4, 0}, {9, 2, 4, 0}, {9, 0, 4, 0}}},
        SmoothCase{"both axes, divider 1", 1, 7, 6, 17, 10,
                   {{8, 0, 5, 0}, {9, 0, 4, 0}}},
        SmoothCase{"already there", 2, 9, 4, 17, 10, {{9, 0, 4, 0}}},
        SmoothCase{"clamped at the top left", 2, 1, 0, 2, 3, {{1, 16, 0, 0}, {0, 0, 0, 0}}},
        SmoothCase{"clamped at the bottom right", 1, 19, 12, 39, 29, {{20, 0, 12, 0}}}));

// The map is as large as the view, so every target is clamped to (0, 0). The view is there already
// and the first call reports arrival.
TEST_F(Scrolling, SmallMapAlwaysHasTheCornerAtTheOrigin) {
    worldmap.l = 20;
    worldmap.h = 18;
    place(0, 0);
    EXPECT_EQ(scroll_to_location(15, 15), 1);
    EXPECT_EQ(scroll_to_location(0, 0), 1);
}

TEST_F(Scrolling, ANewTargetRestartsTheScroll) {
    global.AI_scroll_divider = 4;
    place(0, 0);
    EXPECT_EQ(scroll_to_location(30, 20), 0);  // towards the corner (22, 14)
    EXPECT_EQ(scroll_to_location(30, 20), 0);
    // Asked for another tile mid-way, it heads there and arrives there.
    int calls = 0, arrived = 0;
    // The cap ends the loop if the scroll never arrives. The target tile (9, 7) puts the corner at
    // (9 - 8, 7 - 6) = (1, 1).
    while (!arrived && calls < 1000) {
        arrived = scroll_to_location(9, 7);
        ++calls;
    }
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(view(), (View{1, 0, 1, 0}));
    // Finished, the next scroll starts from here.
    EXPECT_EQ(scroll_to_location(9, 7), 1);
}

TEST_F(Scrolling, ToTheHQOfThePlayer) {
    // Two HQs of the same player. (30, 25) is in the higher row and is found first; its corner
    // (22, 19) is clamped to (20, 12).
    worldmap.tile[30][25].change_type(4, 0);
    worldmap.tile[30][25].change_owner(2);
    worldmap.tile[35][28].change_type(4, 0);
    worldmap.tile[35][28].change_owner(2);
    global.AI_scroll_divider = 1;
    place(0, 0);
    game->state = SCROLLING;
    int calls = 0;
    // scroll_to_hq() is called once per tick while the state is SCROLLING, and puts the state back
    // to NOTHING_HAPPENING itself on arrival.
    while (game->state == SCROLLING && calls < 100) {
        scroll_to_hq(2);
        ++calls;
    }
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(view(), (View{20, 0, 12, 0})) << "the first HQ row by row: (30, 25), clamped";
    // Divider 1 moves a whole tile per call. The 20 columns take 20 calls, while the 12 rows are
    // finished earlier.
    EXPECT_EQ(calls, 20);
    // A player without an HQ goes back to the HQ of the previous scroll.
    place(0, 0);
    // Player 3 owns no HQ on this map, so the scroll keeps the target found for player 2 above.
    game->state = SCROLLING;
    for (calls = 0; game->state == SCROLLING && calls < 100; ++calls) scroll_to_hq(3);
    EXPECT_EQ(view(), (View{20, 0, 12, 0}));
}

}  // namespace
}  // namespace world
