/*
 * Holds the process-wide IP version and byte order, and the helpers for failing, sleeping and
 * converting text that the rest of the library calls. The settings are plain statics without a
 * lock.
 */
#include "corvel/lowlevel/GlobalSettings.h"

#include <iostream>
#include <sstream>

#include "platform/sockets.h"
#include "platform/threads.h"

namespace cvlink {

int32_t GlobalSettings::ipVersion = 4;
// Start with the host's own order so that packing is right even before the
// library is started; the start-up probe confirms it.
bool GlobalSettings::isLittleEndian = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

void GlobalSettings::handleError(const std::string& text) {
    // std::endl flushes, so the text is out before the throw unwinds or ends the program.
    std::cout << "Encountered error: " << text << std::endl;
    throw 1;
}

void GlobalSettings::genericSleep(int32_t ms) { qv::thread::sleepMs(ms); }

// Any number is stored; one other than 4 or 6 fails only when getAFVersion is called.
void GlobalSettings::setIPVersion(int32_t version) { ipVersion = version; }

int32_t GlobalSettings::getIPVersion() { return ipVersion; }

void GlobalSettings::setIsLittleEndian(bool little) { isLittleEndian = little; }


int GlobalSettings::getAFVersion() {
    if (ipVersion == 4) return qv::sock::familyInet();
    if (ipVersion == 6) return qv::sock::familyInet6();
    handleError("GlobalSettings::getAFVersion(): got an invalid ipVersion");
}

std::string GlobalSettings::decodeWinError(int code) {
    std::string text = qv::sock::errorText(code);
    std::string flat;
    for (char c : text)
        if (c != '\r' && c != '\n') flat += c;
    // An empty text, or one of 256 characters or more once line breaks are gone, gives way to the
    // fixed message.
    if (flat.empty() || flat.size() >= 256)
        return "GlobalSettings::decodeWinError() failed! An error occurred, but it's unknown.";
    return flat;
}

std::string GlobalSettings::intToStr(int64_t n) {
    std::ostringstream os;
    os << n;
    return os.str();
}

bool GlobalSettings::strToInt(const std::string& text, int& out) {
    std::istringstream is(text);
    int value = 0;
    is >> value;
    if (is.fail() || is.bad()) return false;
    // The number must reach the end of the text: " 42" is accepted, "42 " and "42x" are not. On
    // failure, overflow included, out keeps its value.
    if (is.peek() != std::char_traits<char>::eof()) return false;
    out = value;
    return true;
}

}  // namespace cvlink
