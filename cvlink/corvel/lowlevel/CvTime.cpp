/*
 * Turns a monotonic counter into seconds and milliseconds and measures the time since a stored
 * stamp. The constructor derives the ticks per millisecond that every later reading is divided by.
 * updateTime, setTime and addTime move the stamp, and timeElapsed compares it with a fresh
 * reading.
 */
#include "corvel/lowlevel/CvTime.h"

#include <atomic>

#include "corvel/lowlevel/GlobalSettings.h"
#include "platform/threads.h"

using cvlink::GlobalSettings;

namespace {

// Null selects the platform clock. The pointer is not owned, so an installed source must outlive
// its use here.
std::atomic<cvlink::ClockSource*> g_clock{nullptr};

bool readFrequency(int64_t& f) {
    cvlink::ClockSource* c = g_clock.load();
    return c ? c->frequency(f) : qv::thread::clockFrequency(f);
}

bool readCounter(int64_t& n) {
    cvlink::ClockSource* c = g_clock.load();
    return c ? c->read(n) : qv::thread::clockRead(n);
}

}  // namespace

void CvTime::setClockSource(cvlink::ClockSource* clock) { g_clock.store(clock); }

CvTime::CvTime() : reading(0), ticksPerMs(0), stampSec(0), stampMs(0) {
    int64_t frequency = 0;
    if (!readFrequency(frequency)) GlobalSettings::handleError("CvTime::CvTime(): QueryPerformanceFrequency() failed!");
    if (frequency == 0)
        GlobalSettings::handleError("CvTime::CvTime(): The high performance counter is updating zero times per second!");
    // A counter at 10,000,000 per second gives 10,000 ticks per millisecond; below 1000 the
    // quotient is 0, which getCurrentTime could not divide by.
    ticksPerMs = static_cast<int64_t>(static_cast<uint64_t>(frequency) / 1000u);
    if (ticksPerMs == 0)
        GlobalSettings::handleError("CvTime::CvTime(): The high performance counter is updating less than 1000 x per sec");
}

void CvTime::getCurrentTime(uint32_t& seconds, uint16_t& milliseconds) {
    if (!readCounter(reading)) GlobalSettings::handleError("CvTime::updateTime(): Couldn't access the high res timer.");
    reading = static_cast<int64_t>(static_cast<uint64_t>(reading) / static_cast<uint64_t>(ticksPerMs));
    seconds = static_cast<uint32_t>(static_cast<uint64_t>(reading) / 1000u);
    milliseconds = static_cast<uint16_t>(static_cast<uint64_t>(reading) % 1000u);
}

void CvTime::updateTime() { getCurrentTime(stampSec, stampMs); }

uint32_t CvTime::timeElapsed() {
    uint32_t nowSec = 0;
    uint16_t nowMs = 0;
    getCurrentTime(nowSec, nowMs);
    int32_t d = static_cast<int32_t>(nowSec - stampSec);
    // Kept small enough that d * 1000 + 999 fits a signed 32-bit number.
    if (d > 2147482)
        d = 2147482;
    else if (d < 0)
        return 0;
    // The millisecond part may be negative: from 10 s 900 ms to 12 s 100 ms is 2000 + 100 - 900 =
    // 1200. Within one second a slightly later stamp makes r negative, returned as 0.
    const int32_t r = d * 1000 + nowMs - stampMs;
    return r < 0 ? 0 : static_cast<uint32_t>(r);
}

void CvTime::addTime(uint32_t milliseconds) {
    // Whole seconds carry over: 5 s 800 ms plus 1300 gives a total of 2100, so 7 s 100 ms.
    const uint32_t total = milliseconds + stampMs;
    stampSec += total / 1000;
    stampMs = static_cast<uint16_t>(total % 1000);
}

void CvTime::setTime(uint32_t seconds, uint16_t milliseconds) {
    stampSec = seconds;
    stampMs = milliseconds;
}
