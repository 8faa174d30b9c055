/*
 * Drives LogWriter through real files in a temporary folder and through captured standard output.
 * A fake clock sets the time, so the stamps in the files can be compared literally. The file tests
 * first ask logNumbers which numbers were handed out and then read those files back, so none
 * relies on a fixed starting number. The last three tests show that file and display have separate
 * limits and are switched on separately.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/LogWriter.h"
#include "corvel/lowlevel/GlobalSettings.h"
#include "fake_clock.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LogWriterTest : public FakeTime {
protected:
    // The log files in the folder, by the number in their names.
    std::vector<int> logNumbers() const {
        std::vector<int> out;
        for (const auto& e : fs::directory_iterator(dir.path)) {
            std::string name = e.path().filename().string();
            int n = 0;
            // The prefix "corvel_log" takes 10 characters and ".txt" takes 4, so
            // "corvel_log12.txt" (16 long) gives substr(10, 2), which is "12".
            if (name.rfind("corvel_log", 0) == 0 &&
                cvlink::GlobalSettings::strToInt(name.substr(10, name.size() - 14), n))
                out.push_back(n);
        }
        // A directory iterator promises no order, and the tests take nums[0] as the lowest number.
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string read(int n) {
        std::ifstream in("corvel_log" + std::to_string(n) + ".txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static size_t countLines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

    InTempDir dir;
};

TEST_F(LogWriterTest, FilesAreNumberedInOrderAndMadeOnlyWhenEnabled) {
    cvlink::LogWriter a, b, c;
    EXPECT_TRUE(logNumbers().empty());
    a.enableLogging();
    b.enableLogging();
    c.enableLogging();
    const std::vector<int> nums = logNumbers();
    ASSERT_EQ(nums.size(), 3u);
    EXPECT_EQ(nums[1], nums[0] + 1);
    EXPECT_EQ(nums[2], nums[0] + 2);
    // The header names how many writers exist at that moment.
    EXPECT_EQ(read(nums[0]), "Corvel log " + std::to_string(nums[0] + 3) + "\n");
}

TEST_F(LogWriterTest, LinesCarryTheStampAndTheLimitHolds) {
    cvlink::LogWriter w;
    w.enableLogging();
    const int n = logNumbers().at(0);
    // 100005 ms is 100 s and 5 ms; the milliseconds are not padded, hence "100.5" below.
    clock.setMs(100005);
    w.writeLog("first");
    w.enableLogging();  // a second call neither empties the file nor resets the count
    std::string text = read(n);
    EXPECT_NE(text.find("\n100.5: first\n"), std::string::npos);

    // With "first" this makes 4095 entries. The header brings the count to 4096 line ends, and the
    // notice after them has none.
    for (int i = 1; i < 4095; ++i) w.writeLog("line");
    text = read(n);
    EXPECT_EQ(countLines(text), 4096u);
    const std::string notice = "Max number of log entries written. Further errors will be ignored.";
    ASSERT_GE(text.size(), notice.size());
    EXPECT_EQ(text.substr(text.size() - notice.size()), notice);
    w.writeLog("too many");
    EXPECT_EQ(read(n), text);
}

TEST_F(LogWriterTest, DisplayShowsTextWithoutStamp) {
    cvlink::LogWriter w;
    w.enableLogging();
    w.displayLogEvents();
    clock.setMs(7000);
    testing::internal::CaptureStdout();
    w.writeLog("hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
    EXPECT_NE(read(logNumbers().at(0)).find("7.0: hello\n"), std::string::npos);
}

TEST_F(LogWriterTest, DisplayLimit) {
    cvlink::LogWriter w;
    w.displayLogEvents();
    // After 4095 entries "last" is the 4096th: it is still shown and brings the notice, while
    // "ignored" prints nothing.
    for (int i = 1; i < 4096; ++i) w.writeLog("x");
    testing::internal::CaptureStdout();
    w.writeLog("last");
    w.writeLog("ignored");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "last\nMax number of log entries displayed. Further errors will be ignored.");
}

TEST_F(LogWriterTest, EntriesCountWhileBothOutputsAreOff) {
    cvlink::LogWriter shown, filed;
    for (int i = 0; i < 5000; ++i) {
        shown.writeLog("x");
        filed.writeLog("x");
    }
    // Turning the display on keeps the count, so the 5000 unseen entries have already used up its
    // limit.
    shown.displayLogEvents();
    testing::internal::CaptureStdout();
    shown.writeLog("unseen");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    filed.enableLogging();  // the count starts again
    filed.writeLog("seen");
    EXPECT_NE(read(logNumbers().at(0)).find(": seen\n"), std::string::npos);
}

}  // namespace
