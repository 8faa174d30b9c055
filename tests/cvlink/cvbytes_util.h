// Between CvBytes and plain byte vectors in tests.
#pragma once

#include <string>

#include "corvel/lowlevel/CvBytes.h"
#include "loopback.h"

inline CvBytes cvBytes(const loopback::Bytes& b) {
    CvBytes out;
    for (uint8_t x : b) out.appendByte(x);
    return out;
}

// The string's own length counts, so zero bytes inside it are kept.
inline CvBytes cvText(const std::string& s) {
    CvBytes out;
    out.appendString(s);
    return out;
}

// Copies from the current front, leaving out bytes already removed; an empty buffer gives an empty
// vector.
inline loopback::Bytes plain(const CvBytes& b) {
    loopback::Bytes out;
    for (uint32_t i = 0; i < b.size(); ++i) out.push_back(b.getByte(static_cast<int32_t>(i)));
    return out;
}
