// Sound files made on the spot for the sound tests, in a temporary folder of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "testdir.h"

namespace sndtest {

using TempDir = ::TempFolder;

// A PCM WAV file: `frames` frames of a quiet tone.
std::vector<std::uint8_t> wav_bytes(int channels, int bits, int rate, std::uint32_t frames);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
void write_wav(const std::string& path, int channels, int bits, int rate, std::uint32_t frames);
// An Ogg Vorbis file of exactly `frames` frames of a quiet tone.
void write_ogg(const std::string& path, int channels, int rate, long frames);

// Length in ms as the layer reports it: rounded up.
unsigned length_ms(std::uint64_t frames, int rate);

// Polls `done` until it holds; false once `progress` (a playing position, say)
// has not changed for `stall`, which a busy machine alone never comes near.
template <class F, class P>
bool poll_until(F done, P progress, std::chrono::milliseconds stall = std::chrono::seconds(30));

} // namespace sndtest

#include <thread>

template <class F, class P>
bool sndtest::poll_until(F done, P progress, std::chrono::milliseconds stall) {
    auto last = progress();
    auto since = std::chrono::steady_clock::now();
    while (!done()) {
        const auto now = progress();
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > stall) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
