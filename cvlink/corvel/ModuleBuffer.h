// The received messages of one module type, oldest first.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

class ModuleBuffer : public Object {
public:
    ModuleBuffer();
    ~ModuleBuffer() override;
    ModuleBuffer(const ModuleBuffer&) = delete;
    ModuleBuffer& operator=(const ModuleBuffer&) = delete;

    // Takes ownership.
    void storeMessage(CvBytes* message);
    // The oldest message, now the caller's; null when empty. Marks the buffer used.
    CvBytes* getMessage();
    // Bytes held, not messages.
    int64_t size() const { return totalBytes; }
    int64_t count() const { return static_cast<int64_t>(messages.size()); }
    // Whether the buffer was used since the last call.
    bool checkUsage();
    void clear();

private:
    std::deque<std::unique_ptr<CvBytes>> messages;
    int64_t totalBytes;
    bool used;
};

}  // namespace cvlink
