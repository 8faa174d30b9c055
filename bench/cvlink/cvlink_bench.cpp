// CvBytes beside the same work done directly: packing and unpacking against a
// plain byte vector, CRC and compression against zlib. After the runs, the
// overhead of the buffer is printed as a ratio of the times.
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "CvConnect.h"
#include "corvel/lowlevel/CvBytes.h"

namespace {

// Must stay a multiple of four, since the pack and unpack loops cover it as whole ints: 4096 / 4 =
// 1024.
constexpr size_t kBytes = 4096;  // a few kilobytes, as the game's bulk messages
constexpr int kInts = kBytes / 4;

// Game-like content: small numbers and repeats, so compression has work to do.
std::vector<uint8_t> sample() {
    // The fixed seed gives every benchmark the same bytes on every run, so both sides of a ratio
    // work on equal input.
    std::mt19937 rng(7);
    std::vector<uint8_t> v(kBytes);
    for (auto& x : v) x = static_cast<uint8_t>(rng() % 13);
    return v;
}

// Appends byte by byte; callers do this before their timed loop, so its cost stays out of the
// figures.
CvBytes toBuffer(const std::vector<uint8_t>& v) {
    CvBytes b;
    for (uint8_t x : v) b.appendByte(x);
    return b;
}

void BM_Pack_CvBytes(benchmark::State& state) {
    for (auto _ : state) {
        CvBytes b;
        // The product is taken unsigned because it passes the largest int from i = 810 on
        // (2150092350), where a signed multiplication would be undefined.
        for (int i = 0; i < kInts; ++i) b.appendVariable<int>(static_cast<int>(static_cast<uint32_t>(i) * 2654435u));
        benchmark::DoNotOptimize(b.size());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Pack_Direct(benchmark::State& state) {
    for (auto _ : state) {
        // Starts empty and without a reserve in each iteration, so growing the vector is timed, as
        // it is for the new CvBytes above.
        std::vector<uint8_t> v;
        for (int i = 0; i < kInts; ++i) {
            const uint32_t x = static_cast<uint32_t>(i) * 2654435u;
            // Highest byte first: i = 1 gives 2654435, stored as 00 28 80 E3 in hex.
            v.push_back(static_cast<uint8_t>(x >> 24));
            v.push_back(static_cast<uint8_t>(x >> 16));
            v.push_back(static_cast<uint8_t>(x >> 8));
            v.push_back(static_cast<uint8_t>(x));
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Unpack_CvBytes(benchmark::State& state) {
    const CvBytes b = toBuffer(sample());
    for (auto _ : state) {
        // Summing uses every extracted value, and 64 bits hold 1024 ints without overflow.
        int64_t sum = 0;
        for (int i = 0; i < kInts; ++i) {
            int x = 0;
            // The position counts bytes, not ints; the last read starts at 1023 * 4 = 4092 and
            // ends with the buffer.
            b.extractVariable<int>(i * 4, x);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Unpack_Direct(benchmark::State& state) {
    const std::vector<uint8_t> v = sample();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kInts; ++i) {
            const uint8_t* p = &v[static_cast<size_t>(i) * 4];
            // Each byte is widened to unsigned before its shift, so a high top byte can't shift
            // into an int's sign bit. Bytes 1, 2, 3, 4 give 0x01020304.
            sum += static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Crc_CvBytes(benchmark::State& state) {
    const CvBytes b = toBuffer(sample());
    for (auto _ : state) benchmark::DoNotOptimize(b.crc32());
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Crc_Zlib(benchmark::State& state) {
    const std::vector<uint8_t> v = sample();
    for (auto _ : state) benchmark::DoNotOptimize(::crc32(0L, v.data(), static_cast<uInt>(v.size())));
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Compress9_CvBytes(benchmark::State& state) {
    const CvBytes b = toBuffer(sample());
    for (auto _ : state) {
        // Compressing changes the buffer itself, so each iteration needs a fresh copy. That copy
        // is timed too, while the zlib run reads its source in place.
        CvBytes c(b);
        if (!c.compress(9)) state.SkipWithError("compress failed");
        benchmark::DoNotOptimize(c.size());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Compress9_Zlib(benchmark::State& state) {
    const std::vector<uint8_t> v = sample();
    // The worst-case size for this input, so compress2 can't run out of room.
    std::vector<uint8_t> out(compressBound(kBytes));
    for (auto _ : state) {
        // Goes in as the room available and comes back as the bytes written, so it has to be set
        // again before each call.
        uLongf len = static_cast<uLongf>(out.size());
        if (::compress2(out.data(), &len, v.data(), kBytes, 9) != Z_OK) state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Decompress_CvBytes(benchmark::State& state) {
    // Packed once outside the loop; the iterations unpack copies, because decompress replaces the
    // contents.
    CvBytes packed = toBuffer(sample());
    packed.compress(9);
    for (auto _ : state) {
        CvBytes c(packed);
        if (!c.decompress()) state.SkipWithError("decompress failed");
        benchmark::DoNotOptimize(c.size());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Decompress_Zlib(benchmark::State& state) {
    const std::vector<uint8_t> v = sample();
    std::vector<uint8_t> packed(compressBound(kBytes));
    uLongf plen = static_cast<uLongf>(packed.size());
    ::compress2(packed.data(), &plen, v.data(), kBytes, 9);
    // The zlib stream is unpacked into a buffer sized from the known original length.
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        uLongf len = kBytes;
        if (::uncompress(out.data(), &len, packed.data(), plen) != Z_OK) state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// printRatios looks these names up by their _CvBytes, _Direct and _Zlib endings; a renamed
// benchmark silently loses its ratio.
BENCHMARK(BM_Pack_CvBytes);
BENCHMARK(BM_Pack_Direct);
BENCHMARK(BM_Unpack_CvBytes);
BENCHMARK(BM_Unpack_Direct);
BENCHMARK(BM_Crc_CvBytes);
BENCHMARK(BM_Crc_Zlib);
BENCHMARK(BM_Compress9_CvBytes);
BENCHMARK(BM_Compress9_Zlib);
BENCHMARK(BM_Decompress_CvBytes);
BENCHMARK(BM_Decompress_Zlib);

// Prints the usual table and keeps each run's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Failed runs are left out, and a later run of the same name replaces the earlier time.
        for (const auto& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void printRatios() const {
        std::cout << "\nCvBytes overhead (time of CvBytes / time of the direct way):\n";
        for (const char* work : {"Pack", "Unpack", "Crc", "Compress9", "Decompress"}) {
            const std::string mine = std::string("BM_") + work + "_CvBytes";
            auto a = times.find(mine);
            auto b = times.find(std::string("BM_") + work + "_Direct");
            // Pack and Unpack have a _Direct partner; the other three fall back to _Zlib.
            if (b == times.end()) b = times.find(std::string("BM_") + work + "_Zlib");
            // A command-line filter may leave out either partner; that row is then skipped, as is
            // a zero divisor.
            if (a == times.end() || b == times.end() || b->second <= 0) continue;
            // Above 1 means CvBytes is slower: 30 ns against 10 ns prints 3x.
            std::cout << "  " << work << ": " << a->second / b->second << "x\n";
        }
    }

private:
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    CvConnect::startup();  // fills the CRC table and sets the byte order, as the game does
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the library's own flags, so anything left is a mistake and
    // ends the program before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after the runs, which fill the reporter's times.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
