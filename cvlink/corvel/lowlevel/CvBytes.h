// The byte buffer of every network message: bytes, text and numbers in network
// byte order, taken off the front as they are read; zlib compression and CRC-32.
// The bytes lie in one block with room kept in front of them, so appending,
// taking off the front and prepending an identifier are block copies.
#pragma once

#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvel/lowlevel/GlobalSettings.h"
#include "corvel/lowlevel/Object.h"

// The most bytes one zlib stream may inflate to. The largest message body of the
// game is a few kilobytes; a peer must not make us fill memory.
constexpr uint32_t CV_MAX_INFLATED_SIZE = 8u * 1024u * 1024u;

class CvBytes : public cvlink::Object {
public:
    CvBytes();
    CvBytes(const CvBytes&) = default;
    CvBytes& operator=(const CvBytes&) = default;
    ~CvBytes() override = default;

    uint32_t size() const { return static_cast<uint32_t>(store.size() - head); }
    void clear() {
        store.clear();
        head = 0;
    }
    // The bytes of the two buffers trade places; each keeps its error text.
    void swapBytes(CvBytes& other) {
        store.swap(other.store);
        std::swap(head, other.head);
    }
    // The size of the block that holds the bytes, room included.
    size_t blockSize() const { return store.capacity(); }
    std::string getErrMsg() const { return errMsg; }
    std::string getAsString() const;

    // Throws std::out_of_range outside the buffer.
    uint8_t getByte(int32_t pos) const;
    // Does nothing outside the buffer.
    void setByte(int32_t pos, uint8_t value);
    bool removeFront(int32_t count);

    // True when count bytes from pos on lie inside the buffer. Readers of a
    // peer's bytes test with this (or use tryExtractVariable) before reading.
    // Inline: every checked read of a number asks.
    bool canRead(int32_t pos, uint32_t count) const {
        return pos >= 0 && static_cast<uint64_t>(pos) + count <= size();
    }

    // zlib's CRC-32: the same polynomial and bit order as the table below.
    uint32_t crc32() const;
    // The same checksum a byte at a time through the library's own table.
    static uint32_t crc32ByTable(const uint8_t* data, size_t count);

    void appendByte(uint8_t b) { store.push_back(b); }
    void appendBytes(const uint8_t* bytes, uint32_t count);
    // The held bytes as one block, valid until the buffer next changes.
    const uint8_t* bytes() const { return store.data() + head; }
    // Copies count bytes from pos on into out; false, copying nothing, when
    // they are not all there.
    bool copyOut(int32_t pos, uint32_t count, uint8_t* out) const;
    // Moves up to count bytes from the front of source to the back of this buffer.
    void moveFrontFrom(CvBytes& source, uint32_t count);
    void appendString(const std::string& text);
    bool append(const CvBytes* source, int32_t first, int32_t count);
    bool append(const CvBytes& source, int32_t first, int32_t count) { return append(&source, first, count); }
    bool append(const CvBytes* source);
    bool append(const CvBytes& source) { return append(&source); }

    void insertByte(uint8_t b) { prependBytes(&b, 1); }
    void insertString(const std::string& text);
    bool insert(const CvBytes* source, int32_t first, int32_t count);
    bool insert(const CvBytes& source, int32_t first, int32_t count) { return insert(&source, first, count); }
    bool insert(const CvBytes* source);
    bool insert(const CvBytes& source) { return insert(&source); }

    // Appends the value most significant byte first; returns its width.
    template <typename T>
    uint32_t appendVariable(T value);

    // Reads the value at pos, most significant byte first. A read past the end
    // is one of the library's fatal consistency failures.
    template <typename T>
    void extractVariable(int32_t pos, T& out) const;

    // The same read for bytes that came from outside: false when the bytes are
    // not there, and out is left alone.
    template <typename T>
    bool tryExtractVariable(int32_t pos, T& out) const;

    bool compress(int level);
    bool decompress();

    static void crcInit();
    static uint32_t reflect(uint32_t value, int bits);

private:
    template <typename T>
    void unpack(int32_t pos, T& out) const;
    // Network order and the host's differ only in direction: one swap serves both ways.
    static void swapToHost(unsigned char* raw, size_t n) {
        if (!cvlink::GlobalSettings::getIsLittleEndian()) return;
        if (n == 4) {
            uint32_t v;
            std::memcpy(&v, raw, 4);
            v = __builtin_bswap32(v);
            std::memcpy(raw, &v, 4);
            return;
        }
        for (size_t i = 0; i < n / 2; ++i) {
            const unsigned char t = raw[i];
            raw[i] = raw[n - 1 - i];
            raw[n - 1 - i] = t;
        }
    }

    bool rangeValid(const CvBytes* source, int32_t first, int32_t count);
    void prependBytes(const uint8_t* bytes, uint32_t count);

    // One compression run: the zlib stream, its two chunks, the result so far.
    struct ZWork;
    bool initializeDeflation(ZWork& w, int level);
    bool runDeflation(ZWork& w);
    bool finishDeflation(ZWork& w);
    bool endDeflation(ZWork& w, bool report);
    bool initializeInflation(ZWork& w);
    bool runInflation(ZWork& w);
    bool endInflation(ZWork& w, bool report);
    void fillCompressionInput(ZWork& w);
    void emptyCompressionOutput(ZWork& w, uint32_t count);
    void appendZlibMessage(const ZWork& w);

    std::vector<uint8_t> store;  // the bytes are store[head ..]
    uint32_t head = 0;
    std::string errMsg;

    static std::array<uint32_t, 256> crcTable;
};

template <typename T>
uint32_t CvBytes::appendVariable(T value) {
    static_assert(std::is_arithmetic<T>::value, "appendVariable takes numbers");
    if constexpr (std::is_same<T, bool>::value) {
        appendByte(value ? 1 : 0);
        return 1;
    } else {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        swapToHost(raw, sizeof(T));
        appendBytes(raw, sizeof(T));
        return sizeof(T);
    }
}

template <typename T>
void CvBytes::unpack(int32_t pos, T& out) const {
    const uint8_t* at = bytes() + pos;
    if constexpr (std::is_same<T, bool>::value) {
        out = *at != 0;
    } else {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, at, sizeof(T));
        swapToHost(raw, sizeof(T));
        std::memcpy(&out, raw, sizeof(T));
    }
}

template <typename T>
void CvBytes::extractVariable(int32_t pos, T& out) const {
    static_assert(std::is_arithmetic<T>::value, "extractVariable takes numbers");
    if (!canRead(pos, sizeof(T))) cvlink::GlobalSettings::handleError("CvBytes::extractVariable(): invalid index");
    unpack(pos, out);
}

template <typename T>
bool CvBytes::tryExtractVariable(int32_t pos, T& out) const {
    static_assert(std::is_arithmetic<T>::value, "tryExtractVariable takes numbers");
    if (!canRead(pos, sizeof(T))) return false;
    unpack(pos, out);
    return true;
}
