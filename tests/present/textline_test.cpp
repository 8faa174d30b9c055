// The text line: key sequences, the length limit, Enter, and sideways scrolling.
#include "present/textline.h"

#include "widget_fixture.h"

namespace {

using widgettest::Key;

// Types into text lines through the input queue and checks the text, the scroll and the caret.
// Keys pushed with push_key() or type() wait in the queue until check() handles them in order,
// edits the text at the caret and queues the drawing. check() returns "/NOTHING YET/" until Enter
// hands back a line, which happens only in lines set to clear. Drawing is judged by the entries in
// the global drawqueue, which is cleared before each look.
class TextLine : public widgettest::WidgetTest {};

// Every letter is sent with the scancode of A, because typed text follows the character and not
// the scancode.
Key ch(char c) { return {KEY_A, c}; }
// Each key is a scancode and a character. For these editing keys the scancode decides what
// happens, whatever character comes with it.
const Key kHome{KEY_HOME, 0}, kEnd{KEY_END, 0}, kLeft{KEY_LEFT, 0}, kRight{KEY_RIGHT, 0},
    kBack{KEY_BACKSPACE, 8}, kDel{KEY_DEL, 127}, kIns{KEY_INSERT, 0};

// One sequence of keys and the text it must leave. A limit of 0 means the length isn't limited.
struct SeqCase {
    const char* name;
    std::vector<Key> keys;
    int limit;
    const char* expect;
};

std::vector<Key> text(const char* s) {
    std::vector<Key> k;
    for (; *s; ++s) k.push_back(ch(*s));
    return k;
}

class TextLineKeys : public widgettest::WidgetTest, public ::testing::WithParamInterface<SeqCase> {};

// Every key of a case is typed before one check: all are handled in that tick, in order.
TEST_P(TextLineKeys, SequenceGivesTheText) {
    const SeqCase& c = GetParam();
    _textline line;
    line.init(10, 10, 300, 14, false, c.limit);
    widgettest::push_keys(c.keys);
    EXPECT_EQ(line.check(0.5f), "/NOTHING YET/");
    EXPECT_EQ(line.current_text(), c.expect);
    // The queue is empty after a single check(), so no key was left for a later tick.
    EXPECT_FALSE(input::keypressed());
}

// The caret starts behind the last typed letter. In "abc", two Lefts put it after the a, so
// Backspace leaves "bc". With a limit of 15, typing 20 letters keeps the first 15, and letters
// typed at the front are refused too, since the length is already full. Overwriting still works
// there because it replaces letters and doesn't add length.
INSTANTIATE_TEST_SUITE_P(
    Table, TextLineKeys,
    ::testing::Values(
        SeqCase{"typed", text("abc"), 0, "abc"},
        SeqCase{"home inserts in front", text("abc") + std::vector<Key>{kHome} + text("x"), 0, "xabc"},
        SeqCase{"backspace deletes before the caret", text("abc") + std::vector<Key>{kLeft, kLeft, kBack}, 0,
                "bc"},
        SeqCase{"backspace at the start", text("ab") + std::vector<Key>{kHome, kBack}, 0, "ab"},
        SeqCase{"del at the end", text("ab") + std::vector<Key>{kDel}, 0, "ab"},
        SeqCase{"del at the caret", text("abc") + std::vector<Key>{kHome, kRight, kDel}, 0, "ac"},
        SeqCase{"end appends", text("abc") + std::vector<Key>{kHome, kEnd} + text("d"), 0, "abcd"},
        SeqCase{"left at the start and right at the end", std::vector<Key>{kLeft} + text("ab") +
                                                              std::vector<Key>{kRight} + text("c"),
                0, "abc"},
        SeqCase{"overwrite replaces", text("abcde") + std::vector<Key>{kHome, kRight, kIns} + text("X"), 0,
                "aXcde"},
        SeqCase{"overwrite at the end appends", text("abc") + std::vector<Key>{kIns} + text("d"), 0, "abcd"},
        SeqCase{"limit keeps the first", text("abcdefghijklmnopqrst"), 15, "abcdefghijklmno"},
        SeqCase{"limit is on the length, not the caret",
                text("abcdefghijklmnopqrst") + std::vector<Key>{kHome} + text("xyz"), 15, "abcdefghijklmno"},
        SeqCase{"full text can still be overwritten",
                text("abcdefghijklmnopqrst") + std::vector<Key>{kHome, kIns} + text("XY"), 15,
                "XYcdefghijklmno"},
        SeqCase{"accented letters are not typed", text("a") + std::vector<Key>{{KEY_E, 0xe9}} + text("b"), 0,
                "ab"},
        SeqCase{"scancode acts whatever the character",
                text("ab") + std::vector<Key>{{KEY_BACKSPACE, 0xe8}, {KEY_HOME, 0xe9}} + text("x"), 0, "xa"},
        SeqCase{"other keys are ignored", text("a") + std::vector<Key>{{KEY_F1, 0}, {KEY_TAB, 9}, {KEY_UP, 0}},
                0, "a"}),
    [](const ::testing::TestParamInfo<SeqCase>& i) {
        std::string n = i.param.name;
        // GoogleTest allows only letters, digits and underscores in these names. Spaces and commas
        // are replaced here; a new case with other punctuation would need it replaced too.
        for (char& c : n)
            if (c == ' ' || c == ',') c = '_';
        return n;
    });

TEST_F(TextLine, EnterHandsBackTheLineOnlyWhenItClears) {
    // The two lines differ in the flag passed to init(): false keeps the text when Enter is
    // pressed, true hands it back and clears it.
    _textline keep, chat;
    keep.init(10, 10, 300, 14, false, 0);
    chat.init(10, 40, 300, 14, true, 0);

    type("hi");
    input::push_key(KEY_ENTER, 13);
    EXPECT_EQ(keep.check(1.0f), "/NOTHING YET/");
    EXPECT_EQ(keep.current_text(), "hi");

    drawqueue.clear();
    // Switches to overwrite mode before the line is sent, to show further down that Enter ends
    // that mode.
    input::push_key(KEY_INSERT, 0);
    type("hello");
    input::push_key(KEY_ENTER, 13);
    // check() returns as soon as it meets Enter, so these letters stay in the queue.
    type("next");
    EXPECT_EQ(chat.check(1.0f), "hello");
    EXPECT_TRUE(drawqueue.empty());  // not drawn on the tick it hands back
    EXPECT_EQ(chat.current_text(), "");
    // The keys after Enter wait for the next tick, typed in insert mode again.
    EXPECT_TRUE(input::keypressed());
    EXPECT_EQ(chat.check(1.0f), "/NOTHING YET/");
    EXPECT_EQ(chat.current_text(), "next");
    input::push_key(KEY_HOME, 0);
    type("a");
    chat.check(1.0f);
    // In overwrite mode the a would have replaced the n and given "aext".
    EXPECT_EQ(chat.current_text(), "anext");
}

// The text's x position in the box tells the sideways scroll.
int drawn_offset(_textline& line, int x) {
    // Clearing first leaves only this check's drawing in the queue. The check also handles the
    // keys still waiting, so pushing a key and calling this once gives the scroll after that key.
    // If no text was drawn, the result is -1.
    drawqueue.clear();
    line.check(1.0f);
    for (const drawthing& d : drawqueue)
        if (d.type == 31) return x - d.x;
    return -1;
}

TEST_F(TextLine, TextScrollsFortyPixelsAtATimeToFollowTheCaret) {
    _textline line;
    line.init(20, 10, 60, 14, false, 0);
    std::vector<int> offsets;
    for (int i = 0; i < 30; ++i) {
        type("w");
        offsets.push_back(drawn_offset(line, 20));
        // The caret is behind the last letter while typing, so its place in the box is the width
        // of the text less the scroll.
        const int caret_x = normal.Width(line.current_text()) - offsets.back();
        // The caret stays inside the 60 px box.
        EXPECT_GT(caret_x, 0) << i;
        EXPECT_LE(caret_x, 60) << i;
    }
    EXPECT_EQ(offsets.front(), 0);
    EXPECT_GT(offsets.back(), 0);
    for (size_t i = 1; i < offsets.size(); ++i) {
        // While typing, the scroll is a multiple of 40 and never moves back.
        EXPECT_EQ(offsets[i] % 40, 0);
        EXPECT_GE(offsets[i], offsets[i - 1]);
    }
    input::push_key(KEY_HOME, 0);
    EXPECT_EQ(drawn_offset(line, 20), 0);
    input::push_key(KEY_END, 0);
    // End doesn't keep to steps of 40: it lines the end of the text up with the right edge of the
    // 60 pixel box.
    EXPECT_EQ(drawn_offset(line, 20), normal.Width(line.current_text()) - 60);

    _textline narrow;
    narrow.init(20, 10, 200, 14, false, 0);
    type("ab");
    input::push_key(KEY_HOME, 0);
    input::push_key(KEY_END, 0);
    // The text is narrower than its 200 pixel box, so lining up its end would give a negative
    // scroll; it stays at 0.
    EXPECT_EQ(drawn_offset(narrow, 20), 0);
}

TEST_F(TextLine, CaretIsALineInInsertModeAndAFrameInOverwrite) {
    _textline line;
    line.init(20, 10, 200, 14, false, 0);
    type("abc");
    input::push_key(KEY_LEFT, 0);
    line.check(0.25f);
    // Three entries in order: the box with the alpha given to check(), the text, and the caret
    // last.
    ASSERT_EQ(drawqueue.size(), 3u);
    EXPECT_EQ(drawqueue[0].type, 17);
    EXPECT_FLOAT_EQ(drawqueue[0].alpha, 0.25f);
    EXPECT_EQ(drawqueue[2].type, 24);
    // Left moved the caret from behind the c to behind the b, so it stands one "ab" width into the
    // box.
    EXPECT_EQ(drawqueue[2].x, 20 + normal.Width("ab"));

    drawqueue.clear();
    input::push_key(KEY_INSERT, 0);
    line.check(0.25f);
    ASSERT_EQ(drawqueue.size(), 3u);
    EXPECT_EQ(drawqueue[2].type, 16);
    EXPECT_EQ(drawqueue[2].x, 20 + normal.Width("ab"));
    // In overwrite mode the caret encloses the letter that would be replaced, so it is as wide as
    // the c.
    EXPECT_EQ(drawqueue[2].w, normal.Width("abc") - normal.Width("ab"));
}

}  // namespace
