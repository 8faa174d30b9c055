// The message store of one connection slot: a queue per module type, a limit
// on the bytes held and on the number of messages, and a purge once a minute
// of the types nobody reads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "corvel/LogWriter.h"
#include "corvel/ModuleBuffer.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

// Every stored message costs memory beyond its body, so the store holds at
// most one message per this many bytes of its limit: empty messages cannot
// pile up for free.
constexpr int64_t CV_MESSAGE_COST = 64;

class ConnectionBuffer : public Object {
public:
    // bufferLimit in kilobytes, at most 2097151.
    ConnectionBuffer(LogWriter* log, int bufferLimit);
    ~ConnectionBuffer() override = default;
    ConnectionBuffer(const ConnectionBuffer&) = delete;
    ConnectionBuffer& operator=(const ConnectionBuffer&) = delete;

    // Takes ownership. True when the message was stored; false when it was
    // refused for want of space or its type is being discarded (it is deleted).
    // Then the purge runs when it is due; a caller that stores a batch passes
    // false and calls purgeIfDue once after it, one look at the clock for all.
    bool storeMessage(CvBytes* message, unsigned char moduleType, bool checkPurge = true);
    void purgeIfDue();
    // The oldest message of the type, now the caller's, or null. Asking for a
    // type ends its discarding.
    CvBytes* getMessage(unsigned char moduleType);
    // Empties every queue for the next connection; the discard flags stay.
    void clear();
    int64_t getStoredBytes() const { return storedBytes; }
    int64_t getStoredCount() const { return storedCount; }
    int64_t getMaxCount() const { return maxCount; }

private:
    void purgeBuffers();

    std::array<std::unique_ptr<ModuleBuffer>, 256> buffers;
    LogWriter* logWriter;
    std::array<bool, 256> discard;
    CvTime purgeTimer;
    int64_t storedBytes;
    int64_t maxBytes;
    int64_t storedCount;
    int64_t maxCount;
};

}  // namespace cvlink
