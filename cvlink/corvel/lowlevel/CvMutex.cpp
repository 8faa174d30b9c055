/*
 * Forwards each lock operation to the platform mutex and passes every failing return code to
 * GlobalSettings::handleError, which throws, so callers get no error codes to check.
 */
#include "corvel/lowlevel/CvMutex.h"

#include <cerrno>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

CvMutex::CvMutex() {
    const int rc = handle.create();
    if (rc != 0) GlobalSettings::handleError("CvMutex::CvMutex() CreateMutex " + GlobalSettings::intToStr(rc));
}

CvMutex::~CvMutex() {
    const int rc = handle.destroy();
    if (rc != 0) GlobalSettings::handleError("CvMutex::~CvMutex() CloseHandle " + GlobalSettings::intToStr(rc));
}

void CvMutex::enterLock() {
    if (handle.lock() != 0) GlobalSettings::handleError("CvMutex::enterLock()");
}

bool CvMutex::tryEnterLock() {
    const int rc = handle.tryLock();
    // EBUSY only means the lock is held, an expected answer reported as false.
    if (rc != 0 && rc != EBUSY) GlobalSettings::handleError("CvMutex::tryEnterLock()");
    return rc == 0;
}

void CvMutex::exitLock() {
    if (handle.unlock() != 0) GlobalSettings::handleError("CvMutex::exitLock()");
}

}  // namespace cvlink
