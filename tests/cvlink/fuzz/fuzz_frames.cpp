// The frame parser meets a peer's bytes: whatever they are and however they are
// split into pieces, it must neither fail nor deliver anything but what the
// whole stream delivers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvel/HeaderPro.h"

namespace {

struct Message {
    unsigned char type;
    std::vector<uint8_t> body;
    bool operator==(const Message& o) const { return type == o.type && body == o.body; }
};

void drain(cvlink::HeaderPro& p, std::vector<Message>& out) {
    unsigned char type = 0;
    while (CvBytes* m = p.getMessage(type)) {
        std::unique_ptr<CvBytes> own(m);
        if (m->size() > 65535) __builtin_trap();
        Message got{type, {}};
        for (uint32_t i = 0; i < m->size(); ++i) got.body.push_back(m->getByte(static_cast<int32_t>(i)));
        out.push_back(got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses how the rest is cut into pieces.
    uint32_t state = data[0] * 2654435761u + 1;
    const uint8_t* stream = data + 1;
    const size_t len = size - 1;

    std::vector<Message> whole, pieces;
    {
        cvlink::HeaderPro p(nullptr);
        CvBytes all;
        for (size_t i = 0; i < len; ++i) all.appendByte(stream[i]);
        p.addData(all);
        drain(p, whole);
    }
    cvlink::HeaderPro p(nullptr);
    for (size_t at = 0; at < len;) {
        state = state * 1103515245u + 12345u;
        size_t n = 1 + (state >> 16) % 37;
        CvBytes chunk;
        for (size_t i = 0; i < n && at < len; ++i) chunk.appendByte(stream[at++]);
        p.addData(chunk);
        drain(p, pieces);
    }
    if (!(whole == pieces)) __builtin_trap();

    // A reset parser starts clean: a lone frame after it comes out as sent.
    p.reset();
    CvBytes frame;
    frame.appendString("COR");
    frame.appendByte(3);
    frame.appendVariable<unsigned short>(2);
    frame.appendString("ok");
    p.addData(frame);
    std::vector<Message> after;
    drain(p, after);
    if (after.size() != 1 || after[0].type != 3 || after[0].body != std::vector<uint8_t>{'o', 'k'}) __builtin_trap();
    return 0;
}
