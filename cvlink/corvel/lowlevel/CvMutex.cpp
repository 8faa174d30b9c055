#include "corvel/lowlevel/CvMutex.h"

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

void CvMutex::exitLock() {
    if (handle.unlock() != 0) GlobalSettings::handleError("CvMutex::exitLock()");
}

}  // namespace cvlink
