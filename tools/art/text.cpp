/*
 * Lays out and draws text by passing every string through one glyph loop that takes a callback for
 * covered pixels. Measuring passes an empty callback and drawing passes one that blends, so
 * alignment uses the same advances as the pixels drawn. Wrapping measures candidate lines with
 * that loop too. All of this relies on the face opened by the constructor; without one, widths are
 * 0 and nothing is drawn.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

namespace qvart {

namespace {
FT_Face F(void* p) { return static_cast<FT_Face>(p); }

// Decodes UTF-8 into code points (the help texts are plain ASCII plus a few signs).
std::vector<unsigned> decode(const std::string& s) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            out.push_back(((c & 0x1f) << 6) | (s[i + 1] & 0x3f));
            i += 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            out.push_back(((c & 0x0f) << 12) | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f));
            i += 3;
        } else {
            // Stray continuation bytes, cut-off sequences and four-byte leads are skipped one byte
            // at a time, so a four-byte character yields nothing.
            i += 1;
        }
    }
    return out;
}

// Renders the glyphs, calling put(x, y, coverage) or only measuring.
template <class P>
int run(FT_Face face, const std::string& s, int px, double embolden, int ox, int oy, P put) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    int pen = 0;
    // FreeType metrics are in 1/64 pixel, hence the shift. Adding the ascent to oy puts the
    // baseline below the top of the line.
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    FT_UInt prev = 0;
    for (unsigned cp : decode(s)) {
        FT_UInt gi = FT_Get_Char_Index(face, cp);
        if (prev && gi && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += static_cast<int>(k.x >> 6);
        }
        // A glyph that fails to load or render leaves pen and prev untouched, so the next one
        // takes its place.
        if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) != 0) continue;
        // Emboldening changes the outline, so it must come before rendering; 0.5 pixel becomes 32
        // units.
        if (embolden > 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(embolden * 64));
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                unsigned char v = g->bitmap.buffer[r * g->bitmap.pitch + c];
                if (v) put(ox + pen + g->bitmap_left + static_cast<int>(c), oy + ascent - g->bitmap_top + static_cast<int>(r), v);
            }
        // Adding 32 rounds to the nearest pixel: an advance of 480 units (7.5 pixels) gives 8.
        pen += static_cast<int>((g->advance.x + 32) >> 6) + static_cast<int>(std::lround(embolden));
        prev = gi;
    }
    return pen;
}
}  // namespace

Font::Font(const std::string& path) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) return;
    lib_ = lib;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) face_ = face;
}

Font::~Font() {
    // The face must go first, since closing the library also destroys its faces.
    if (face_) FT_Done_Face(F(face_));
    if (lib_) FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

int Font::width(const std::string& s, int px, double emb) const {
    if (!face_) return 0;
    return run(F(face_), s, px, emb, 0, 0, [](int, int, unsigned char) {});
}

void Font::draw(Image& img, int x, int y, const std::string& s, int px, Rgba c, Align al, double emb) const {
    if (!face_) return;
    if (al != Align::Left) {
        int w = width(s, px, emb);
        // For Centre and Right, x is the middle or right edge of the text, so it moves left by
        // half or all of the width.
        x -= al == Align::Centre ? w / 2 : w;
    }
    run(F(face_), s, px, emb, x, y, [&](int xx, int yy, unsigned char v) { img.blend(xx, yy, c, v / 255.0); });
}

void Font::draw_shadowed(Image& img, int x, int y, const std::string& s, int px, Rgba c, Rgba sh, Align al,
                         double emb) const {
    draw(img, x + 1, y + 1, s, px, sh, al, emb);
    draw(img, x, y, s, px, c, al, emb);
}

std::vector<std::string> Font::wrap(const std::string& s, int px, int maxw) const {
    std::vector<std::string> lines;
    std::string para;
    size_t start = 0;
    // The <= lets a trailing newline yield a last empty line; an empty string gives one empty
    // line.
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line, word;
        size_t i = 0;
        auto flush_word = [&]() {
            if (word.empty()) return;
            std::string trial = line.empty() ? word : line + " " + word;
            // A word wider than maxw is never split but gets a line to itself. Runs of spaces
            // shrink to one.
            if (!line.empty() && width(trial, px) > maxw) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            word.clear();
        };
        for (; i < para.size(); ++i) {
            if (para[i] == ' ') flush_word();
            else word += para[i];
        }
        flush_word();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

int Font::draw_wrapped(Image& img, int x, int y, int maxw, const std::string& s, int px, Rgba c, int gap,
                       double emb) const {
    // With px 16 and gap 2 the lines are 22 pixels apart.
    int lh = static_cast<int>(px * 1.25) + gap;
    for (const std::string& l : wrap(s, px, maxw)) {
        draw(img, x, y, l, px, c, Align::Left, emb);
        y += lh;
    }
    return y;
}

}  // namespace qvart
