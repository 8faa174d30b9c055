// Reading a peer's bytes through CvBytes: checked reads at any position, taking
// bytes off the front, and inflating whatever arrived must never end the
// program, and what a read reports must match the raw input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "corvel/lowlevel/CvBytes.h"

namespace {

// What a read at pos must give, worked out from the raw input alone: whether
// the bytes are there, and the value they spell most significant byte first.
template <typename T>
bool expectedRead(const uint8_t* data, size_t size, int32_t pos, T& value) {
    if (pos < 0 || static_cast<size_t>(pos) + sizeof(T) > size) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits = bits << 8 | data[static_cast<size_t>(pos) + i];
    if constexpr (sizeof(T) == 1) {
        const uint8_t v = static_cast<uint8_t>(bits);
        std::memcpy(&value, &v, 1);
    } else if constexpr (sizeof(T) == 2) {
        const uint16_t v = static_cast<uint16_t>(bits);
        std::memcpy(&value, &v, 2);
    } else {
        const uint32_t v = static_cast<uint32_t>(bits);
        std::memcpy(&value, &v, 4);
    }
    return true;
}

template <typename T>
void checkedRead(const CvBytes& b, const uint8_t* data, size_t size, int32_t pos) {
    T expected{};
    const bool there = expectedRead<T>(data, size, pos, expected);
    T value{};
    if (b.tryExtractVariable<T>(pos, value) != there) __builtin_trap();
    if (!there) return;
    if (std::memcmp(&value, &expected, sizeof(T)) != 0) __builtin_trap();
    T again{};
    b.extractVariable<T>(pos, again);  // the unchecked form is safe once checked
    if (std::memcmp(&again, &expected, sizeof(T)) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CvBytes b;
    for (size_t i = 0; i < size; ++i) b.appendByte(data[i]);

    // Positions taken from the bytes themselves, as a parser of a message would.
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const int32_t pos = static_cast<int8_t>(data[i]) * 3 + data[i + 1];
        checkedRead<int>(b, data, size, pos);
        checkedRead<float>(b, data, size, pos);
        checkedRead<short>(b, data, size, pos);
        checkedRead<unsigned char>(b, data, size, pos);
        const bool inside = pos >= 0 && static_cast<size_t>(pos) < size;
        if (b.canRead(pos, 1) != inside) __builtin_trap();
        if (inside && b.getByte(pos) != data[pos]) __builtin_trap();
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
