// The drawing kit's text: FreeType glyphs on the shared texture pages.
#include "platform/ol_linux/internal.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace ol {

using namespace kit;

// Rendered once per character and kept: alpha holds w * h coverage bytes without row padding, and
// left and top place the bitmap relative to the pen and the baseline.
struct Glyph {
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    std::vector<unsigned char> alpha;
    int page = -1, ax = 0, ay = 0;  // where it lies on a shared texture page, once drawn
    // Value of K().gen when the glyph was put on its page; once the two differ, drawLine drops the
    // place and uploads again from alpha.
    int gen = 0;
};

struct TextRenderer::Impl {
    FT_Face face = nullptr;
    int ascent = 0, lineHeight = 0;
    std::map<unsigned, Glyph> glyphs;

    // A character that fails to load is stored too, as an empty glyph with advance 0, so it draws
    // nothing and isn't tried again. The references stay good while others are added, as a
    // std::map doesn't move its nodes.
    const Glyph& glyph(unsigned ch) {
        auto it = glyphs.find(ch);
        if (it != glyphs.end()) return it->second;
        Glyph g;
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot s = face->glyph;
            g.w = int(s->bitmap.width);
            g.h = int(s->bitmap.rows);
            g.left = s->bitmap_left;
            g.top = s->bitmap_top;
            // FreeType counts advances in 1/64 pixel; the shift drops the fraction, so 543 gives
            // 8.
            g.advance = int(s->advance.x >> 6);
            g.alpha.resize(size_t(g.w) * g.h);
            // Copied row by row, since pitch, the distance between FreeType's rows, can differ
            // from the width.
            for (int r = 0; r < g.h; ++r)
                std::memcpy(&g.alpha[size_t(r) * g.w], s->bitmap.buffer + r * s->bitmap.pitch, size_t(g.w));
        }
        return glyphs.emplace(ch, std::move(g)).first->second;
    }

    int lineWidth(const std::string& s);
    // Breaks at blanks so that no line is wider than maxw, where that can be done.
    std::vector<std::string> wrapLines(const std::string& text, int maxw);
    void drawLine(const std::string& s, int x, int baseline, const Rgba& col);

    // The glyphs go with the face, as they were rendered from it at its size.
    void release() {
        glyphs.clear();
        if (face) FT_Done_Face(face);
        face = nullptr;
    }
};

TextRenderer::TextRenderer() : impl_(new Impl) {}
TextRenderer::~TextRenderer() {
    impl_->release();
    delete impl_;
}

// The old face is let go first, so a failed load leaves the renderer invalid, not with its former
// font.
bool TextRenderer::Load(const std::string& file, int width, int height, const Rgba& col, int, bool hinting) {
    impl_->release();
    color_ = col;
    // One FreeType library serves all renderers, started by the first Load.
    if (!K().ft && FT_Init_FreeType(&K().ft) != 0) {
        Log("Couldn't start FreeType");
        return false;
    }
    if (FT_New_Face(K().ft, file.c_str(), 0, &impl_->face) != 0) {
        impl_->face = nullptr;
        Log("Couldn't load the font " + file);
        return false;
    }
    (void)hinting;
    // A negative size would turn into a huge unsigned one, hence the lower bound of 1.
    FT_Set_Pixel_Sizes(impl_->face, FT_UInt(std::max(1, width)), FT_UInt(std::max(1, height)));
    // From 1/64 pixels, rounded up: 650 gives 713 >> 6 = 11.
    impl_->ascent = int((impl_->face->size->metrics.ascender + 63) >> 6);
    impl_->lineHeight = int((impl_->face->size->metrics.height + 63) >> 6);
    return true;
}

bool TextRenderer::IsValid() const { return impl_->face != nullptr; }

int TextRenderer::LineHeight() const { return impl_->lineHeight; }

// Bytes are taken as unsigned, so codes from 128 up don't become negative; each byte is one
// character.
int TextRenderer::Impl::lineWidth(const std::string& s) {
    int w = 0;
    for (unsigned char ch : s) w += glyph(ch).advance;
    return w;
}

namespace {
// Starts with one line, so empty text gives one empty line and a closing newline adds another.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char ch : text) {
        if (ch == '\n')
            lines.emplace_back();
        else
            lines.back() += ch;
    }
    return lines;
}
}  // namespace

std::vector<std::string> TextRenderer::Impl::wrapLines(const std::string& text, int maxw) {
    std::vector<std::string> out;
    for (const std::string& para : splitLines(text)) {
        std::string line, word;
        size_t i = 0;
        bool any = false;
        // Runs one step past the last character, so the end closes the last word as a blank does.
        // An empty paragraph thus still gives an empty line.
        while (i <= para.size()) {
            if (i == para.size() || para[i] == ' ') {
                std::string cand = line.empty() ? word : line + " " + word;
                // A word that is alone on its line is kept whole even when wider than maxw.
                if (!line.empty() && lineWidth(cand) > maxw) {
                    out.push_back(line);
                    line = word;
                } else {
                    line = cand;
                }
                any = true;
                word.clear();
            } else {
                word += para[i];
            }
            ++i;
        }
        if (any || out.empty()) out.push_back(line);
    }
    return out;
}

int TextRenderer::Width(const std::string& text) const {
    if (!IsValid()) return 0;
    int w = 0;
    for (const auto& l : splitLines(text)) w = std::max(w, impl_->lineWidth(l));
    return w;
}

// From the top of the first line to the last baseline: with ascent 12 and line height 16, three
// lines give 12 + 2 * 16 = 44.
int TextRenderer::Height(const std::string& text) const {
    if (!IsValid()) return 0;
    int lines = int(splitLines(text).size());
    return impl_->ascent + (lines - 1) * impl_->lineHeight;
}

void TextRenderer::Impl::drawLine(const std::string& s, int x, int baseline, const Rgba& col) {
    // Text is placed in target pixels; the batch holds projected coordinates.
    int tw, th;
    targetSize(tw, th);
    // With an orthoW of 640 on a target 1280 wide, kx is 0.5 and pixel 100 lands at 50.
    const float kx = K().ortho ? float(K().orthoW) / tw : 1.0f;
    const float ky = K().ortho ? float(K().orthoH) / th : 1.0f;
    // Tint alpha 1 replaces the texture's colour entirely; the text's own alpha goes to batchQuad
    // as the opacity.
    const Rgba tint(col.r, col.g, col.b, 1.0f);
    int pen = x;
    for (unsigned char ch : s) {
        Glyph& g = const_cast<Glyph&>(glyph(ch));
        if (g.w > 0 && g.h > 0) {
            if (g.gen != K().gen) g.page = -1;
            if (g.page < 0) {
                g.gen = K().gen;
                // Without a place the glyph is skipped, but the pen moves on so the rest keeps its
                // position.
                if (!atlasPlace(g.w, g.h, g.page, g.ax, g.ay)) {
                    pen += g.advance;
                    continue;
                }
                std::vector<uint32_t> px(g.alpha.size());
                // White texels with the coverage in the top byte, which is alpha: 0x80 becomes
                // 0x80ffffff.
                for (size_t i = 0; i < px.size(); ++i) px[i] = (uint32_t(g.alpha[i]) << 24) | 0xffffffu;
                // Quads already queued are drawn before the page they may use is changed.
                flushBatch();
                glBindTexture(GL_TEXTURE_2D, K().pages[size_t(g.page)].tex);
                glTexSubImage2D(GL_TEXTURE_2D, 0, g.ax, g.ay, g.w, g.h, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
            }
            // y grows downwards while top counts up from the baseline, hence the subtraction.
            const float gx = float(pen + g.left), gy = float(baseline - g.top);
            Quad q{{gx * kx, (gx + g.w) * kx, (gx + g.w) * kx, gx * kx},
                   {gy * ky, gy * ky, (gy + g.h) * ky, (gy + g.h) * ky}};
            const float u0 = float(g.ax) / kPage, v0 = float(g.ay) / kPage;
            batchQuad(K().pages[size_t(g.page)].tex, q, u0, v0, u0 + float(g.w) / kPage, v0 + float(g.h) / kPage,
                      col.a, &tint);
        }
        pen += g.advance;
    }
}

// y is the baseline of the first line. While recording, the call is only stored, with value -1 in
// place of a wrap width.
void TextRenderer::Print(const std::string& text, int x, int y) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::TEXT, this);
        c.x = float(x); c.y = float(y); c.color = color_; c.text = text; c.value = -1;
        return record(c);
    }
    if (!gl()) return;
    int i = 0;
    for (const auto& l : splitLines(text)) impl_->drawLine(l, x, y + impl_->lineHeight * i++, color_);
}

void TextRenderer::Print(const std::string& text, int x, int y, int maxLineWidth, int alignment) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::TEXT, this);
        c.x = float(x); c.y = float(y); c.color = color_; c.text = text; c.value = maxLineWidth;
        // The alignment travels in the call's w field.
        c.w = float(alignment);
        return record(c);
    }
    if (!gl()) return;
    int i = 0;
    for (const auto& l : impl_->wrapLines(text, maxLineWidth)) {
        // With x 10, width 100 and a line of 60, alignment 1 starts at 50 (right), 2 at 30
        // (centred), others at 10.
        int lw = impl_->lineWidth(l), lx = x;
        if (alignment == 1) lx = x + maxLineWidth - lw;
        if (alignment == 2) lx = x + (maxLineWidth - lw) / 2;
        impl_->drawLine(l, lx, y + impl_->lineHeight * i++, color_);
    }
}

}  // namespace ol
