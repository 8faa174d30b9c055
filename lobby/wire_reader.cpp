/*
 * Reads fields in sequence from a buffer that must outlive the reader. A fixed-size read moves pos
 * only on success, so a failed one leaves it unchanged.
 */
#include "lobby/wire_reader.h"

namespace lobby {

bool WireReader::u8(uint8_t& out) {
    if (!in.tryExtractVariable<uint8_t>(static_cast<int32_t>(pos), out)) return false;
    pos += 1;
    return true;
}

bool WireReader::u16(uint16_t& out) {
    if (!in.tryExtractVariable<uint16_t>(static_cast<int32_t>(pos), out)) return false;
    pos += 2;
    return true;
}

bool WireReader::u32(uint32_t& out) {
    if (!in.tryExtractVariable<uint32_t>(static_cast<int32_t>(pos), out)) return false;
    pos += 4;
    return true;
}

bool WireReader::bytes(uint32_t n, std::vector<int8_t>& out) {
    // Checked before the resize, so a huge count in a short message allocates nothing.
    if (remaining() < n) return false;
    out.resize(n);
    if (n > 0 && !in.copyOut(static_cast<int32_t>(pos), n, reinterpret_cast<uint8_t*>(out.data()))) return false;
    pos += n;
    return true;
}

bool WireReader::text(uint32_t n, std::string& out) {
    if (remaining() < n) return false;
    out.assign(reinterpret_cast<const char*>(in.bytes()) + pos, n);
    pos += n;
    return true;
}

// If the characters fall short, the length byte has already been consumed and pos stays behind it.
bool WireReader::shortText(std::string& out) {
    uint8_t n = 0;
    return u8(n) && text(n, out);
}

}  // namespace lobby
