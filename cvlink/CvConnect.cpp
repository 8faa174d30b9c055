/*
 * Brings the process-wide parts of the library up and down: the CRC table, the random seed, the
 * host's byte order and the socket layer. Startup probes the byte order and then tries a pack and
 * unpack on the same buffer before it touches the sockets, so a failed check leaves the socket
 * layer unstarted. One flag records whether that layer runs; it refuses a second startup, skips a
 * needless cleanup and blocks a change of IP version. Failures return false with the reason in one
 * shared string, which a later success does not reset.
 */
#include "CvConnect.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/GlobalSettings.h"
#include "corvel/lowlevel/NetworkEngine.h"
#include "platform/sockets.h"

using cvlink::GlobalSettings;

bool CvConnect::networkRunning = false;
std::string CvConnect::errMsg = "AllOK";

namespace {

constexpr uint32_t kThreadWaitMs = 2000;

// Learns the host's byte order from how the integer 1 lies in memory.
bool probeByteOrder(CvBytes& probe, std::string& err) {
    const int32_t one = 1;
    unsigned char raw[sizeof one];
    std::memcpy(raw, &one, sizeof one);
    for (unsigned char b : raw) probe.appendByte(b);
    // The integer 1 lies in memory as 1 0 0 0 on a little-endian host and as 0 0 0 1 on a
    // big-endian one, so bytes 0 and 3 settle the question.
    if (probe.getByte(0) == 1) {
        GlobalSettings::setIsLittleEndian(true);
    } else if (probe.getByte(3) == 1) {
        GlobalSettings::setIsLittleEndian(false);
    } else {
        err = "I have no idea what kind of endianness this is, but it's not supported.";
        return false;
    }
    return true;
}

bool packingWorks(CvBytes& probe, std::string& err) {
    probe.clear();
    // 66052 is 0x00010204: its four bytes all differ, so a wrong byte order cannot give the same
    // number back.
    probe.appendVariable<int>(66052);
    int back = 0;
    probe.extractVariable<int>(0, back);
    if (back != 66052) {
        err = "I thought I detected your endianness, but variables are being corrupted.";
        return false;
    }
    return true;
}

}  // namespace

bool CvConnect::startup() {
    CvBytes probe;
    CvBytes::crcInit();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!probeByteOrder(probe, errMsg) || !packingWorks(probe, errMsg)) return false;
    if (networkRunning) {
        errMsg = "Network services are already running";
        return false;
    }
    int err = 0;
    if (!qv::sock::startup(err)) {
        errMsg = "Couldn't run WSAStartup() " + GlobalSettings::decodeWinError(err);
        return false;
    }
    networkRunning = true;
    return true;
}

void CvConnect::shutdown() {
    // The library's threads end as their engines go; the socket layer is
    // cleaned up after them, or after 2 s at most.
    CvTime since;
    since.updateTime();
    while (NetworkEngine::runningThreads() > 0 && since.timeElapsed() < kThreadWaitMs) cvSleep(1);
    // The wait above happens even if the socket layer was not started; the cleanup does not.
    if (!networkRunning) return;
    int err = 0;
    if (!qv::sock::cleanup(err))
        GlobalSettings::handleError("CvConnect::shutdownWinsock() WSACleanup: " + GlobalSettings::decodeWinError(err));
    networkRunning = false;
}

bool CvConnect::setIPVersion(int version) {
    if (networkRunning) {
        errMsg = "setIPVersion() must be called before startup()";
        return false;
    }
    if (version != 4 && version != 6) {
        errMsg = "Got an invalid IP version: " + GlobalSettings::intToStr(version);
        return false;
    }
    GlobalSettings::setIPVersion(version);
    return true;
}

std::string CvConnect::getErrMsg() { return errMsg; }

void CvConnect::cvSleep(int32_t ms) { GlobalSettings::genericSleep(ms); }
