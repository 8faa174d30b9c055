// Bitmap sets loaded from real folders.
#include <gtest/gtest.h>

#include "core/ostrel.h"
#include "platform/ol.h"
#include "present/draw.h"
#include "testdir.h"

namespace {

class BitmapSets : public ::testing::Test {
protected:
    // Switched on once, before the first test of the suite, so that bitmap calls are recorded and
    // can be read back through ol::Recorder.
    static void SetUpTestSuite() { ol::Setup::UseRecordingBackend(true); }
    static std::vector<std::string> names(const bitmapdat& s) {
        std::vector<std::string> out;
        // For a name without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name
        // is kept.
        for (const auto& f : s.filenames) out.push_back(f.substr(f.rfind('/') + 1));
        return out;
    }
    TempDir dir;
};

TEST_F(BitmapSets, NumberedInByteOrderOfNames) {
    // The files hold just the letter x, so the checks rest on names and counts, not on pixels.
    for (const char* n : {"set1/b.png", "set1/B2.png", "set1/a.png", "set2/frame1.png", "set2/frame2.png",
                          "set2/frame10.png"})
        write_file(n, "x");
    bitmapdat one, two;
    one.load("set1");
    two.load("set2");
    // Capital B (66) comes before a (97). In the second set the dot (46) puts frame1.png before
    // frame10.png (0 is 48), which in turn precedes frame2.png because 1 sorts before 2. Picture
    // numbers follow this order, so unpadded file names do not count up as a reader expects.
    EXPECT_EQ(names(one), (std::vector<std::string>{"B2.png", "a.png", "b.png"}));
    EXPECT_EQ(names(two), (std::vector<std::string>{"frame1.png", "frame10.png", "frame2.png"}));
    EXPECT_EQ(one.size, 3);
    EXPECT_EQ(one.b.size(), 3u);
    one.destroy();
    two.destroy();
}

TEST_F(BitmapSets, FoldersAndDotFilesTakeNoNumber) {
    write_file("set/00.png", "x");
    write_file("set/.hidden", "x");
    write_file("set/sub/01.png", "x");
    write_file("set/02.png", "x");
    bitmapdat s;
    s.load("set");
    // 02.png gets number 1, not 2: the hidden file and the picture in the subfolder leave no gap.
    EXPECT_EQ(names(s), (std::vector<std::string>{"00.png", "02.png"}));
    s.destroy();
}

TEST_F(BitmapSets, OutOfRangeFallsBackWithItsLogLines) {
    for (int i = 0; i < 5; ++i) write_file("tiles/0" + std::to_string(i) + ".png", "x");
    bitmapdat s;
    s.load("tiles");
    s.name = "land tiles";
    // The log is compared as a whole below, so it has to start empty. The name is set first
    // because each message quotes it.
    ostdebug("-CLEAR-");
    EXPECT_EQ(s.bmp(5), s.b[0]);
    EXPECT_EQ(s.bmp(-1), s.b[0]);
    drawqueue.clear();
    // bmp must return something and falls back to picture 0, but draw can simply queue nothing.
    // Its message therefore lacks the closing sentence about bitmap 0.
    s.draw(7, 0, 0, 1.0f);
    EXPECT_TRUE(drawqueue.empty());
    s.draw(4, 3, 4, 0.5f);
    ASSERT_EQ(drawqueue.size(), 1u);
    EXPECT_EQ(drawqueue[0].bmp, s.b[4]);
    // The queued record points at a picture of this set, so it is dropped before the set is
    // destroyed.
    drawqueue.clear();
    EXPECT_EQ(read_file("ostdebug.txt"),
              "DRAWING ERROR:\nERROR! Tried to access bitmap 5 of land tiles, but size is 5.  Using bitmap 0.\n"
              "DRAWING ERROR:\nERROR! Tried to access bitmap -1 of land tiles, but size is 5.  Using bitmap 0.\n"
              "DRAWING ERROR:\nERROR! Tried to access bitmap 7 of land tiles, but size is 5\n");
    s.destroy();
}

TEST_F(BitmapSets, MissingPictureIsLoggedOnceOverManyTicks) {
    write_file("tiles/00.png", "x");
    bitmapdat s, other;
    s.load("tiles");
    other.load("tiles");
    s.name = "land tiles";
    other.name = "sea tiles";
    ostdebug("-CLEAR-");
    // Fifteen bad accesses leave two lines. A number is reported once for each set, whether bmp or
    // draw met it first, so draw(3) stays silent after bmp(3), while the other set still logs its
    // own 3.
    for (int tick = 0; tick < 5; ++tick) {
        s.bmp(3);
        s.draw(3, 0, 0, 1.0f);
        other.bmp(3);
    }
    drawqueue.clear();
    EXPECT_EQ(read_file("ostdebug.txt"),
              "DRAWING ERROR:\nERROR! Tried to access bitmap 3 of land tiles, but size is 1.  Using bitmap 0.\n"
              "DRAWING ERROR:\nERROR! Tried to access bitmap 3 of sea tiles, but size is 1.  Using bitmap 0.\n");
    s.destroy();
    other.destroy();
}

TEST_F(BitmapSets, EmptySetHandsOutABlankPicture) {
    bitmapdat s;
    s.load("no/such/folder");
    EXPECT_EQ(s.size, 0);
    // With no picture 0 to fall back on, bmp still returns a non-null bitmap, so a caller can blit
    // the result without testing it.
    ol::Bitmap* b = s.bmp(0);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsValid());
    ol::Recorder::Clear();
    b->Blit(0, 0);  // draws nothing
    EXPECT_TRUE(ol::Recorder::Calls().empty());
}

TEST_F(BitmapSets, RefilledSetHoldsTheLastFillingOnly) {
    write_file("set/0.png", "x");
    write_file("set/1.png", "x");
    bitmapdat s;
    for (int i = 0; i < 3; ++i) {
        // The first round destroys a set that was never loaded, the later ones a full one.
        // Clearing filenames is a separate step here; without a fresh start on each round, three
        // fillings of two pictures could add up to six.
        s.destroy();
        s.filenames.clear();
        s.load("set");
    }
    EXPECT_EQ(s.size, 2);
    EXPECT_EQ(s.b.size(), 2u);
    s.destroy();
    EXPECT_EQ(s.size, 0);
    EXPECT_TRUE(s.b.empty());
}

}  // namespace
