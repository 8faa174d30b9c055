// The UDP receiver meets anyone's datagrams. Each is refused or turned into
// exactly the module, slot and body its header and its sender name, at most
// one message per datagram and never more body than the datagram carried;
// no datagram changes which sender reaches which slot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "corvel/UDPReceiver.h"

namespace {

struct Sender {
    const char* address;
    unsigned short port;
};
// The server of slot 0, the client of slot 1, and a stranger.
const Sender kSenders[] = {{"127.0.0.1", 5000}, {"127.0.0.1", 6000}, {"10.0.0.9", 5000}};
constexpr int kSlots = 4;
constexpr uint32_t kClientID = 0xABCD0123u;

uint32_t bigEndian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// The slot the receiver must find for this id and label, or -1.
int expectedSlot(cvlink::UDPReceiver& r, uint32_t id, const std::string& label) {
    // Slot 0 accepted a client at 127.0.0.1:5000, slot 1 is the client of a
    // server at 127.0.0.1:6000; slots 2 and 3 hold their placeholders.
    if (id == r.getUdpID(0) && label == cvlink::UDPReceiver::makeLabel("127.0.0.1", 5000, true)) return 0;
    if (id == kClientID && label == cvlink::UDPReceiver::makeLabel("127.0.0.1", 6000, false)) return 1;
    for (int s = 2; s < kSlots; ++s)
        if (id == static_cast<uint32_t>(s) && label == "DUMMY LABEL" + std::to_string(s)) return s;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::srand(1);  // the receiver's ids are drawn from rand: the same for every input
    cvlink::UDPReceiver r;
    r.initialize(nullptr, kSlots);
    r.newServerConnection(0, "127.0.0.1", 5000);
    r.newClientConnection(kClientID, 1, "127.0.0.1", 6000);

    // Datagrams: a sender byte, a 2-byte length and the datagram. With the
    // sender byte's top bit set, bytes 1-4 are overwritten with slot 0's id,
    // so the search reaches datagrams that are addressed right.
    size_t at = 0, messages = 0, datagrams = 0;
    while (at + 3 <= size) {
        const uint8_t who = data[at];
        size_t len = bigEndian(data + at + 1, 2);
        at += 3;
        if (len > size - at) len = size - at;
        CvBytes d;
        d.appendBytes(data + at, static_cast<uint32_t>(len));
        at += len;
        ++datagrams;
        if ((who & 0x80) && len >= 5) {
            const uint32_t id = r.getUdpID(0);
            for (int i = 0; i < 4; ++i) d.setByte(1 + i, static_cast<uint8_t>(id >> (24 - 8 * i)));
        }
        const Sender& from = kSenders[(who & 0x7f) % 3];

        bool want = false;
        int wantSlot = -1;
        if (d.size() >= cvlink::CV_UDP_HEADER && d.getByte(5) <= 1) {
            const uint8_t* b = d.bytes();
            const std::string label = cvlink::UDPReceiver::makeLabel(from.address, from.port, b[5] == 0);
            wantSlot = expectedSlot(r, bigEndian(b + 1, 4), label);
            want = wantSlot >= 0 && bigEndian(b + 6, 2) == d.size() - cvlink::CV_UDP_HEADER;
        }

        unsigned char module = 0xEE;
        unsigned int slot = 999;
        std::unique_ptr<CvBytes> body(r.extractMessage(d, module, from.address, from.port, slot));
        if (!body != !want) __builtin_trap();
        if (!body) {
            if (module != 0xEE || slot != 999) __builtin_trap();  // a refusal hands out nothing
            continue;
        }
        ++messages;
        if (module != d.getByte(0) || slot != static_cast<unsigned int>(wantSlot)) __builtin_trap();
        if (body->size() + cvlink::CV_UDP_HEADER != d.size()) __builtin_trap();
        if (body->size() > 0 && std::memcmp(body->bytes(), d.bytes() + cvlink::CV_UDP_HEADER, body->size()) != 0)
            __builtin_trap();
    }
    if (messages > datagrams) __builtin_trap();

    // The registrations are as they were.
    unsigned int slot = 0;
    cvlink::UDPReceiver::IDMap::iterator entry;
    if (!r.findCorvelIndex(r.getUdpID(0), cvlink::UDPReceiver::makeLabel("127.0.0.1", 5000, true), slot, entry) ||
        slot != 0)
        __builtin_trap();
    if (!r.findCorvelIndex(kClientID, cvlink::UDPReceiver::makeLabel("127.0.0.1", 6000, false), slot, entry) ||
        slot != 1)
        __builtin_trap();
    return 0;
}
