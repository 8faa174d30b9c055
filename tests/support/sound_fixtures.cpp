/*
 * Builds WAV and Ogg Vorbis files from one computed sine tone, so a test knows the channels, rate
 * and length of what it loads. The WAV path assembles the whole file in memory, header first, and
 * then writes it in one go; the Ogg path feeds the tone to the Vorbis encoder in pieces and writes
 * pages as they fill. Both give every channel the same sample. A failed ASSERT leaves only the
 * function it stands in, so the caller runs on unless it checks for that.
 */
#include "sound_fixtures.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sndtest {

namespace {

void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// Low half first, and each half low byte first: 0x12345678 is stored as 78 56 34 12.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Copies exactly four characters without a terminator, hence the trailing space in "fmt ".
void put_tag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

float tone(long frame, int rate) { return 0.1f * std::sin(2.0f * 3.14159265f * 440.0f * float(frame) / float(rate)); }

} // namespace

std::vector<std::uint8_t> wav_bytes(int channels, int bits, int rate, std::uint32_t frames) {
    const unsigned align = unsigned(channels * bits / 8);
    const std::uint32_t data = frames * align;
    std::vector<std::uint8_t> b;
    put_tag(b, "RIFF");
    // Counts all that follows these first eight bytes. 100 stereo 16-bit frames give align 4, data
    // 400 and 436 here, in a file of 444 bytes.
    put32(b, 4 + 8 + 16 + 8 + data);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, unsigned(channels));
    put32(b, std::uint32_t(rate));
    put32(b, std::uint32_t(rate) * align);
    put16(b, align);
    put16(b, unsigned(bits));
    put_tag(b, "data");
    put32(b, data);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const float v = tone(long(f), rate);
            // 8-bit samples are unsigned around 128, here 116 to 140; 16-bit ones are signed.
            if (bits == 8) b.push_back(std::uint8_t(128 + int(v * 127)));
            else put16(b, unsigned(std::int16_t(v * 32767)) & 0xFFFF);
        }
    return b;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

void write_wav(const std::string& path, int channels, int bits, int rate, std::uint32_t frames) {
    write_file(path, wav_bytes(channels, bits, rate, frames));
}

void write_ogg(const std::string& path, int channels, int rate, long frames) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    ASSERT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.1f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ogg_page og;
    auto write_page = [&] {
        std::fwrite(og.header, 1, std::size_t(og.header_len), f);
        std::fwrite(og.body, 1, std::size_t(og.body_len), f);
    };
    ogg_packet head, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &head, &comm, &code);
    // The three headers must go in this order, and the flush then ends their page so that audio
    // starts on a fresh one.
    ogg_stream_packetin(&os, &head);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og)) write_page();

    long done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass has none left and marks the end.
        const long n = std::min(1024L, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = tone(done + i, rate);
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0); // end of input
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    write_page();
                    // Only the page carrying the end mark stops the outer loop.
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    std::fclose(f);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

// Adding rate - 1 before dividing rounds up: at 22050 Hz, 22050 frames give 1000 and 22051 give
// 1001. The 64-bit count keeps the product from overflowing on long sounds.
unsigned length_ms(std::uint64_t frames, int rate) {
    return unsigned((frames * 1000 + unsigned(rate) - 1) / unsigned(rate));
}

} // namespace sndtest
