// The handshake's readers meet a peer's bytes. Read as a JOIN or an ACK body,
// any input is refused or read exactly as the fields spell it; fed as a
// stream to a slot whose handshake is not done, the slot's store never holds
// more than the one JOIN the handshake reads, and every JOIN the stream
// carries comes out in turn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "corvel/HandshakePro.h"
#include "corvel/NetworkTools.h"
#include "frame_scan.h"

namespace {

uint32_t bigEndian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

CvBytes bytesOf(const uint8_t* data, size_t size) {
    CvBytes b;
    b.appendBytes(data, static_cast<uint32_t>(size));
    return b;
}

void checkJoin(const uint8_t* d, size_t size) {
    cvlink::JoinInfo info;
    std::string why;
    const bool ok = cvlink::readJoin(bytesOf(d, size), info, why);
    bool want = false;
    if (size == cvlink::CV_JOIN_SIZE && std::memcmp(d, cvlink::CV_VERSION, 4) == 0) {
        const uint8_t offer = d[4];
        const uint16_t port = static_cast<uint16_t>(bigEndian(d + 5, 2));
        want = offer <= 1 && (offer == 1) == (port != 0);
        if (want && (info.offer != offer || info.udpPort != port)) __builtin_trap();
    }
    if (ok != want) __builtin_trap();
    if (ok != why.empty()) __builtin_trap();  // a refusal always says why
    if (size != cvlink::CV_JOIN_SIZE && why != "Received a JOIN message with an invalid length") __builtin_trap();
}

void checkAck(const uint8_t* d, size_t size) {
    cvlink::AckInfo info;
    std::string why;
    const bool ok = cvlink::readAck(bytesOf(d, size), info, why);
    const bool want = size == cvlink::CV_ACK_SIZE && d[0] <= 1;
    if (ok != want) __builtin_trap();
    if (ok != why.empty()) __builtin_trap();
    if (!ok) return;
    if (info.udp != (d[0] == 1) || info.udpPort != bigEndian(d + 1, 2) || info.udpID != bigEndian(d + 3, 4) ||
        info.serverSlot != bigEndian(d + 7, 2))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkJoin(data, size);
    checkAck(data, size);

    // The whole input as what a peer sends before its handshake is done.
    const fuzzscan::Bytes stream(data, data + size);
    size_t joins = 0;
    for (const auto& m : fuzzscan::scan(stream).first) joins += m.type == cvlink::CV_MOD_JOIN;

    cvlink::HeaderPro parser(nullptr);
    cvlink::ConnectionBuffer store(nullptr, 64);
    CvBytes in = bytesOf(data, size);
    parser.takeData(in);
    size_t taken = 0;
    for (;;) {
        const uint32_t before = parser.pending();
        cvlink::storeParsed(parser, store, cvlink::CV_MOD_JOIN);
        // One JOIN, and nothing of any other type, waits for the handshake.
        if (store.getStoredCount() > 1 || store.getStoredBytes() > 65535) __builtin_trap();
        for (const unsigned char other : {0, 2, 7})
            if (std::unique_ptr<CvBytes>(store.getMessage(other))) __builtin_trap();
        std::unique_ptr<CvBytes> join(store.getMessage(cvlink::CV_MOD_JOIN));
        if (join) {
            ++taken;
            checkJoin(join->bytes(), join->size());
        } else if (parser.pending() == before) {
            break;  // only a frame cut short is left
        }
    }
    if (taken != joins) __builtin_trap();
    return 0;
}
