// The library's negative result codes.
#pragma once

enum CVError {
    CV_BUSYUNREACHABLE = -1,  // nothing happened now: would block, still pending, or unreachable
    CV_MSGTOOLONG = -2,
    CV_NOTOPEN = -3,          // not open, closed, or failed and closed
    CV_INVALIDADDR = -4,
};
