// Threads, mutexes, sleeping and the monotonic clock for the connection library.
// A thin POSIX layer: every call reports failure by its result and an errno-style
// code, and the callers decide what a failure means.
#pragma once

#include <cstdint>
#include <string>

#include <pthread.h>

namespace qv::thread {

// A thread runs one function with one pointer argument; its return value is dropped.
using ThreadFunc = unsigned (*)(void* arg);

struct ThreadHandle {
    pthread_t id{};
    bool valid = false;
};

// Starts fn(arg) on a new thread. On failure returns false with the code in err.
bool startThread(ThreadHandle& handle, ThreadFunc fn, void* arg, int& err);
// Waits without time limit for the thread to end and releases its handle.
bool joinThread(ThreadHandle& handle, int& err);

// A plain, non-recursive mutex. Every call returns 0 or an errno-style code.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    int create();
    int lock();
    // 0 when taken, EBUSY when another thread holds it, or another code.
    int tryLock();
    int unlock();
    int destroy();

private:
    pthread_mutex_t m_{};
    bool created_ = false;
};

// Suspends the calling thread for at least ms milliseconds (0 yields).
void sleepMs(int64_t ms);
void yieldNow();

// The monotonic counter: counts since an arbitrary origin that never go back.
bool clockFrequency(int64_t& countsPerSecond);
bool clockRead(int64_t& counts);

// Wall-clock seconds since 1970.
int64_t epochSeconds();

// The system's text for an errno-style code; empty when it has none.
std::string systemErrorText(int code);

}  // namespace qv::thread
