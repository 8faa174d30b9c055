/*
 * Queues messages in arrival order while keeping a running byte total and a flag for reads.
 */
#include "corvel/ModuleBuffer.h"

namespace cvlink {

ModuleBuffer::ModuleBuffer() : totalBytes(0), used(true) {}

ModuleBuffer::~ModuleBuffer() { clear(); }

void ModuleBuffer::storeMessage(CvBytes* message) {
    totalBytes += message->size();
    messages.emplace_back(message);
}

CvBytes* ModuleBuffer::getMessage() {
    used = true;
    if (messages.empty()) return nullptr;
    // Released before the pop, which would otherwise delete the message.
    CvBytes* m = messages.front().release();
    messages.pop_front();
    totalBytes -= m->size();
    return m;
}

bool ModuleBuffer::checkUsage() {
    // Reading the flag also clears it, so false means no getMessage or clear since the previous
    // check.
    const bool was = used;
    used = false;
    return was;
}

void ModuleBuffer::clear() {
    used = true;
    messages.clear();
    totalBytes = 0;
}

}  // namespace cvlink
