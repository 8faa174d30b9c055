// The library's lock: a plain platform mutex whose every failure ends the
// program, since a lock that does not work leaves nothing safe to do.
#pragma once

#include "corvel/lowlevel/Object.h"
#include "platform/threads.h"

namespace cvlink {

class CvMutex : public Object {
public:
    CvMutex();
    ~CvMutex() override;
    CvMutex(const CvMutex&) = delete;
    CvMutex& operator=(const CvMutex&) = delete;

    // Waits without time limit until the mutex is held.
    void enterLock();
    // Takes the mutex only when nobody holds it; false when somebody does.
    bool tryEnterLock();
    void exitLock();

private:
    qv::thread::Mutex handle;
};

// Holds a CvMutex for one scope.
class CvLock {
public:
    explicit CvLock(CvMutex& m) : mutex(m) { mutex.enterLock(); }
    ~CvLock() { mutex.exitLock(); }
    CvLock(const CvLock&) = delete;
    CvLock& operator=(const CvLock&) = delete;

private:
    CvMutex& mutex;
};

}  // namespace cvlink
