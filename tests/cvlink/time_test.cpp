/*
 * Checks CvTime, a stamp in seconds and milliseconds whose age is measured on a performance
 * counter. The tests drive a fake clock to get exact values, except the last, which runs on the
 * real one. updateTime() stamps the present, setTime() and addTime() place or move the stamp, and
 * timeElapsed() gives the milliseconds since then.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "corvel/lowlevel/CvTime.h"
#include "fake_clock.h"
#include "platform/threads.h"

namespace {

using CvTimeFake = FakeTime;

TEST_F(CvTimeFake, StampAndElapsed) {
    clock.setMs(50000);
    CvTime t;
    EXPECT_EQ(t.getSeconds(), 0u);
    EXPECT_EQ(t.getMilliseconds(), 0u);
    t.updateTime();
    EXPECT_EQ(t.getSeconds(), 50u);
    EXPECT_EQ(t.timeElapsed(), 0u);
    clock.advanceMs(1500);
    EXPECT_EQ(t.timeElapsed(), 1500u);

    t.updateTime();
    t.addTime(2000);
    // The stamp lies 2000 ms ahead: after 1999 ms it is still to come and after one more it is
    // just reached, so both read 0.
    for (int64_t step : {1999, 1}) {
        clock.advanceMs(step);
        EXPECT_EQ(t.timeElapsed(), 0u);
    }
    clock.advanceMs(1);
    EXPECT_EQ(t.timeElapsed(), 1u);
}

TEST_F(CvTimeFake, AddAndSetTime) {
    CvTime t;
    t.setTime(10, 700);
    // 700 + 2500 = 3200 ms: 3 seconds carry over to make 13, and 200 ms remain.
    t.addTime(2500);
    EXPECT_EQ(t.getSeconds(), 13u);
    EXPECT_EQ(t.getMilliseconds(), 200u);
}

TEST_F(CvTimeFake, ElapsedIsNeverNegativeAndClamped) {
    struct Case {
        int64_t nowMs;
        uint32_t stampSec;
        uint16_t stampMs;
        uint32_t elapsed;
    };
    // The clamped row equals 2147482 * 1000 + 999, so the result stays below 2147483647, the
    // largest signed 32-bit value.
    const Case cases[] = {
        {5000, 6, 0, 0},                        // stamp a second ahead
        {5100, 5, 200, 0},                      // same second, more milliseconds
        {5100, 4, 900, 200},                    // across a second boundary
        {3000000999LL, 0, 0, 2147482999u},      // far past: clamped
        {2147482000LL, 0, 0, 2147482000u},      // just inside the clamp
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nowMs);
        clock.setMs(c.nowMs);
        CvTime t;
        t.setTime(c.stampSec, c.stampMs);
        EXPECT_EQ(t.timeElapsed(), c.elapsed);
    }
}

TEST_F(CvTimeFake, CounterScale) {
    // ticksPerMs drops the remainder: such a counter runs slightly fast, evenly.
    clock.countsPerSecond = 1000500;
    clock.counts = 0;
    CvTime t;
    t.updateTime();
    // 1000500 / 1000 is cut to 1000 counts per millisecond, so these counts make 1000.5 ms, read
    // as 1000.
    clock.counts = 1000500;  // one real second
    EXPECT_EQ(t.timeElapsed(), 1000u);
}

TEST_F(CvTimeFake, ClockFailuresAreFatal) {
    struct Case {
        int64_t frequency;
        bool frequencyWorks;
        bool readWorks;
        bool construct;  // fails already at construction
        std::string text;
    };
    const Case cases[] = {
        {999, true, true, true,
         "CvTime::CvTime(): The high performance counter is updating less than 1000 x per sec"},
        {0, true, true, true, "CvTime::CvTime(): The high performance counter is updating zero times per second!"},
        {1000, false, true, true, "CvTime::CvTime(): QueryPerformanceFrequency() failed!"},
        {1000, true, false, false, "CvTime::updateTime(): Couldn't access the high res timer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clock.countsPerSecond = c.frequency;
        clock.frequencyWorks = c.frequencyWorks;
        clock.readWorks = c.readWorks;
        testing::internal::CaptureStdout();
        bool threw = false;
        // Both calls stand in the try block because the frequency errors are thrown by the
        // constructor, while a failing read shows only in updateTime(). The thrown value is a
        // plain int, so the printed text is what tells the cases apart.
        try {
            CvTime t;
            t.updateTime();
        } catch (int) {
            threw = true;
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Encountered error: " + c.text + "\n");
    }
}

TEST(CvTimeReal, RunsOnTheMonotonicClock) {
    CvTime t;
    t.updateTime();
    EXPECT_LT(t.timeElapsed(), 1000u);
    // The platform clock moves: poll, bounded.
    uint32_t seen = 0;
    for (int i = 0; i < 2000 && seen < 5; ++i) {
        qv::thread::sleepMs(1);
        seen = t.timeElapsed();
    }
    EXPECT_GE(seen, 5u);
}

}  // namespace
