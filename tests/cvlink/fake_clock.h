// A clock for CvTime that moves only when a test says so. Socket threads read
// it while the test moves it, so every field is atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>

#include "corvel/lowlevel/CvTime.h"

class FakeClock : public cvlink::ClockSource {
public:
    bool frequency(int64_t& f) override {
        f = countsPerSecond;
        return frequencyWorks;
    }
    bool read(int64_t& n) override {
        n = counts;
        return readWorks;
    }
    void setMs(int64_t ms) { counts = ms * (countsPerSecond / 1000); }
    void advanceMs(int64_t ms) { counts += ms * (countsPerSecond / 1000); }

    std::atomic<int64_t> countsPerSecond{1000};
    std::atomic<int64_t> counts{0};
    std::atomic<bool> frequencyWorks{true};
    std::atomic<bool> readWorks{true};
};

// Every CvTime made in a test of this fixture runs on the fake clock.
class FakeTime : public testing::Test {
protected:
    void SetUp() override { CvTime::setClockSource(&clock); }
    void TearDown() override { CvTime::setClockSource(nullptr); }

    FakeClock clock;
};
