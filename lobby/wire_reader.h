// Reading a peer's bytes: every field is asked for before it is read, and a
// short message gives false instead of a read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"

namespace lobby {

class WireReader {
public:
    explicit WireReader(const CvBytes& bytes, uint32_t from = 0) : in(bytes), pos(from) {}

    uint32_t remaining() const { return pos < in.size() ? in.size() - pos : 0; }
    bool atEnd() const { return remaining() == 0; }

    bool u8(uint8_t& out);
    bool u16(uint16_t& out);
    bool u32(uint32_t& out);
    // n signed bytes.
    bool bytes(uint32_t n, std::vector<int8_t>& out);
    bool text(uint32_t n, std::string& out);
    // A length byte, then that many characters.
    bool shortText(std::string& out);

private:
    const CvBytes& in;
    uint32_t pos;
};

}  // namespace lobby
