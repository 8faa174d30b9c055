// The library's optional log: lines to corvel_log<N>.txt and/or the standard
// output, both off until switched on, at most 4096 entries per writer.
#pragma once

#include <cstdint>
#include <string>

#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

class LogWriter : public Object {
public:
    LogWriter();
    ~LogWriter() override = default;

    void enableLogging();
    void displayLogEvents();
    void writeLog(const std::string& text);

private:
    CvTime logTime;
    uint32_t entryCount;
    std::string fileName;
    bool fileLogging;
    bool displayLogging;

    static int32_t corvelNumber;
};

}  // namespace cvlink
