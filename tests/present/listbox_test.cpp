// The list box: word wrap, the page, scrolling by buttons, wheel and keys,
// selection, names kept exactly, sorting and its limits.
#include "present/listbox.h"

#include "widget_fixture.h"

namespace {

// Rows are 12 pixels high, so row n of this list starts at y = 100 + 12 * n. The click positions
// add 5 to land inside a row.
class ListBox : public widgettest::WidgetTest {
protected:
    // The list at (100, 100), 130 wide (a text area of 120), `h` high, with rows r0, r1, ...
    void make(int h, int rows) {
        lb.init(100, 100, 130, h);
        for (int i = 0; i < rows; ++i) lb.additem(("r" + std::to_string(i)).c_str());
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int i = 0; i < lb.size(); ++i) out.push_back(lb.getitem(i));
        return out;
    }
    // Each visible row is queued as one clipped text, so the result is the page from top to bottom
    // and its size is the number of rows in view. The queue is emptied first to keep earlier draws
    // out.
    std::vector<std::string> shown() {
        drawqueue.clear();
        lb.draw(1.0f, false, false);
        return queued_texts(DRAW_TEXT_CLIPPED);
    }
    // A whole click: pressed on one tick, released on the next.
    void click(int x, int y, bool selectable = true) {
        mouse_at(x, y, 1);
        lb.check(selectable);
        mouse_at(x, y, 0);
        lb.check(selectable);
    }
    // A key held for `ticks` ticks with the mouse over the rows, then let go.
    void hold_key(int key, int ticks) {
        input::set_key(key, true);
        for (int t = 0; t < ticks; ++t) {
            mouse_at(150, 150, 0);
            lb.check(false);
        }
        input::set_key(key, false);
    }
    // The release at the end is set without a check, so it uses up no tick and the list's repeat
    // delay carries over into the next hold.
    void hold(int x, int y, int ticks) {
        for (int t = 0; t < ticks; ++t) {
            mouse_at(x, y, 1);
            lb.check(false);
        }
        mouse_at(x, y, 0);
    }

    _listbox lb;
};

// A row fits while its width is below the text area less 3. With an area of width + 3 the limit
// equals the text's width, so it wraps; one pixel more and it stays whole.
TEST_F(ListBox, LineWrapsWhenItReachesTheTextAreaLessThree) {
    const int width = normal.Width("alpha beta");
    lb.init(0, 0, width + 3 + listbox_scrollbarwidth, 100);
    lb.additem("alpha beta");
    EXPECT_EQ(rows(), (std::vector<std::string>{"alpha", "beta"}));
    // A second init also empties the list, so the rows of the first case do not show up in the
    // second.
    lb.init(0, 0, width + 4 + listbox_scrollbarwidth, 100);
    lb.additem("alpha beta");
    EXPECT_EQ(rows(), (std::vector<std::string>{"alpha beta"}));
}

// The text area of 120 gives a limit of 117. Every row must stay below it, and every row but the
// last must reach it once the next row's first word is added, which proves that no row was broken
// early.
TEST_F(ListBox, LongTextFillsEachRowAsFarAsItFits) {
    const std::string text = "the quick brown fox jumps over the lazy dog and keeps on running far away from here";
    make(100, 0);
    lb.additem(text.c_str());
    auto r = rows();
    ASSERT_GT(r.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < r.size(); ++i) {
        joined += (i ? " " : "") + r[i];
        EXPECT_LT(normal.Width(r[i]), 117) << r[i];
        if (i + 1 < r.size()) {
            // When the next row is a single word, find returns npos and substr takes the whole
            // row.
            const std::string next_word = r[i + 1].substr(0, r[i + 1].find(' '));
            EXPECT_GE(normal.Width(r[i] + " " + next_word), 117) << r[i];
        }
    }
    EXPECT_EQ(joined, text);
}

// Two line breaks in a row leave an empty row between them. A word wider than the area is not cut:
// it gets a row to itself, and neither the "a" before it nor the "b" after it joins it. A null
// text adds no row.
TEST_F(ListBox, LineBreaksGiveRowsAndLongWordsStandAlone) {
    make(100, 0);
    lb.additem("one\n\ntwo");
    const std::string word(60, 'w');
    lb.additem(("a " + word + " b").c_str());
    EXPECT_EQ(rows(), (std::vector<std::string>{"one", "", "two", "a", word, "b"}));
    lb.additem(nullptr);
    EXPECT_EQ(lb.size(), 6);
}

// Wrapping is for display only. The name has a leading space, a double space and several rows, and
// it must still come back unchanged, because a row's own text would not match the original name.
TEST_F(ListBox, WrappedNameComesBackExactlyAsAdded) {
    const std::string name = " Long  map name that wraps over several rows.map";
    make(125, 0);
    lb.additem("short");
    lb.additem(name.c_str());
    ASSERT_GT(lb.size(), 2);
    EXPECT_NE(std::string(lb.getitem(2)), name);
    // The y is 129, which is 29 pixels into the list, so 29 / 12 picks row 2. Row 0 is "short" and
    // row 1 is where the name begins.
    click(150, 100 + 2 * 12 + 5);  // on the name's second row
    ASSERT_EQ(lb.getsel(), 2);
    EXPECT_EQ(std::string(lb.selected()), name);
    EXPECT_EQ(std::string(lb.getname(1)), name);
    click(150, 105);
    EXPECT_EQ(std::string(lb.selected()), "short");
}

// The number of rows shown is (h - 1) / 12 in whole numbers: 121 gives 10, but 120 gives 9 because
// the tenth row's bottom would touch the edge, and 12 gives none.
struct PageCase {
    int h, rows_shown;
};

class ListPage : public ListBox, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ListPage, RowIsShownOnlyWhenItsBottomIsAboveTheEdge) {
    make(GetParam().h, 30);
    EXPECT_EQ(int(shown().size()), GetParam().rows_shown);
    // And scrolling to the end brings the last row into view.
    lb.scroll_to_end();
    auto s = shown();
    // A page too low for a single row shows nothing, and back() must not be called on an empty
    // vector.
    if (!s.empty()) {
        EXPECT_EQ(s.back(), "r29");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ListPage,
                         ::testing::Values(PageCase{125, 10}, PageCase{121, 10}, PageCase{120, 9},
                                           PageCase{360, 29}, PageCase{13, 1}, PageCase{12, 0}));

// With 20 rows and 10 in view the top row can be at most 10, so scrolling further changes nothing,
// and going back 50 stops at row 0. A list shorter than its page keeps its top at row 0, even
// after scrolling to the end.
TEST_F(ListBox, ScrollStaysWithinTheRows) {
    make(125, 20);
    lb.scroll_to_end();
    EXPECT_EQ(shown().front(), "r10");
    lb.scroll(5);
    EXPECT_EQ(shown().front(), "r10");
    lb.scroll(-50);
    EXPECT_EQ(shown().front(), "r0");
    _listbox few;
    few.init(0, 0, 130, 125);
    few.additem("only");
    few.scroll_to_end();
    few.scroll(3);
    drawqueue.clear();
    few.draw(1.0f, true, false);
    EXPECT_EQ(queued_texts(DRAW_TEXT_CLIPPED), (std::vector<std::string>{"only"}));
}

TEST_F(ListBox, ClickSelectsTheRowUnderTheMouse) {
    make(125, 5);
    click(150, 100 + 2 * 12 + 5);
    EXPECT_EQ(lb.getsel(), 2);
    EXPECT_STREQ(lb.selected(), "r2");
    click(150, 100 + 3 * 12 + 5, false);  // not selectable: no change
    EXPECT_EQ(lb.getsel(), 2);
    // Seven rows down is past the five rows. A click there clears the selection, unlike the click
    // on the margin below, which leaves it alone.
    click(150, 100 + 7 * 12 + 5);  // below the last row
    EXPECT_EQ(lb.getsel(), -1);
    EXPECT_EQ(lb.selected(), nullptr);
    click(150, 100 + 1 * 12 + 5);
    click(100 + 120 - 2, 100 + 3 * 12 + 5);  // on the right margin, outside the text area
    EXPECT_EQ(lb.getsel(), 1);
}

// The first tick acts at once and the following ones wait: 12 ticks held give steps on ticks 1 and
// 7, and a thirteenth tick gives the third. The delay is not restarted by letting go or by
// changing to the other button.
TEST_F(ListBox, HeldScrollButtonActsEverySixTicks) {
    make(125, 30);
    hold(225, 100 + 125 - 5, 12);  // the down button
    EXPECT_EQ(shown().front(), "r2");
    hold(225, 100 + 125 - 5, 1);
    EXPECT_EQ(shown().front(), "r3");
    hold(225, 102, 7);  // the up button, once the last step's delay has run out
    EXPECT_EQ(shown().front(), "r2");
}

// The wheel value is a position, not a distance. Going from -1 to -4 is one change and scrolls one
// row, an unchanged -4 scrolls none, and a higher value scrolls back up.
TEST_F(ListBox, EachWheelChangeScrollsOneRow) {
    make(125, 30);
    const int steps[] = {-1, -4, -4, 0};
    std::vector<std::string> first;
    for (int z : steps) {
        mouse_at(150, 150, 0, z);
        lb.check(false);
        first.push_back(shown().front());
    }
    EXPECT_EQ(first, (std::vector<std::string>{"r1", "r2", "r2", "r1"}));
}

TEST_F(ListBox, KeysMoveTheSelectionOnlyWithTheMouseOverTheList) {
    make(125, 30);
    // With nothing selected the key has no row to start from, so neither the selection nor the
    // page moves.
    input::set_key(KEY_DOWN, true);
    mouse_at(150, 150, 0);
    lb.check(false);
    EXPECT_EQ(lb.getsel(), -1);
    EXPECT_EQ(shown().front(), "r0");

    lb.setsel(0);
    mouse_at(500, 500, 0);
    lb.check(false);
    EXPECT_EQ(lb.getsel(), 0);

    // Over the list: one step every six ticks; the page follows past its ninth row.
    hold_key(KEY_DOWN, 6 * 9);
    EXPECT_EQ(lb.getsel(), 9);
    EXPECT_EQ(shown().front(), "r1");
    hold_key(KEY_UP, 6 * 9 + 1);
    EXPECT_EQ(lb.getsel(), 0);
    EXPECT_EQ(shown().front(), "r0");
}

// There are more steps than rows to move over in both directions, so the selection has to stop at
// the ends. All five rows fit on the page, so the page never scrolls.
TEST_F(ListBox, KeysStopAtTheFirstAndLastRows) {
    make(125, 5);
    lb.setsel(3);
    hold_key(KEY_DOWN, 6 * 4);
    EXPECT_EQ(lb.getsel(), 4);
    EXPECT_STREQ(lb.selected(), "r4");
    EXPECT_EQ(shown().front(), "r0");
    hold_key(KEY_UP, 6 * 8);
    EXPECT_EQ(lb.getsel(), 0);
    EXPECT_STREQ(lb.selected(), "r0");
}

// The index is kept as given and compared with the rows only when the selection is read, so one
// set early becomes valid once its row is added.
TEST_F(ListBox, SelectionOutsideTheRowsIsNone) {
    lb.init(100, 100, 130, 125);
    lb.setsel(0);  // chosen before the rows exist, as a screen may do
    EXPECT_EQ(lb.selected(), nullptr);
    lb.additem("first");
    lb.additem("second");
    EXPECT_STREQ(lb.selected(), "first");
    for (int bad : {2, 7, 32767}) {
        lb.setsel(bad);
        EXPECT_EQ(lb.selected(), nullptr) << bad;
    }
    // Negative values and values above 32767 become -1. Cut down to 16 bits instead, 70000 would
    // turn into 4464 and -40000 into 25536, which could name real rows in a long list.
    for (int bad : {-2, -40000, 40000, 70000}) {
        lb.setsel(bad);
        EXPECT_EQ(lb.getsel(), -1) << bad;
        EXPECT_EQ(lb.selected(), nullptr) << bad;
    }
    // A selection past the rows moves nothing with the keys.
    lb.setsel(7);
    input::set_key(KEY_UP, true);
    mouse_at(150, 105, 0);
    lb.check(false);
    EXPECT_EQ(lb.getsel(), 7);
}

// Rows past 32767 are dropped without an error, which leaves 32766 as the last valid index. After
// clear, selected() returns null, but getitem() gives an empty string for a row that does not
// exist.
TEST_F(ListBox, RowCountStopsAtItsLimit) {
    make(125, 0);
    for (int i = 0; i < 32767 + 5; ++i) lb.additem("row");
    EXPECT_EQ(lb.size(), 32767);
    lb.scroll_to_end();
    EXPECT_EQ(shown().size(), 10u);
    lb.setsel(32766);
    EXPECT_STREQ(lb.selected(), "row");
    lb.clear();
    EXPECT_EQ(lb.size(), 0);
    EXPECT_EQ(lb.selected(), nullptr);
    EXPECT_STREQ(lb.getitem(0), "");
}

// Bytes are compared, so the capital in "B2" (66) comes before "a" (97), and duplicates are kept.
// The selection stays at index 1 and does not follow its text: it named "B2" before the sort and
// names "a" after it.
TEST_F(ListBox, SortOrdersRowsByByteAndResetsTheTickCounter) {
    make(125, 0);
    for (const char* s : {"b", "B2", "a", "a"}) lb.additem(s);
    lb.setsel(1);
    counter.store(17);
    lb.sort();
    EXPECT_EQ(counter.load(), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"B2", "a", "a", "b"}));
    EXPECT_EQ(lb.getsel(), 1);
    EXPECT_STREQ(lb.selected(), "a");
}

// Rows are queued from the newest up: r2 at y = 213 touches the bottom edge and r0 ends two rows
// higher, at 189.
TEST_F(ListBox, ReverseOrderPutsTheNewestRowAtTheBottom) {
    make(125, 3);
    lb.draw(0.2f, true, true);
    ASSERT_EQ(drawqueue.size(), 4u);  // the backdrop and the three rows, no frame
    EXPECT_EQ(drawqueue[0].type, 17);
    EXPECT_FLOAT_EQ(drawqueue[0].alpha, 0.0f);
    EXPECT_EQ(drawqueue[1].str, "r2");
    EXPECT_EQ(drawqueue[1].y, 100 + 125 - 12);
    EXPECT_EQ(drawqueue[3].str, "r0");
    EXPECT_EQ(drawqueue[3].y, 100 + 125 - 36);
}

}  // namespace
