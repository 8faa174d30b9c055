/*
 * Keeps a byte buffer whose live bytes start at head inside store, so taking bytes off the front
 * or putting some there seldom moves the rest. append and insert check their range first and then
 * go through appendBytes and prependBytes. compress and decompress feed zlib chunk by chunk from a
 * ZWork, gather the output apart from the buffer and swap it in only on success, so a failure
 * leaves the contents as they were. errMsg collects the reason when a range is refused or zlib
 * fails.
 */
#include "corvel/lowlevel/CvBytes.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <zlib.h>

namespace {

constexpr uint32_t kChunk = 1024;
// Bytes taken off the front are given back once they are this many and half the block.
constexpr uint32_t kCompactAt = 4096;
// Room made in front when something is prepended to a buffer that has none.
constexpr uint32_t kFrontRoom = 16;
constexpr uint32_t kPolynomial = 0x04C11DB7u;

// Works out, for each value of a leading byte, what eight shifts through the polynomial leave in
// the register. For i = 1 the bit starts at position 24, reaches the top after seven shifts and
// falls out at the eighth, so table[1] is 0x04C11DB7.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t reg = i << 24;
        for (int step = 0; step < 8; ++step) reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
        table[i] = reg;
    }
    return table;
}

}  // namespace

// Filled at load time as well as by crcInit, so a checksum taken before the
// library is started is still right.
std::array<uint32_t, 256> CvBytes::crcTable = makeCrcTable();

// The state of one compress or decompress run. position counts the buffer's bytes already copied
// to in; result takes the finished output, while out holds what is not yet drained.
struct CvBytes::ZWork {
    // Zeroed, because the zlib init calls read the allocator fields, where null selects zlib's
    // own, and inflateInit also looks at the input fields.
    z_stream strm{};
    uint8_t in[kChunk];
    uint8_t out[kChunk];
    uint32_t position = 0;
    std::vector<uint8_t> result;

    void resetOutput() {
        strm.next_out = out;
        strm.avail_out = kChunk;
    }
};

CvBytes::CvBytes() : errMsg("AllOK") {}

std::string CvBytes::getAsString() const { return std::string(reinterpret_cast<const char*>(bytes()), size()); }

uint8_t CvBytes::getByte(int32_t pos) const {
    // Reading out of range throws, whereas setByte ignores a position out of range.
    if (pos < 0 || static_cast<uint32_t>(pos) >= size()) throw std::out_of_range("CvBytes::getByte");
    return store[head + static_cast<uint32_t>(pos)];
}

void CvBytes::setByte(int32_t pos, uint8_t value) {
    if (pos < 0 || static_cast<uint32_t>(pos) >= size()) return;
    store[head + static_cast<uint32_t>(pos)] = value;
}

bool CvBytes::removeFront(int32_t count) {
    // Asking for more than there is empties the buffer and returns false. Compared in 64 bits, so
    // a negative count is not taken for a huge one; it falls through to the next test and changes
    // nothing.
    if (static_cast<int64_t>(count) > static_cast<int64_t>(size())) {
        clear();
        return false;
    }
    if (count <= 0) return true;
    head += static_cast<uint32_t>(count);
    if (head == store.size()) {
        clear();
    } else if (head >= kCompactAt && head >= store.size() / 2) {
        // Most of the block lies in front: give it back rather than keep it.
        store.erase(store.begin(), store.begin() + head);
        // With 10000 bytes in store and head at 5000 the block is compacted; with 20000 and head
        // at 4096 it is not. The bytes moved are never more than those dropped, which keeps many
        // small removals cheap.
        head = 0;
    }
    return true;
}

bool CvBytes::copyOut(int32_t pos, uint32_t count, uint8_t* out) const {
    // On failure out is left untouched.
    if (!canRead(pos, count)) return false;
    if (count > 0) std::memcpy(out, bytes() + pos, count);
    return true;
}

void CvBytes::appendBytes(const uint8_t* from, uint32_t count) {
    // from must not point into this buffer's own store, as the insertion may move the block;
    // append copies first in that case.
    if (count > 0) store.insert(store.end(), from, from + count);
}

void CvBytes::moveFrontFrom(CvBytes& source, uint32_t count) {
    if (count > source.size()) count = source.size();
    if (count == 0) return;
    // Taking everything into an empty buffer swaps the blocks instead of copying. head goes along,
    // because the source's live bytes start there.
    if (count == source.size() && size() == 0 && &source != this) {
        store.swap(source.store);
        std::swap(head, source.head);
        source.clear();
        return;
    }
    appendBytes(source.bytes(), count);
    source.removeFront(static_cast<int32_t>(count));
}

void CvBytes::prependBytes(const uint8_t* from, uint32_t count) {
    if (count == 0) return;
    // Prepending 8 bytes to 100 with head at 0 makes a block of 124, with the old bytes at 24.
    // head ends at 16, so four more prepends of 4 bytes need no new block.
    if (head < count) {
        // Room in front for this and for the next few identifiers.
        const uint32_t room = count + kFrontRoom;
        std::vector<uint8_t> grown(room + size());
        if (size() > 0) std::memcpy(grown.data() + room, bytes(), size());
        store.swap(grown);
        head = room;
    }
    head -= count;
    std::memmove(store.data() + head, from, count);
}

void CvBytes::appendString(const std::string& text) {
    appendBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

void CvBytes::insertString(const std::string& text) {
    prependBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

bool CvBytes::rangeValid(const CvBytes* source, int32_t first, int32_t count) {
    // Added in 64 bits, so a large first and count cannot overflow. A count of 0 at first = 0
    // gives -1 and is refused, which means appending or inserting an empty buffer returns false;
    // at first = 3 in a buffer of 10 it gives 2 and passes as a no-op.
    const int64_t last = static_cast<int64_t>(first) + count - 1;
    // last is compared as an unsigned number: below zero it lies far past the end.
    if (source == nullptr || first < 0 || last < 0 || static_cast<uint64_t>(last) >= source->size()) {
        errMsg = "Invalid index given";
        return false;
    }
    return true;
}

bool CvBytes::append(const CvBytes* source, int32_t first, int32_t count) {
    if (!rangeValid(source, first, count)) return false;
    if (count <= 0) return true;
    if (source == this) {
        const std::vector<uint8_t> copy(bytes() + first, bytes() + first + count);  // the block may move as it grows
        appendBytes(copy.data(), static_cast<uint32_t>(count));
    } else {
        appendBytes(source->bytes() + first, static_cast<uint32_t>(count));
    }
    return true;
}

bool CvBytes::append(const CvBytes* source) {
    // A null source gets the count 0 here and is refused by rangeValid.
    return append(source, 0, source ? static_cast<int32_t>(source->size()) : 0);
}

bool CvBytes::insert(const CvBytes* source, int32_t first, int32_t count) {
    if (!rangeValid(source, first, count)) return false;
    if (count <= 0) return true;
    if (source == this) {
        // Copied first, since prependBytes may replace the block that the bytes are read from.
        const std::vector<uint8_t> copy(bytes() + first, bytes() + first + count);
        prependBytes(copy.data(), static_cast<uint32_t>(count));
    } else {
        prependBytes(source->bytes() + first, static_cast<uint32_t>(count));
    }
    return true;
}

bool CvBytes::insert(const CvBytes* source) {
    return insert(source, 0, source ? static_cast<int32_t>(source->size()) : 0);
}

void CvBytes::crcInit() { crcTable = makeCrcTable(); }

// Reverses the lowest bits of value and keeps those above them: reflect(0x01, 8) is 0x80, and
// reflect(0x101, 8) is 0x180.
uint32_t CvBytes::reflect(uint32_t value, int bits) {
    if (bits <= 0) return value;
    if (bits > 32) bits = 32;
    // Reverse all 32 bits, then keep the reversed low part beside the untouched high part.
    uint32_t v = value;
    // Swaps neighbouring bits, then pairs, nibbles, bytes and halves, which together reverse all
    // 32.
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    v = (v >> 16) | (v << 16);
    // Shifting by 32 is undefined in C++, so the full width is handled apart; it has no high part
    // to keep.
    const uint32_t high = (bits == 32) ? 0 : value & ~((1u << bits) - 1);
    return high | (v >> (32 - bits));
}

uint32_t CvBytes::crc32() const {
    return static_cast<uint32_t>(::crc32(0L, bytes(), static_cast<uInt>(size())));
}

// Gives the same checksum as zlib's crc32, with 0 for no bytes. The table works from the top bit
// down, so each input byte is reflected on the way in and the register once at the end.
uint32_t CvBytes::crc32ByTable(const uint8_t* p, size_t count) {
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = reflect(p[i], 8);
        reg = (reg << 8) ^ crcTable[((reg >> 24) ^ r) & 0xFFu];
    }
    return ~reflect(reg, 32);
}

// --- compression ---------------------------------------------------------

void CvBytes::appendZlibMessage(const ZWork& w) {
    // zlib leaves msg null when it has no text of its own.
    if (w.strm.msg) errMsg += w.strm.msg;
}

// Loads the next piece of the buffer, for inflation as well. A buffer of 2500 bytes comes as 1024,
// 1024 and 452; after that avail_in stays 0, which tells zlib there is no more.
void CvBytes::fillCompressionInput(ZWork& w) {
    uint32_t n = size() - w.position;
    if (n > kChunk) n = kChunk;
    if (n > 0) std::memcpy(w.in, bytes() + w.position, n);
    w.position += n;
    w.strm.next_in = w.in;
    w.strm.avail_in = n;
}

void CvBytes::emptyCompressionOutput(ZWork& w, uint32_t count) {
    w.result.insert(w.result.end(), w.out, w.out + count);
}

bool CvBytes::initializeDeflation(ZWork& w, int level) {
    int ret = deflateInit(&w.strm, level);
    if (ret == Z_OK) {
        w.resetOutput();
        return true;
    }
    if (ret == Z_VERSION_ERROR) errMsg += "deflateInit(): incompatible library version";
    if (ret == Z_MEM_ERROR) errMsg += "deflateInit(): Insufficient memory";
    if (ret == Z_STREAM_ERROR) errMsg += "deflateInit(): invalid compression level";
    appendZlibMessage(w);
    return false;
}

// Feeds the whole buffer to deflate. On return out may still hold bytes that were not drained, and
// finishDeflation goes on from there.
bool CvBytes::runDeflation(ZWork& w) {
    while (w.position < size()) {
        fillCompressionInput(w);
        while (w.strm.avail_in > 0) {
            // Drained before the call, as deflate can do nothing without output room.
            if (w.strm.avail_out == 0) {
                emptyCompressionOutput(w, kChunk);
                w.resetOutput();
            }
            int ret = deflate(&w.strm, Z_NO_FLUSH);
            // Z_BUF_ERROR with a full output chunk only asks us to drain it.
            if (ret == Z_OK || (ret == Z_BUF_ERROR && w.strm.avail_out == 0)) continue;
            if (ret == Z_STREAM_ERROR) errMsg += "deflate(): Stream was inconsistent";
            if (ret == Z_BUF_ERROR) errMsg += "deflate(): No progress was possible. ";
            appendZlibMessage(w);
            return false;
        }
    }
    return true;
}

bool CvBytes::finishDeflation(ZWork& w) {
    for (;;) {
        if (w.strm.avail_out == 0) {
            emptyCompressionOutput(w, kChunk);
            w.resetOutput();
        }
        int ret = deflate(&w.strm, Z_FINISH);
        if (ret == Z_STREAM_END) {
            // total_out counts all bytes produced and result those already drained, so the
            // difference is what out holds: 1500 produced after one drained chunk leaves 476.
            emptyCompressionOutput(w, static_cast<uint32_t>(w.strm.total_out - w.result.size()));
            return true;
        }
        if (ret == Z_OK || (ret == Z_BUF_ERROR && w.strm.avail_out == 0)) continue;
        if (ret == Z_STREAM_ERROR) errMsg += "deflate(): Stream was inconsistent";
        if (ret == Z_BUF_ERROR) errMsg += "deflate(): No progress was possible";
        appendZlibMessage(w);
        return false;
    }
}

// Frees the stream in every case. With report false its result is ignored, so the error that
// stopped the run stays the last one in errMsg.
bool CvBytes::endDeflation(ZWork& w, bool report) {
    int ret = deflateEnd(&w.strm);
    if (!report || ret == Z_OK) return true;
    if (ret == Z_STREAM_ERROR) errMsg += "deflateEnd(): The stream state was inconsistent.";
    if (ret == Z_DATA_ERROR) errMsg += "deflateEnd(): The stream was freed prematurely.  Some data may be lost.";
    appendZlibMessage(w);
    return false;
}

bool CvBytes::compress(int level) {
    errMsg = "Compressing... ";
    if (size() == 0) {
        errMsg += "No data to compress.";
        return false;
    }
    ZWork w;
    if (!initializeDeflation(w, level)) return false;
    bool ok = runDeflation(w) && finishDeflation(w);
    // endDeflation stands left of the && so that it runs even after a failure; the other way round
    // the stream would leak.
    ok = endDeflation(w, ok) && ok;
    if (!ok) return false;
    store.swap(w.result);
    // The new block has no free room in front, so the old offset must not carry over.
    head = 0;
    errMsg += "Success";
    return true;
}

bool CvBytes::initializeInflation(ZWork& w) {
    int ret = inflateInit(&w.strm);
    if (ret == Z_OK) return true;
    if (ret == Z_MEM_ERROR) errMsg += "inflateInit(): Insufficient memory.";
    if (ret == Z_VERSION_ERROR) errMsg += "inflateInit(): incompatible zlib version.";
    appendZlibMessage(w);
    return false;
}

// Inflates until zlib reports the end of the stream; bytes after that end are not looked at. The
// size limit is tested before each drain, so result never grows beyond it, however far a small
// input would expand.
bool CvBytes::runInflation(ZWork& w) {
    fillCompressionInput(w);
    w.resetOutput();
    for (;;) {
        if (w.strm.avail_out == 0) {
            if (w.result.size() + kChunk > CV_MAX_INFLATED_SIZE) break;
            emptyCompressionOutput(w, kChunk);
            w.resetOutput();
        }
        if (w.strm.avail_in == 0) fillCompressionInput(w);
        // There is always output room here, so Z_BUF_ERROR means the input ran out before the
        // stream ended. It is therefore an error, not a reason to try again as in runDeflation.
        int ret = inflate(&w.strm, Z_NO_FLUSH);
        if (ret == Z_OK) continue;
        if (ret == Z_STREAM_END) {
            // The last chunk is usually only partly filled, and it counts towards the limit too.
            const uint32_t produced = kChunk - w.strm.avail_out;
            if (w.result.size() + produced > CV_MAX_INFLATED_SIZE) break;
            emptyCompressionOutput(w, produced);
            return true;
        }
        if (ret == Z_NEED_DICT) errMsg += "inflate(): Preset dictionary is required.";
        if (ret == Z_DATA_ERROR) errMsg += "inflate(): Input data corrupted";
        if (ret == Z_STREAM_ERROR) errMsg += "inflate(): Inflate stream structure was inconsistent.";
        if (ret == Z_MEM_ERROR) errMsg += "inflate(): Insufficient memory";
        if (ret == Z_BUF_ERROR) errMsg += "inflate(): No progress was possible";
        appendZlibMessage(w);
        return false;
    }
    errMsg += "inflate(): Inflated data exceed the limit of " +
              cvlink::GlobalSettings::intToStr(CV_MAX_INFLATED_SIZE) + " bytes";
    return false;
}

bool CvBytes::endInflation(ZWork& w, bool report) {
    int ret = inflateEnd(&w.strm);
    // Only an inconsistent stream counts as a failure here; other results pass.
    if (!report || ret != Z_STREAM_ERROR) return true;
    errMsg += "inflateEnd(): Inconsistent inflate stream";
    appendZlibMessage(w);
    return false;
}

bool CvBytes::decompress() {
    errMsg = "Decompressing... ";
    if (size() == 0) {
        errMsg += "No data to compress.";
        return false;
    }
    ZWork w;
    if (!initializeInflation(w)) return false;
    bool ok = runInflation(w);
    // As in compress, the stream is ended first, whatever the run returned.
    ok = endInflation(w, ok) && ok;
    if (!ok) return false;
    store.swap(w.result);
    head = 0;
    return true;
}
