// Process-wide settings and helpers of the connection library.
#pragma once

#include <cstdint>
#include <string>

#include "corvel/lowlevel/Object.h"

namespace cvlink {

class GlobalSettings : public Object {
public:
    ~GlobalSettings() override = default;

    // The library's exit for states that must not occur: prints
    // "Encountered error: " and the text, then throws the integer 1.
    [[noreturn]] static void handleError(const std::string& text);

    static void genericSleep(int32_t ms);

    static void setIPVersion(int32_t version);
    static int32_t getIPVersion();

    static void setIsLittleEndian(bool little);
    // Inline: every packed and unpacked number asks.
    static bool getIsLittleEndian() { return isLittleEndian; }

    // The platform's address family for the IP version.
    static int getAFVersion();

    // Readable text of a socket-layer error code.
    static std::string decodeWinError(int code);

    static std::string intToStr(int64_t n);
    static bool strToInt(const std::string& text, int& out);

private:
    static int32_t ipVersion;
    static bool isLittleEndian;
};

}  // namespace cvlink
