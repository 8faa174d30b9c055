// Start-up and shutdown of the connection library for the whole process.
#pragma once

#include <cstdint>
#include <string>

class CvConnect {
public:
    CvConnect() = delete;

    // Fills the CRC table, reseeds rand(), checks the byte order and starts the
    // socket layer. Runs once, before any engine exists.
    static bool startup();
    // Waits for the library's threads to end (2 s at most), then stops the
    // socket layer if it runs.
    static void shutdown();
    // 4 or 6; only before startup.
    static bool setIPVersion(int version);
    static std::string getErrMsg();
    static void cvSleep(int32_t ms);

private:
    static bool networkRunning;
    static std::string errMsg;
};
