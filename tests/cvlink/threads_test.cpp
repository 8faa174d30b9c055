/*
 * Tests the platform's threads, mutex and clocks with real threads and real time. A mutex returns
 * 0 or an errno value and works only between create() and destroy(); thread calls return a bool
 * and fill err. Joins come before the counter is read, so all increments are in.
 */
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/threads.h"

namespace {

struct Shared {
    qv::thread::Mutex mutex;
    long counter = 0;
};

unsigned addMany(void* arg) {
    auto* s = static_cast<Shared*>(arg);
    for (int i = 0; i < 20000; ++i) {
        // Unlocked, two threads could read the same value and lose an increment, leaving less than
        // 4 * 20000 = 80000.
        s->mutex.lock();
        ++s->counter;
        s->mutex.unlock();
        if (i % 5000 == 0) qv::thread::yieldNow();
    }
    return 0;
}

TEST(PlatformThreads, ThreadsShareAMutex) {
    Shared s;
    ASSERT_EQ(s.mutex.create(), 0);
    qv::thread::ThreadHandle threads[4];
    int err = 0;
    for (auto& t : threads) ASSERT_TRUE(qv::thread::startThread(t, addMany, &s, err)) << err;
    for (auto& t : threads) EXPECT_TRUE(qv::thread::joinThread(t, err)) << err;
    EXPECT_EQ(s.counter, 80000);
    EXPECT_FALSE(qv::thread::joinThread(threads[0], err)) << "a handle is joined once";
    EXPECT_EQ(s.mutex.destroy(), 0);
}

TEST(PlatformThreads, MutexMisuseIsReported) {
    qv::thread::Mutex m;
    EXPECT_EQ(m.lock(), EINVAL);
    ASSERT_EQ(m.create(), 0);
    EXPECT_EQ(m.create(), EBUSY);
    EXPECT_EQ(m.destroy(), 0);
    EXPECT_EQ(m.unlock(), EINVAL);
}

TEST(PlatformThreads, ClocksAndSleep) {
    int64_t f = 0, a = 0, b = 0;
    ASSERT_TRUE(qv::thread::clockFrequency(f));
    EXPECT_GE(f, 1000);
    ASSERT_TRUE(qv::thread::clockRead(a));
    qv::thread::sleepMs(2);
    ASSERT_TRUE(qv::thread::clockRead(b));
    EXPECT_GE(b - a, 2 * f / 1000) << "sleepMs sleeps at least that long";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The second may turn over between the two reads, so a difference of one is allowed.
    EXPECT_LE(std::abs(qv::thread::epochSeconds() - now), 1);
}

}  // namespace
