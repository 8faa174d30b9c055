// Decoding of the committed pictures and sounds, shared by the asset tests.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace assets_test {

// Turns asset files into plain memory that tests can measure: read_png gives 8-bit RGBA pixels in
// a Pic, and read_wav gives samples as doubles, using slurp for the raw bytes. Failures are
// reported by value, not by exception: a Pic with ok false, or an empty vector.
struct Pic {
    bool ok = false;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // w * h * 4
    // Points at the four bytes R, G, B, A. In a picture 32 wide, (1, 2) is at byte (2 * 32 + 1) *
    // 4 = 260. There is no bounds check, so x and y must lie inside the picture.
    const uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * w + x) * 4; }
};

// Decodes the whole picture into RGBA, so a truncated or broken file fails.
inline Pic read_png(const std::string& path) {
    Pic p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by jumping back here, which then cleans up. The null tests come
    // first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Pic();
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These transforms bring palette, grey and 16-bit pictures to 8-bit RGBA; pictures without
    // alpha become opaque.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Must follow the transforms, so that the row size checked below describes the converted
    // pixels.
    png_read_update_info(png, info);
    p.w = static_cast<int>(png_get_image_width(png, info));
    p.h = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<size_t>(p.w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Pic();
    }
    p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
    for (int y = 0; y < p.h; ++y) png_read_row(png, p.rgba.data() + static_cast<size_t>(y) * p.w * 4, nullptr);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    p.ok = true;
    return p;
}

// A file that can't be opened yields an empty string.
inline std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parses a RIFF WAV of 16-bit PCM and returns the first channel's samples
// scaled to -1..1 (empty on failure).
inline std::vector<double> read_wav(const std::string& path) {
    std::string b = slurp(path);
    // Going through unsigned char stops bytes from 0x80 up from being sign-extended.
    auto byte = [&](size_t o) { return static_cast<uint32_t>(static_cast<unsigned char>(b[o])); };
    auto u32 = [&](size_t o) { return o + 4 <= b.size() ? byte(o) | byte(o + 1) << 8 | byte(o + 2) << 16 | byte(o + 3) << 24 : 0u; };
    auto u16 = [&](size_t o) { return o + 2 <= b.size() ? byte(o) | byte(o + 1) << 8 : 0u; };
    std::vector<double> out;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return out;
    uint32_t channels = 0, bits = 0, format = 0;
    for (size_t o = 12; o + 8 <= b.size();) {
        std::string id = b.substr(o, 4);
        uint32_t len = u32(o + 4);
        // A chunk claiming more bytes than the file holds is a failure.
        if (o + 8 + len > b.size()) return out;
        if (id == "fmt ") {
            format = u16(o + 8);
            channels = u16(o + 10);
            bits = u16(o + 22);
        } else if (id == "data") {
            // The format fields start at 0, so data placed before "fmt " is rejected here.
            if (format != 1 || bits != 16 || channels < 1) return out;
            // Steps over whole sample frames: in stereo i grows by 4, skipping the second channel.
            for (size_t i = 0; i + 2 * channels <= len; i += 2 * channels)
                out.push_back(static_cast<int16_t>(u16(o + 8 + i)) / 32768.0);
            return out;
        }
        // RIFF pads odd chunks to even length: a length of 5 advances 8 + 5 + 1 = 14.
        o += 8 + len + (len & 1);
    }
    return out;
}

}  // namespace assets_test
