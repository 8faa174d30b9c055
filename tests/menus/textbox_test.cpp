// The modal text box: its own key loop, accept and cancel, what it takes and
// what it draws straight to the screen.
#include "menus/fileselect.h"

#include <cstring>

#include "widget_fixture.h"

namespace {

using widgettest::Key;

// Queues key presses, calls text_box and checks the status it returns, the buffer it leaves and
// the draw calls it records. The keys must be queued before the call, because text_box returns
// only once it has accepted or cancelled. A table of BoxCase rows covers text and status, while
// the TextBoxDrawing tests read ol::Recorder to check drawing order, counts and positions. The
// global counter, gamestatus and current_resolution are set by the tests as input to the box.
class TextBoxDrawing : public widgettest::WidgetTest {};

// leng is the most characters the box takes, so 16 letters at 15 lose the last one. With spaces at
// 0 a typed space is dropped, and "a b" becomes "ab".
struct BoxCase {
    const char* name;
    const char* initial;
    std::vector<Key> keys;
    int leng, spaces;
    const char* expect;
    textbox_status status;
};

// Letters, digits and underscores all go out as KEY_A with their own character, so the expected
// texts hold only if the box goes by the character and not by the key code. Enter ends the list
// unless another ending is given.
std::vector<Key> typed(const char* s, std::vector<Key> after = {{KEY_ENTER, 13}}) {
    std::vector<Key> k;
    for (; *s; ++s) k.push_back({*s == ' ' ? KEY_SPACE : KEY_A, *s});
    k.insert(k.end(), after.begin(), after.end());
    return k;
}
const Key kEnter{KEY_ENTER, 13}, kEsc{KEY_ESC, 27}, kBack{KEY_BACKSPACE, 8};


class TextBox : public widgettest::WidgetTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(TextBox, KeysGiveTheTextAndTheStatus) {
    const BoxCase& c = GetParam();
    char buf[64];
    std::strcpy(buf, c.initial);
    widgettest::push_keys(c.keys);
    // Any non-zero start would do: the zero checked below then has to come from the call.
    counter.store(33);
    EXPECT_EQ(text_box(240, 200, 161, 35, buf, c.leng, c.spaces, "Name your saved game"), c.status);
    EXPECT_STREQ(buf, c.expect);
    EXPECT_EQ(counter.load(), 0);
}

// Both cancel rows and the row that types _CANCEL_ leave the same buffer, so only the status tells
// a cancel from a name.
INSTANTIATE_TEST_SUITE_P(
    Table, TextBox,
    ::testing::Values(
        BoxCase{"typed", "", typed("game1"), 15, 0, "game1", TEXTBOX_ENTERED},
        BoxCase{"prefilled and backspaced", "New Profile", {kBack, kBack, kBack, kEnter}, 35, 1, "New Prof",
                TEXTBOX_ENTERED},
        BoxCase{"backspace on empty", "", std::vector<Key>{kBack} + typed("x"), 15, 0, "x", TEXTBOX_ENTERED},
        BoxCase{"enter on empty keeps it open", "", std::vector<Key>{kEnter} + typed("a"), 15, 0, "a", TEXTBOX_ENTERED},
        BoxCase{"esc on empty", "", {kEsc}, 15, 0, "_CANCEL_", TEXTBOX_CANCELLED},
        BoxCase{"esc with text", "abc", typed("de", {kEsc}), 15, 0, "_CANCEL_", TEXTBOX_CANCELLED},
        BoxCase{"typed cancel word is a name", "", typed("_CANCEL_"), 15, 0, "_CANCEL_", TEXTBOX_ENTERED},
        BoxCase{"no spaces", "", typed("a b"), 15, 0, "ab", TEXTBOX_ENTERED},
        BoxCase{"spaces", "", typed("a b"), 18, 1, "a b", TEXTBOX_ENTERED},
        BoxCase{"limit", "", typed("abcdefghijklmnop"), 15, 0, "abcdefghijklmno", TEXTBOX_ENTERED},
        BoxCase{"arrows and non-printables", "m",
                {{KEY_LEFT, 0}, {KEY_UP, 0}, {KEY_TAB, 9}, {KEY_E, 0xe9}, {KEY_F1, 0}, {KEY_DEL, 127}, kEnter},
                15, 0, "m", TEXTBOX_ENTERED}),
    [](const ::testing::TestParamInfo<BoxCase>& i) {
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two rows must not differ only in a space or hyphen.
        std::string n = i.param.name;
        for (char& c : n)
            if (c == ' ' || c == '-') c = '_';
        return n;
    });

int count(ol::DrawCall::Op op) {
    int n = 0;
    for (const ol::DrawCall& c : ol::Recorder::Calls()) n += c.op == op;
    return n;
}

// Drawn over the kept frame: no fill of the whole screen, one box per key,
// shown at once except after Esc.
TEST_F(TextBoxDrawing, BoxIsPresentedAfterEveryKeyButTheCancel) {
    char buf[16] = "";
    widgettest::push_keys({{KEY_A, 'a'}, {KEY_B, 'b'}, kEsc});
    EXPECT_EQ(text_box(240, 200, 170, 20, buf, 18, 1), TEXTBOX_CANCELLED);
    EXPECT_EQ(count(ol::DrawCall::FILL), 0);
    // One opening draw plus one for each of the three keys makes 4; the draw after Esc is not
    // presented, which leaves 3 refreshes.
    EXPECT_EQ(count(ol::DrawCall::RECT_FILL), 4);
    EXPECT_EQ(count(ol::DrawCall::RECT_OUTLINE), 4);
    EXPECT_EQ(count(ol::DrawCall::REFRESH), 3);
    std::vector<std::string> texts;
    for (const ol::DrawCall& c : ol::Recorder::Calls())
        if (c.op == ol::DrawCall::TEXT) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "a", "ab", "_CANCEL_"}));
}

// The main loop does not run while the box waits: the box itself sees the
// window closed, gives up as on Esc and leaves the rest of the typing alone.
TEST_F(TextBoxDrawing, WindowClosedEndsTheBoxAsACancel) {
    char buf[16] = "old";
    widgettest::push_keys(typed("new"));
    global.gamestatus = SCREEN_QUIT;
    counter.store(5);
    EXPECT_EQ(text_box(240, 200, 161, 35, buf, 15, 0, "Name your saved game"), TEXTBOX_CANCELLED);
    // gamestatus is global, and the EXPECT above does not end the test on failure, so this line
    // still puts it back.
    global.gamestatus = SCREEN_MENU;
    EXPECT_STREQ(buf, "_CANCEL_");
    EXPECT_TRUE(input::keypressed());
    EXPECT_EQ(counter.load(), 0);
}

TEST_F(TextBoxDrawing, BoxTextIsPlacedInWindowPixels) {
    global.current_resolution = 1;
    char buf[40] = "abc";
    input::push_key(KEY_ENTER, 13);
    EXPECT_EQ(text_box(200, 200, 240, 40, buf, 35, 1, "Name the AI profile:"), TEXTBOX_ENTERED);
    std::vector<ol::DrawCall> texts, boxes;
    for (const ol::DrawCall& c : ol::Recorder::Calls()) {
        if (c.op == ol::DrawCall::TEXT) texts.push_back(c);
        if (c.op == ol::DrawCall::RECT_FILL) boxes.push_back(c);
    }
    // The label and the text are drawn in turn, once on opening and once after Enter, which makes
    // 4. At this resolution the origin 200 becomes 256 for text, a factor of 1.28. ASSERT guards
    // the indexing below.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Name the AI profile:");
    EXPECT_EQ(texts[0].x, 256 + 3);
    EXPECT_EQ(texts[0].y, 256 + 3 + normal.Height("Name the AI profile:"));
    EXPECT_EQ(texts[1].text, "abc");
    EXPECT_EQ(texts[1].y, 256 + 19 + normal.Height("abc") + 4);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].x, 200);  // the box itself stays in logical pixels
    EXPECT_EQ(boxes[0].w, 240);
    EXPECT_EQ(boxes[0].color, ol::Rgba(0, 0, 0, 255));
}

}  // namespace
