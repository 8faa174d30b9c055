/*
 * Writes log lines to a file, to the standard output or to both, under one entry limit that the
 * two outputs share. Each writer takes its file number from a static counter, so several writers
 * in one process get separate files.
 */
#include "corvel/LogWriter.h"

#include <fstream>
#include <iostream>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {
constexpr uint32_t kMaxEntries = 4096;
}

int32_t LogWriter::corvelNumber = 0;

LogWriter::LogWriter()
    : entryCount(0),
      fileName("corvel_log" + GlobalSettings::intToStr(corvelNumber) + ".txt"),
      fileLogging(false),
      displayLogging(false) {
    ++corvelNumber;
}

// Empties a file left by an earlier run. A second call returns at once, since truncating again
// would lose the lines written so far. The count restarts at 1, which leaves room for 4095 lines.
void LogWriter::enableLogging() {
    if (fileLogging) return;
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (out) out << "Corvel log " << GlobalSettings::intToStr(corvelNumber) << "\n";
    entryCount = 1;
    fileLogging = true;
}

void LogWriter::displayLogEvents() { displayLogging = true; }

void LogWriter::writeLog(const std::string& text) {
    if (entryCount > kMaxEntries - 1) return;
    ++entryCount;
    // True for the entry that brings the count to 4096; the closing notice follows it and later
    // calls return at the top.
    const bool last = (entryCount == kMaxEntries);
    if (fileLogging) {
        // Opened per line so that nothing stays open between entries.
        std::ofstream out(fileName, std::ios::out | std::ios::app);
        if (out) {
            logTime.updateTime();
            out << logTime.getSeconds() << "." << logTime.getMilliseconds() << ": " << text << "\n";
            if (last) out << "Max number of log entries written. Further errors will be ignored.";
        }
    }
    if (displayLogging) {
        std::cout << text << "\n";
        if (last) std::cout << "Max number of log entries displayed. Further errors will be ignored.";
        std::cout.flush();
    }
}

}  // namespace cvlink
