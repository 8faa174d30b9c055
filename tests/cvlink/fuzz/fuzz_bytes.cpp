// Reading a peer's bytes through CvBytes: checked reads at any position, taking
// bytes off the front, and inflating whatever arrived must never end the
// program, and what a read reports must match the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "corvel/lowlevel/CvBytes.h"

namespace {

template <typename T>
void checkedRead(const CvBytes& b, int32_t pos) {
    T value{};
    const bool ok = b.tryExtractVariable<T>(pos, value);
    if (ok != b.canRead(pos, sizeof(T))) __builtin_trap();
    if (ok) {
        T again{};
        b.extractVariable<T>(pos, again);  // the unchecked form is safe once checked
        if (std::memcmp(&value, &again, sizeof(T)) != 0) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CvBytes b;
    for (size_t i = 0; i < size; ++i) b.appendByte(data[i]);

    // Positions taken from the bytes themselves, as a parser of a message would.
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const int32_t pos = static_cast<int8_t>(data[i]) * 3 + data[i + 1];
        checkedRead<int>(b, pos);
        checkedRead<float>(b, pos);
        checkedRead<short>(b, pos);
        checkedRead<unsigned char>(b, pos);
        if (b.canRead(pos, 1) && b.getByte(pos) != data[pos]) __builtin_trap();
    }

    CvBytes inflated(b);
    if (inflated.decompress()) {
        if (inflated.size() > CV_MAX_INFLATED_SIZE) __builtin_trap();
        if (inflated.size() > 0 && inflated.size() < 65536) {
            CvBytes round(inflated);
            if (!round.compress(9) || !round.decompress() || round.getAsString() != inflated.getAsString())
                __builtin_trap();
        }
    } else if (inflated.getAsString() != b.getAsString()) {
        __builtin_trap();  // a failed inflate leaves the bytes as they were
    }

    if (size > 0) {
        const int32_t n = static_cast<int8_t>(data[0]);
        const bool fits = n <= static_cast<int32_t>(size);
        if (b.removeFront(n) != fits) __builtin_trap();
    }
    return 0;
}
