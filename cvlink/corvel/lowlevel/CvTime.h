// The library's millisecond time stamp and stopwatch, on a monotonic counter.
#pragma once

#include <cstdint>

#include "corvel/lowlevel/Object.h"

namespace cvlink {

// Where every CvTime reads its counter. The platform's monotonic clock serves
// unless another source is installed (tests use one they can move by hand).
class ClockSource : public Object {
public:
    virtual bool frequency(int64_t& countsPerSecond) = 0;
    virtual bool read(int64_t& counts) = 0;
};

}  // namespace cvlink

class CvTime : public cvlink::Object {
public:
    CvTime();
    ~CvTime() override = default;

    void getCurrentTime(uint32_t& seconds, uint16_t& milliseconds);
    void updateTime();
    // Milliseconds from the stamp to now; 0 for a stamp in the future.
    uint32_t timeElapsed();
    void addTime(uint32_t milliseconds);
    void setTime(uint32_t seconds, uint16_t milliseconds);
    uint32_t getSeconds() const { return stampSec; }
    uint16_t getMilliseconds() const { return stampMs; }

    // Installs a clock for every CvTime made or read from now on; null puts the
    // platform's clock back.
    static void setClockSource(cvlink::ClockSource* clock);

private:
    int64_t reading;
    int64_t ticksPerMs;
    uint32_t stampSec;
    uint16_t stampMs;
};
