/*
 * Holds the received messages of one slot in a queue per module type, each made when its first
 * message arrives, and keeps totals of bytes and messages over all queues. A message is taken in
 * while both totals leave room. Storing adds to the totals, and reading, purging and clearing take
 * the same amounts off, so a change to a queue must change them too. A purge drops queues that
 * fail their usage check and can mark their type for discarding until someone asks for it again.
 */
#include "corvel/ConnectionBuffer.h"

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {
// 2097151 * 1024 is 2147482624 bytes, the largest whole number of kilobytes that fits a signed
// 32-bit integer.
constexpr int kMaxBufferLimit = 2097151;
constexpr uint32_t kPurgePeriodMs = 60000;
}  // namespace

// The limit is widened to 64 bits before it is multiplied. maxCount is computed from maxBytes,
// which must stay declared before it: 64 KB gives 65536 bytes and 1024 messages.
ConnectionBuffer::ConnectionBuffer(LogWriter* log, int bufferLimit)
    : logWriter(log),
      discard{},
      storedBytes(0),
      maxBytes(static_cast<int64_t>(bufferLimit) * 1024),
      storedCount(0),
      maxCount(maxBytes / CV_MESSAGE_COST) {
    if (bufferLimit > kMaxBufferLimit)
        GlobalSettings::handleError("ConnectionBuffer::ConnectionBuffer(): bufferLimit too large");
    purgeTimer.updateTime();
}

bool ConnectionBuffer::storeMessage(CvBytes* message, unsigned char moduleType, bool checkPurge) {
    if (message == nullptr) return false;
    // Owned from here on, so each path that does not store the message deletes it.
    std::unique_ptr<CvBytes> owned(message);
    const int64_t size = owned->size();
    bool stored = false;
    const bool noRoom = storedBytes + size > maxBytes;
    const bool tooMany = storedCount >= maxCount;
    if (noRoom || tooMany) {
        if (logWriter) {
            logWriter->writeLog("Discarding a received message because of insufficient buffer space.");
            if (noRoom)
                logWriter->writeLog("Max buffer size is " + GlobalSettings::intToStr(maxBytes) +
                                    " bytes. Stored messages are " + GlobalSettings::intToStr(storedBytes) + " bytes.");
            else
                logWriter->writeLog("Max number of messages is " + GlobalSettings::intToStr(maxCount) +
                                    ". Stored messages are " + GlobalSettings::intToStr(storedCount) + ".");
        }
    } else if (!discard[moduleType]) {
        storedBytes += size;
        ++storedCount;
        if (!buffers[moduleType]) buffers[moduleType] = std::make_unique<ModuleBuffer>();
        buffers[moduleType]->storeMessage(owned.release());
        stored = true;
    }
    if (checkPurge) purgeIfDue();
    return stored;
}

void ConnectionBuffer::purgeIfDue() {
    if (purgeTimer.timeElapsed() < kPurgePeriodMs) return;
    // Moves on by one period instead of restarting, which keeps the rhythm: a call after 61 s
    // leaves 1 s already counted towards the next purge.
    purgeTimer.addTime(kPurgePeriodMs);
    // Idle for more than a period: start the next one now.
    if (purgeTimer.timeElapsed() >= kPurgePeriodMs) purgeTimer.updateTime();
    purgeBuffers();
}

CvBytes* ConnectionBuffer::getMessage(unsigned char moduleType) {
    discard[moduleType] = false;
    if (!buffers[moduleType]) return nullptr;
    CvBytes* m = buffers[moduleType]->getMessage();
    if (m) {
        storedBytes -= m->size();
        --storedCount;
    }
    return m;
}

void ConnectionBuffer::purgeBuffers() {
    // Type 0 carries the application's messages and is never purged.
    for (int type = 1; type < 256; ++type) {
        auto& buffer = buffers[type];
        if (!buffer || buffer->checkUsage()) continue;
        // Empty messages count here but hold no bytes, so a queue of nothing else is dropped
        // without its type being discarded.
        storedCount -= buffer->count();
        if (buffer->size() > 0) {
            storedBytes -= buffer->size();
            discard[type] = true;
            if (logWriter)
                logWriter->writeLog("Discarding future messages from module type " + GlobalSettings::intToStr(type) +
                                    " as no module has read them after " +
                                    GlobalSettings::intToStr(kPurgePeriodMs / 1000) + " seconds");
        }
        buffer.reset();
    }
}

void ConnectionBuffer::clear() {
    for (auto& buffer : buffers)
        if (buffer) buffer->clear();
    storedBytes = 0;
    storedCount = 0;
}

}  // namespace cvlink
