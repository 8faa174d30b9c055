#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/HeaderPro.h"
#include "corvel/LogWriter.h"
#include "corvel/ModuleTypes.h"
#include "loopback.h"

namespace {

using loopback::Bytes;
using loopback::frame;
using loopback::text;
using loopback::operator+;
using Message = std::pair<int, Bytes>;  // module type, body

// Feeds the stream in the given pieces, draining the parser after each one as
// the message layer does.
std::vector<Message> parse(cvlink::HeaderPro& p, const Bytes& stream, const std::vector<size_t>& pieces) {
    std::vector<Message> out;
    size_t at = 0;
    auto drain = [&] {
        unsigned char type = 0xEE;
        while (CvBytes* m = p.getMessage(type)) {
            std::unique_ptr<CvBytes> own(m);
            Bytes body;
            for (uint32_t i = 0; i < m->size(); ++i) body.push_back(m->getByte(static_cast<int32_t>(i)));
            out.emplace_back(type, body);
            type = 0xEE;
        }
        EXPECT_EQ(type, 0xEE) << "a null result must leave the type alone";
    };
    for (size_t len : pieces) {
        CvBytes chunk;
        for (size_t i = 0; i < len && at < stream.size(); ++i) chunk.appendByte(stream[at++]);
        p.addData(chunk);
        drain();
    }
    CvBytes rest;
    while (at < stream.size()) rest.appendByte(stream[at++]);
    p.addData(rest);
    drain();
    return out;
}

std::vector<Message> parseWhole(const Bytes& stream, cvlink::LogWriter* log = nullptr) {
    cvlink::HeaderPro p(log);
    return parse(p, stream, {});
}

// Log lines of the parser, read from a writer that echoes on the standard output.
std::vector<std::string> parseLogged(const Bytes& stream, std::vector<Message>& messages) {
    cvlink::LogWriter log;
    log.displayLogEvents();
    testing::internal::CaptureStdout();
    messages = parseWhole(stream, &log);
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    return lines;
}

TEST(HeaderPro, StreamsAndTheirMessages) {
    const Bytes body = {0x1B, 0x05};
    const Bytes f = frame(0, body);
    const std::string err = "Got invalid header: ";
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Message> messages;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"the wire example", {0x43, 0x4F, 0x52, 0x00, 0x00, 0x02, 0x1B, 0x05}, {{0, body}}, {}},
        {"empty frame, next follows at once", frame(0, {}) + f, {{0, {}}, {0, body}}, {}},
        {"odd module types", frame(200, {1}) + frame(255, {2}) + frame(cvlink::CV_MOD_CMND, {}),
         {{200, {1}}, {255, {2}}, {7, {}}}, {}},
        {"one stray byte", text("X") + f, {{0, body}}, {err + "X Header size: 1"}},
        {"a run of garbage logs once", text("XYZ\x01\xff") + f, {{0, body}}, {err + "X Header size: 1"}},
        {"garbage again after a frame logs again", text("XY") + f + text("XY") + f, {{0, body}, {0, body}},
         {err + "X Header size: 1", err + "X Header size: 1"}},
        {"a doubled C", text("C") + f, {{0, body}}, {err + "CC Header size: 2"}},
        // C O C fails; of the bytes put back, O fails again while C still waits:
        // that C must not be lost, it begins the frame.
        {"broken magic then frame", text("CO") + f, {{0, body}}, {err + "COC Header size: 3"}},
        {"magic without rest", text("COR"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Message> got;
        EXPECT_EQ(parseLogged(c.stream, got), c.log);
        EXPECT_EQ(got, c.messages);
    }
}

TEST(HeaderPro, LongestLengthIsAccepted) {
    Bytes big(65535);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    const auto got = parseWhole(frame(1, big) + frame(2, {9}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Message(1, big));
    EXPECT_EQ(got[1], Message(2, {9}));
}

// Any split of a stream into pieces gives the messages the whole stream gives.
TEST(HeaderPro, SplitsDoNotChangeTheMessages) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Frames with garbage between them; garbage without 'C' cannot start a
        // false header, so the frames are exactly what must come out.
        Bytes stream;
        std::vector<Message> frames;
        const bool anyGarbage = round % 2 == 1;
        for (int n = static_cast<int>(rng() % 6); n > 0; --n) {
            for (int g = static_cast<int>(rng() % 4); g > 0; --g) {
                uint8_t b = static_cast<uint8_t>(rng());
                if (!anyGarbage && b == 'C') b = 'X';
                stream.push_back(b);
            }
            Bytes body(rng() % (round % 10 == 0 ? 3000 : 40));
            for (auto& x : body) x = static_cast<uint8_t>(rng());
            const int type = static_cast<int>(rng() % 256);
            stream = stream + frame(type, body);
            frames.emplace_back(type, body);
        }
        const auto whole = parseWhole(stream);
        if (!anyGarbage) {
            EXPECT_EQ(whole, frames);
        }

        std::vector<size_t> pieces;
        for (size_t left = stream.size(); left > 0;) {
            size_t len = std::min<size_t>(left, rng() % 3 == 0 ? 1 : rng() % 50);
            pieces.push_back(len);
            left -= len;
        }
        cvlink::HeaderPro p(nullptr);
        EXPECT_EQ(parse(p, stream, pieces), whole);
        std::vector<size_t> ones(stream.size(), 1);
        cvlink::HeaderPro q(nullptr);
        EXPECT_EQ(parse(q, stream, ones), whole);
    }
}

TEST(HeaderPro, ResetDropsAFrameCutShort) {
    const Bytes cut = frame(0, {1, 2, 3, 4, 5});
    const Bytes next = frame(0, {7, 8});
    cvlink::HeaderPro p(nullptr);
    EXPECT_TRUE(parse(p, Bytes(cut.begin(), cut.begin() + 7), {}).empty());
    p.reset();  // the connection ended; a new one takes the slot
    EXPECT_EQ(parse(p, next, {}), (std::vector<Message>{{0, {7, 8}}}));

    // Cut inside the magic, with bytes waiting to be parsed again.
    EXPECT_TRUE(parse(p, text("CCO"), {}).empty());
    p.reset();
    EXPECT_EQ(parse(p, text("R") + next, {}), (std::vector<Message>{{0, {7, 8}}}));
}

}  // namespace
