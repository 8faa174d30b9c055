#include "corvel/MessagePool.h"

namespace cvlink {

namespace {

// Enough for the messages one read of a stream parses before the caller
// gives them back one by one; a block past the size of the game's usual
// messages is not kept.
constexpr size_t kMaxSpare = 64;
constexpr size_t kMaxSpareBlock = 4096;

}  // namespace

MessagePool::~MessagePool() {
    for (CvBytes* m : spare) delete m;
}

CvBytes* MessagePool::take() {
    if (spare.empty()) return new CvBytes();
    CvBytes* m = spare.back();
    spare.pop_back();
    return m;
}

void MessagePool::giveBack(CvBytes* message) {
    if (message == nullptr) return;
    if (spare.size() >= kMaxSpare || message->blockSize() > kMaxSpareBlock) {
        delete message;
        return;
    }
    message->clear();
    spare.push_back(message);
}

}  // namespace cvlink
