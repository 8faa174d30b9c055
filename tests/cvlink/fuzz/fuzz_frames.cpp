// The frame parser meets a peer's bytes. Whatever they are and however they
// are cut into pieces, it must deliver exactly the frames that a plain scan of
// the stream finds, and well-formed frames sent after the garbage must come
// out intact.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "corvel/HeaderPro.h"
#include "frame_scan.h"

namespace {

using fuzzscan::Bytes;
using fuzzscan::Message;
using fuzzscan::scan;
using fuzzscan::Wait;

void drain(cvlink::HeaderPro& p, std::vector<Message>& out) {
    unsigned char type = 0;
    while (CvBytes* m = p.getMessage(type)) {
        std::unique_ptr<CvBytes> own(m);
        Message got{type, {}};
        for (uint32_t i = 0; i < m->size(); ++i) got.body.push_back(m->getByte(static_cast<int32_t>(i)));
        out.push_back(got);
    }
}

void feed(cvlink::HeaderPro& p, const Bytes& s, size_t from, size_t n) {
    CvBytes chunk;
    for (size_t i = from; i < from + n && i < s.size(); ++i) chunk.appendByte(s[i]);
    p.addData(chunk);
}

Bytes frame(uint8_t type, const Bytes& body) {
    Bytes f = {'C', 'O', 'R', type, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses how the rest is cut into pieces.
    uint32_t state = data[0] * 2654435761u + 1;
    Bytes stream(data + 1, data + size);

    // Garbage, then filler that finishes a frame the garbage began, then
    // frames a well-behaved peer sends.
    for (;;) {
        const Wait wait = scan(stream).second;
        if (wait.bytes == 0) break;
        // Missing length bytes are 0, so the body stays short; body bytes are 'x'.
        stream.insert(stream.end(), wait.bytes, wait.inHeader ? 0 : 'x');
    }
    const std::vector<Message> sent = {{3, {'o', 'k'}}, {0, {}}, {200, Bytes(300, 'C')}};
    for (const Message& m : sent) {
        const Bytes f = frame(m.type, m.body);
        stream.insert(stream.end(), f.begin(), f.end());
    }

    const auto [expected, left] = scan(stream);
    if (left.bytes != 0) __builtin_trap();

    cvlink::HeaderPro whole(nullptr);
    std::vector<Message> got;
    feed(whole, stream, 0, stream.size());
    drain(whole, got);
    if (!(got == expected)) __builtin_trap();
    if (got.size() < sent.size()) __builtin_trap();
    if (!std::equal(sent.begin(), sent.end(), got.end() - static_cast<long>(sent.size()))) __builtin_trap();

    cvlink::HeaderPro cut(nullptr);
    std::vector<Message> pieces;
    for (size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const size_t n = 1 + (state >> 16) % 37;
        feed(cut, stream, at, n);
        at += n;
        drain(cut, pieces);
    }
    if (!(pieces == expected)) __builtin_trap();

    // A reset parser starts clean: a lone frame after it comes out as sent.
    cut.reset();
    feed(cut, frame(3, {'o', 'k'}), 0, 8);
    std::vector<Message> after;
    drain(cut, after);
    if (after.size() != 1 || !(after[0] == sent[0])) __builtin_trap();
    return 0;
}
