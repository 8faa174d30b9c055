/*
 * Tests the byte buffer CvBytes: packing numbers, reading and copying ranges, checksums and
 * compression. Most tests run a table in which each case starts from a new buffer built by make(),
 * calls one operation and compares the result through contents(), so that cases can't affect each
 * other. Failures are reported in several ways, by a false result with an error text, by an
 * exception or by the fatal exit that fatalOutput() catches, and the tests fix which call uses
 * which. zlib is called directly as an independent check of checksums and streams.
 */
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "corvel/lowlevel/CvBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads through getByte(), whose index counts from the current front, so bytes already removed
// don't show up.
Bytes contents(const CvBytes& b) {
    Bytes out;
    for (uint32_t i = 0; i < b.size(); ++i) out.push_back(b.getByte(static_cast<int32_t>(i)));
    return out;
}

CvBytes make(const Bytes& bytes) {
    CvBytes b;
    for (uint8_t x : bytes) b.appendByte(x);
    return b;
}

// The seed makes each run use the same bytes, so a failure can be repeated. A smaller alphabet
// makes the data compressible: with 4 the bytes are 0 to 3, two bits of information each. Taking
// the remainder keeps the values the same with each standard library, which a distribution object
// would not.
Bytes randomBytes(size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& x : out) x = static_cast<uint8_t>(rng() % alphabet);
    return out;
}

// Runs fn and returns what it printed, expecting the library's fatal exit.
std::string fatalOutput(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    bool threw = false;
    try {
        fn();
    } catch (int code) {
        // Another thrown number leaves this false, so only the exit with code 1 is accepted.
        threw = (code == 1);
    }
    // The capture must end before the check, or the failure message would be swallowed with the
    // output.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(threw) << "expected the fatal exit";
    return out;
}

// Hides the number's type behind functions, so that ints, floats and bools fit in one table.
struct PackCase {
    const char* name;
    std::function<uint32_t(CvBytes&)> pack;
    std::function<bool(const CvBytes&)> readsBack;
    Bytes expected;
};

// T is named by the caller and passed on explicitly, since it decides how many bytes are written:
// -2 takes two as a short and four as an int.
template <typename T>
PackCase packCase(const char* name, T value, Bytes expected) {
    return {name, [value](CvBytes& b) { return b.appendVariable<T>(value); },
            [value](const CvBytes& b) {
                T out{};
                b.extractVariable<T>(0, out);
                return out == value;
            },
            expected};
}

TEST(CvBytesPacking, NumbersGoMostSignificantByteFirst) {
    // Negative integers are in two's complement and floats in IEEE single format, so -2.5 is sign
    // 1, exponent 128 and fraction 0.25, which gives C0 20 00 00.
    const std::vector<PackCase> cases = {
        packCase<int>("int", 66052, {0x00, 0x01, 0x02, 0x04}),
        packCase<int>("negative int", -2, {0xFF, 0xFF, 0xFF, 0xFE}),
        packCase<unsigned int>("unsigned int", 0xDEADBEEFu, {0xDE, 0xAD, 0xBE, 0xEF}),
        packCase<short>("short", -2, {0xFF, 0xFE}),
        packCase<unsigned short>("unsigned short", 0xABCD, {0xAB, 0xCD}),
        packCase<float>("float", 1.0f, {0x3F, 0x80, 0x00, 0x00}),
        packCase<float>("negative float", -2.5f, {0xC0, 0x20, 0x00, 0x00}),
        packCase<signed char>("signed char", -1, {0xFF}),
        packCase<unsigned char>("unsigned char", 0x7F, {0x7F}),
        packCase<bool>("bool true", true, {0x01}),
        packCase<bool>("bool false", false, {0x00}),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CvBytes b;
        EXPECT_EQ(c.pack(b), c.expected.size());
        EXPECT_EQ(contents(b), c.expected);
        EXPECT_TRUE(c.readsBack(b));
    }
}

TEST(CvBytesPacking, ReadsAtAnOffsetLeaveTheBufferAlone) {
    CvBytes b;
    b.appendByte(0xAA);
    b.appendVariable<short>(-300);
    b.appendVariable<int>(123456789);
    short s = 0;
    int i = 0;
    // The marker byte is at 0, the short at 1 and 2 and the int at 3 to 6. Both reads start at odd
    // offsets, so they must not depend on alignment.
    b.extractVariable<short>(1, s);
    b.extractVariable<int>(3, i);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(i, 123456789);
    EXPECT_EQ(b.size(), 7u);
}

struct ReadCase {
    int32_t pos;
    uint32_t width;
    bool ok;
};

TEST(CvBytesReads, RangesOfReadsFromPosition) {
    const CvBytes b = make({1, 2, 3, 4, 5, 6, 7, 8});
    // A read fits when it starts at 0 or later and ends within the 8 bytes: 4 bytes at 4 just fit,
    // at 5 they don't. The extreme positions catch a sum that overflows, as INT32_MAX + 4 does in
    // 32 bits.
    const ReadCase cases[] = {
        {4, 4, true},  {5, 4, false}, {0, 4, true},  {-1, 4, false}, {8, 1, false},
        {7, 1, true},  {6, 2, true},  {7, 2, false}, {INT32_MIN, 1, false}, {INT32_MAX, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " width " << c.width);
        EXPECT_EQ(b.canRead(c.pos, c.width), c.ok);
        if (c.width == 4) {
            int out = 77;
            // The same bad position gives three outcomes: tryExtractVariable() returns false,
            // extractVariable() takes the fatal exit, and getByte() throws out_of_range.
            EXPECT_EQ(b.tryExtractVariable<int>(c.pos, out), c.ok);
            if (!c.ok) {
                EXPECT_EQ(out, 77) << "a refused read must leave the value alone";
                EXPECT_EQ(fatalOutput([&] { b.extractVariable<int>(c.pos, out); }),
                          "Encountered error: CvBytes::extractVariable(): invalid index\n");
            }
        } else if (c.width == 1 && !c.ok) {
            unsigned char out = 0;
            EXPECT_FALSE(b.tryExtractVariable<unsigned char>(c.pos, out));
            EXPECT_THROW(b.getByte(c.pos), std::out_of_range);
        }
    }
}

// Unlike getByte(), setByte() ignores a bad index without a word; it neither throws nor grows the
// buffer.
TEST(CvBytesReads, SetByteOutsideChangesNothing) {
    CvBytes b = make({1, 2, 3});
    b.setByte(3, 9);
    b.setByte(-1, 9);
    b.setByte(1, 9);
    EXPECT_EQ(contents(b), (Bytes{1, 9, 3}));
}

TEST(CvBytesReads, RemoveFront) {
    struct Case {
        int32_t n;
        bool result;
        Bytes left;
    };
    // A negative count removes nothing and succeeds. Asking for 5 of 4 bytes returns false but
    // still empties the buffer, so false doesn't mean unchanged here.
    const Case cases[] = {
        {0, true, {1, 2, 3, 4}}, {-5, true, {1, 2, 3, 4}}, {1, true, {2, 3, 4}},
        {4, true, {}},           {5, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        CvBytes b = make({1, 2, 3, 4});
        EXPECT_EQ(b.removeFront(c.n), c.result);
        EXPECT_EQ(contents(b), c.left);
    }
}

TEST(CvBytesRanges, AppendAndInsertCheckTheirRange) {
    struct Case {
        uint32_t sourceSize;
        int32_t first;
        int32_t count;
        bool ok;
        Bytes copied;
    };
    // Source bytes are 10, 11, 12, ...
    const Case cases[] = {
        {5, 0, 5, true, {10, 11, 12, 13, 14}},
        {5, 1, 3, true, {11, 12, 13}},
        {5, 2, 0, true, {}},
        {5, 0, 0, false, {}},
        {5, 3, 3, false, {}},
        {5, -1, 2, false, {}},
        {0, 0, 0, false, {}},
        {5, 4, 1, true, {14}},
        {5, 5, 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.sourceSize << " first " << c.first << " count " << c.count);
        CvBytes source;
        for (uint32_t i = 0; i < c.sourceSize; ++i) source.appendByte(static_cast<uint8_t>(10 + i));

        // The single byte 1 shows where the copy lands: after it with append(), before it with
        // insert().
        CvBytes back = make({1});
        EXPECT_EQ(back.append(source, c.first, c.count), c.ok);
        CvBytes front = make({1});
        EXPECT_EQ(front.insert(&source, c.first, c.count), c.ok);

        // For a refused range copied is empty, so both buffers are expected to hold just the 1
        // they began with.
        Bytes wantBack{1}, wantFront(c.copied);
        wantBack.insert(wantBack.end(), c.copied.begin(), c.copied.end());
        wantFront.push_back(1);
        EXPECT_EQ(contents(back), wantBack);
        EXPECT_EQ(contents(front), wantFront);
        const std::string err = c.ok ? "AllOK" : "Invalid index given";
        EXPECT_EQ(back.getErrMsg(), err);
        EXPECT_EQ(front.getErrMsg(), err);
    }
}

TEST(CvBytesRanges, WholeBufferFormsAndText) {
    CvBytes b = make({3});
    ASSERT_TRUE(b.insert(make({1, 2})));
    EXPECT_EQ(contents(b), (Bytes{1, 2, 3}));
    // The buffer is its own source here and in the next call, so the bytes must be read correctly
    // while it grows: 3 become 6, then 12.
    ASSERT_TRUE(b.append(&b));
    ASSERT_TRUE(b.insert(b));
    EXPECT_EQ(contents(b), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_FALSE(b.append(CvBytes()));

    CvBytes text;
    text.appendString("c");
    text.insertString("ab");
    // The explicit length keeps the zero byte, which must be stored like any other and not end the
    // text.
    text.appendString(std::string("d\0e", 3));
    EXPECT_EQ(text.getAsString(), std::string("abcd\0e", 6));
    text.clear();
    EXPECT_EQ(text.size(), 0u);
}

TEST(CvBytesCopy, CopiesAreIndependent) {
    CvBytes a = make({1, 2});
    a.append(CvBytes());  // leaves an error text behind
    CvBytes b(a);
    EXPECT_EQ(contents(b), (Bytes{1, 2}));
    EXPECT_EQ(b.getErrMsg(), "Invalid index given");
    // Changes each buffer after the copy; shared storage would show one's change in the other.
    b.appendByte(3);
    a.setByte(0, 9);
    EXPECT_EQ(contents(a), (Bytes{9, 2}));
    EXPECT_EQ(contents(b), (Bytes{1, 2, 3}));
    a = b;
    EXPECT_EQ(contents(a), (Bytes{1, 2, 3}));
}

TEST(CvBytesCrc, ZlibsChecksumIsTheLibrarysOwn) {
    EXPECT_EQ(CvBytes().crc32(), 0u);
    EXPECT_EQ(CvBytes::reflect(0x01, 8), 0x80u);
    EXPECT_EQ(CvBytes::reflect(0xF0000001u, 32), 0x8000000Fu);
    // The low 8 bits, 0x01, turn into 0x80, and 0x300 stays above them.
    EXPECT_EQ(CvBytes::reflect(0x301u, 8), 0x380u) << "bits above the reflected ones stay";
    EXPECT_EQ(CvBytes::reflect(0x6u, 3), 0x3u);
    for (size_t n : {1, 2, 9, 255, 1024, 4097}) {
        SCOPED_TRACE(n);
        Bytes raw = randomBytes(n, static_cast<unsigned>(n));
        // Three routes must agree: the table version, the member function and zlib.
        const uint32_t want = CvBytes::crc32ByTable(raw.data(), raw.size());
        EXPECT_EQ(make(raw).crc32(), want);
        EXPECT_EQ(static_cast<uint32_t>(::crc32(0L, raw.data(), static_cast<uInt>(raw.size()))), want);
    }
    // A buffer read from the front starts where its bytes do.
    CvBytes shifted = make(randomBytes(300, 5));
    shifted.removeFront(17);
    const Bytes rest = contents(shifted);
    EXPECT_EQ(shifted.crc32(), CvBytes::crc32ByTable(rest.data(), rest.size()));
    CvBytes check;
    // The usual check input for CRC-32, with its well-known result.
    check.appendString("123456789");
    EXPECT_EQ(check.crc32(), 0xCBF43926u);
    CvBytes::crcInit();  // refilling gives the same table
    EXPECT_EQ(CvBytes::crc32ByTable(check.bytes(), check.size()), 0xCBF43926u);
}

TEST(CvBytesCompression, RoundTrips) {
    // The sizes 1023, 1024 and 1025 try a block boundary from both sides. Random bytes hardly
    // shrink, while the zeros shrink to very little and must grow back to 200000.
    const std::vector<Bytes> inputs = {
        {42},
        randomBytes(1023, 1),
        randomBytes(1024, 2),
        randomBytes(1025, 3),
        randomBytes(5000, 4, 4),  // compressible
        randomBytes(70000, 5),    // larger than the zlib output chunk many times over
        Bytes(200000, 0),
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.size());
        CvBytes b = make(in);
        ASSERT_TRUE(b.compress(9)) << b.getErrMsg();
        EXPECT_EQ(b.getErrMsg(), "Compressing... Success");
        // Goes in as the room available and comes out as the length written.
        uLongf rawLen = static_cast<uLongf>(in.size());
        Bytes raw(in.size());
        Bytes stream = contents(b);
        ASSERT_EQ(::uncompress(raw.data(), &rawLen, stream.data(), static_cast<uLong>(stream.size())), Z_OK)
            << "the output must be a complete zlib stream";
        ASSERT_TRUE(b.decompress()) << b.getErrMsg();
        // Success adds nothing after the prefix, unlike compress(), so callers should go by the
        // result and not the text.
        EXPECT_EQ(b.getErrMsg(), "Decompressing... ");
        EXPECT_EQ(contents(b), in);
    }
}

TEST(CvBytesCompression, FailuresLeaveTheContent) {
    const Bytes sample = randomBytes(3000, 7, 8);
    CvBytes packed = make(sample);
    ASSERT_TRUE(packed.compress(9));
    const Bytes stream = contents(packed);

    struct Case {
        const char* name;
        Bytes input;
        std::function<bool(CvBytes&)> run;
        std::string errPrefix;
    };
    // The first half is intact and merely ends too soon, so inflating stalls instead of finding
    // bad data.
    Bytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    Bytes corrupt = stream;
    // Spoils the first header byte, so that decoding fails at once.
    corrupt[0] ^= 0xFF;
    Bytes badBody = stream;
    // Leaves the two header bytes whole and spoils the data behind them, so that the failure comes
    // after decoding has begun.
    for (size_t i = 4; i < 12; ++i) badBody[i] = 0xFF;
    const std::vector<Case> cases = {
        {"empty compress", {}, [](CvBytes& b) { return b.compress(9); }, "Compressing... No data to compress."},
        {"empty decompress", {}, [](CvBytes& b) { return b.decompress(); }, "Decompressing... No data to compress."},
        {"bad level", sample, [](CvBytes& b) { return b.compress(10); },
         "Compressing... deflateInit(): invalid compression level"},
        {"no zlib stream", {'h', 'e', 'l', 'l', 'o'}, [](CvBytes& b) { return b.decompress(); },
         "Decompressing... inflate(): Input data corrupted"},
        {"bad header", corrupt, [](CvBytes& b) { return b.decompress(); },
         "Decompressing... inflate(): Input data corrupted"},
        {"bad body", badBody, [](CvBytes& b) { return b.decompress(); },
         "Decompressing... inflate(): Input data corrupted"},
        {"cut short", truncated, [](CvBytes& b) { return b.decompress(); },
         "Decompressing... inflate(): No progress was possible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CvBytes b = make(c.input);
        EXPECT_FALSE(c.run(b));
        // Compares the beginning only, since zlib's own message may follow.
        EXPECT_EQ(b.getErrMsg().substr(0, c.errPrefix.size()), c.errPrefix);
        EXPECT_EQ(contents(b), c.input);
    }

    // zlib's own message follows the text directly.
    CvBytes junk = make({'h', 'e', 'l', 'l', 'o'});
    junk.decompress();
    EXPECT_EQ(junk.getErrMsg(), "Decompressing... inflate(): Input data corruptedincorrect header check");
}

TEST(CvBytesCompression, BytesAfterTheStreamAreDropped) {
    CvBytes b = make({1, 2, 3});
    ASSERT_TRUE(b.compress(9));
    // These bytes aren't part of the stream; decompress() stops at its end, succeeds and discards
    // them.
    b.appendString("trailing");
    ASSERT_TRUE(b.decompress());
    EXPECT_EQ(contents(b), (Bytes{1, 2, 3}));
}

TEST(CvBytesCompression, InflatedSizeIsCapped) {
    // The limit itself must pass and one byte more must fail.
    for (uint32_t n : {CV_MAX_INFLATED_SIZE, CV_MAX_INFLATED_SIZE + 1}) {
        SCOPED_TRACE(n);
        Bytes zeros(n, 0);
        uLongf len = compressBound(n);
        Bytes stream(len);
        ASSERT_EQ(::compress2(stream.data(), &len, zeros.data(), n, 9), Z_OK);
        // compress2() has set len to the real length; the unused rest of the buffer would
        // otherwise follow the stream.
        stream.resize(len);
        CvBytes b = make(stream);
        const bool fits = (n == CV_MAX_INFLATED_SIZE);
        EXPECT_EQ(b.decompress(), fits);
        if (fits) {
            EXPECT_EQ(b.size(), n);
        } else {
            EXPECT_EQ(b.getErrMsg(), "Decompressing... inflate(): Inflated data exceed the limit of 8388608 bytes");
            // The refused buffer still holds the compressed stream, not a partly inflated result.
            EXPECT_EQ(contents(b), stream);
        }
    }
}

}  // namespace
