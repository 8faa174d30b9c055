/*
 * Starts and joins pthreads, wraps a pthread mutex and reads the system clocks. startThread packs
 * the function and its argument into a heap record, which trampoline unpacks on the new thread
 * because pthread_create hands over a single pointer. Handles and mutexes carry a flag that is
 * tested before the pthread object is touched, so a handle must be started before it is joined and
 * a mutex created before it is locked.
 */
#include "platform/threads.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include <sched.h>

namespace qv::thread {

namespace {

struct StartRecord {
    ThreadFunc fn;
    void* arg;
};

void* trampoline(void* p) {
    StartRecord rec = *static_cast<StartRecord*>(p);
    // Freed before the function runs, so the record is not held for the whole life of the thread.
    delete static_cast<StartRecord*>(p);
    rec.fn(rec.arg);
    return nullptr;
}

// glibc gives the GNU strerror_r (returns a pointer), other libcs the XSI one.
[[maybe_unused]] const char* pickText(const char* gnu, const char*) { return gnu; }
[[maybe_unused]] const char* pickText(int xsi, const char* buf) { return xsi == 0 ? buf : ""; }

}  // namespace

bool startThread(ThreadHandle& handle, ThreadFunc fn, void* arg, int& err) {
    auto* rec = new (std::nothrow) StartRecord{fn, arg};
    if (!rec) {
        err = ENOMEM;
        return false;
    }
    err = pthread_create(&handle.id, nullptr, trampoline, rec);
    if (err != 0) {
        // No thread took over the record, so it still belongs to this function; after a success
        // trampoline frees it.
        delete rec;
        handle.valid = false;
        return false;
    }
    handle.valid = true;
    return true;
}

bool joinThread(ThreadHandle& handle, int& err) {
    if (!handle.valid) {
        err = ESRCH;
        return false;
    }
    err = pthread_join(handle.id, nullptr);
    // Cleared even when the join fails, so a second join returns ESRCH without handing a used id
    // to pthread_join.
    handle.valid = false;
    return err == 0;
}

int Mutex::create() {
    if (created_) return EBUSY;
    int rc = pthread_mutex_init(&m_, nullptr);
    created_ = (rc == 0);
    return rc;
}

int Mutex::lock() { return created_ ? pthread_mutex_lock(&m_) : EINVAL; }

int Mutex::tryLock() { return created_ ? pthread_mutex_trylock(&m_) : EINVAL; }

int Mutex::unlock() { return created_ ? pthread_mutex_unlock(&m_) : EINVAL; }

int Mutex::destroy() {
    if (!created_) return EINVAL;
    int rc = pthread_mutex_destroy(&m_);
    // A failed destroy leaves the mutex marked as created, so it can still be unlocked and
    // destroyed later.
    if (rc == 0) created_ = false;
    return rc;
}

void sleepMs(int64_t ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    // When a signal interrupts the sleep, nanosleep stores the time left in left, so the next
    // round sleeps just the remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void yieldNow() { sched_yield(); }

bool clockFrequency(int64_t& countsPerSecond) {
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return false;
    countsPerSecond = 1000000000;  // readings are in nanoseconds
    return true;
}

bool clockRead(int64_t& counts) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    counts = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

int64_t epochSeconds() { return static_cast<int64_t>(::time(nullptr)); }

std::string systemErrorText(int code) {
    char buf[256] = {0};
    return pickText(strerror_r(code, buf, sizeof buf), buf);
}

}  // namespace qv::thread
