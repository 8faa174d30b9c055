// A slot's message store fed whatever a peer's frames make of it: stored,
// taken and cleared in any order, it must hand back exactly what a plain
// queue per type holds, and never hold more bytes or more messages than its
// limits allow, however many of the messages are empty.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "corvel/ConnectionBuffer.h"

namespace {

const unsigned char kTypes[] = {0, 1, 2, 7};

// A body of the given size whose bytes tell which message it was.
CvBytes* body(uint32_t size, uint8_t tag) {
    auto* m = new CvBytes();
    for (uint32_t i = 0; i < size; ++i) m->appendByte(static_cast<uint8_t>(tag + i));
    return m;
}

struct Held {
    uint32_t size;
    uint8_t tag;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int limitKB = 1 + data[0] % 4;
    cvlink::ConnectionBuffer store(nullptr, limitKB);
    const int64_t maxBytes = static_cast<int64_t>(limitKB) * 1024;
    if (store.getMaxCount() != maxBytes / cvlink::CV_MESSAGE_COST) __builtin_trap();

    std::map<unsigned char, std::deque<Held>> model;
    int64_t bytes = 0, count = 0;
    uint8_t tag = 0;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t op = data[i], arg = data[i + 1];
        const unsigned char type = kTypes[op % 4];
        switch (op / 4 % 4) {
        case 0:
        case 1: {
            // Empty bodies half the time: they must cost their count.
            const uint32_t n = (arg & 1) ? 0 : static_cast<uint32_t>(arg) * 7;
            const bool fits = bytes + n <= maxBytes && count < store.getMaxCount();
            if (store.storeMessage(body(n, ++tag), type) != fits) __builtin_trap();
            if (fits) {
                model[type].push_back({n, tag});
                bytes += n;
                ++count;
            }
            break;
        }
        case 2: {
            std::unique_ptr<CvBytes> got(store.getMessage(type));
            std::deque<Held>& q = model[type];
            if (!got != q.empty()) __builtin_trap();
            if (got) {
                const Held want = q.front();
                q.pop_front();
                if (got->size() != want.size) __builtin_trap();
                for (uint32_t k = 0; k < want.size; ++k)
                    if (got->getByte(static_cast<int32_t>(k)) != static_cast<uint8_t>(want.tag + k)) __builtin_trap();
                bytes -= want.size;
                --count;
            }
            break;
        }
        default:
            if (arg % 8 == 0) {
                store.clear();
                model.clear();
                bytes = count = 0;
            }
        }
        if (store.getStoredBytes() != bytes || store.getStoredCount() != count) __builtin_trap();
        if (bytes > maxBytes || count > store.getMaxCount()) __builtin_trap();
    }
    return 0;
}
