// The drawing kit on AllegroGL, fixed-function OpenGL, FreeType and libpng.
#include "platform/ol.h"

#include <allegro.h>
#include <alleggl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace ol {

// These are globals built at start-up, so a global object in another source file must not rely on
// them having their values while it is being built itself.
const Rgba Rgba::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Rgba Rgba::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Rgba Rgba::INVISIBLE(0.0f, 0.0f, 0.0f, 0.0f);

// Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; anything above is
// ignored because alpha comes separately. For example, packed 0xff8000 with alpha 51 gives r = 1,
// g = 0.502, b = 0, a = 0.2.
Rgba::Rgba(int packed, int alpha)
    : r(((packed >> 16) & 0xff) / 255.0f), g(((packed >> 8) & 0xff) / 255.0f),
      b((packed & 0xff) / 255.0f), a(alpha / 255.0f) {}

// Alpha is mixed like the colours, and f is not clamped, so a factor outside 0..1 runs past the
// two ends. Red 0.2 mixed toward 1.0 with f = 0.25 gives 0.4.
Rgba Rgba::MixWith(const Rgba& o, float f) const {
    return Rgba(r + (o.r - r) * f, g + (o.g - g) * f, b + (o.b - b) * f, a + (o.a - a) * f);
}

// ---------------------------------------------------------------------------
// Kit state

namespace {

constexpr int kPage = 2048;     // side of a shared texture page
// With its border the largest shared picture takes 258 x 258 pixels, so at least 7 fit side by
// side on a page (7 * 258 = 1806). Larger pictures get a texture of their own, and glyphs above
// this size are not drawn.
constexpr int kAtlasMax = 256;  // pictures up to this size share pages

// Pages are filled in shelves: x is the next free column, y the top row of the current shelf, and
// shelf the height of the tallest picture on it so far. Space is not handed back when a picture is
// destroyed; it returns when the screen is shut down and the pages go.
struct AtlasPage {
    GLuint tex = 0;
    int x = 0, y = 0, shelf = 0;
};

// Everything the kit's free functions and static methods share. Projection, blender and write mode
// are kept here as well as in GL, because a new GL context starts with defaults and SetupScreen
// applies these values to it again.
struct KitState {
    bool recording = false;
    bool programUp = false;
    bool screenUp = false;  // a GL context exists
    std::function<bool(int, int, bool)> gate;
    int screenW = 800, screenH = 600;
    GLuint screenFbo = 0, screenTex = 0;
    // Not owned. Bitmap::Destroy clears it when the bitmap being destroyed is the current target,
    // so the pointer doesn't outlive the picture.
    Bitmap* target = nullptr;  // null: the screen
    bool ortho = false;
    int orthoW = 800, orthoH = 600;
    int blender = ALPHA_BLENDER;
    int writeMode = COLOR_AND_ALPHA;
    float circleAccuracy = 1.0f;
    std::vector<DrawCall> calls;
    FT_Library ft = nullptr;
    bool logStarted = false;
    std::vector<struct AtlasPage> pages;
    // Starts at 1 while bitmaps and glyphs start at 0, so a fresh one never matches and sets up
    // its texture place on first use.
    int gen = 1;  // counts screens: GL objects of an earlier one are gone
    GLuint ramp = 0;  // 256x1 alpha ramp: the opacity of a batched quad, as a texture coordinate
};

// Built on the first call, so code running during start-up can use the kit whatever order the
// source files are initialised in.
KitState& K() {
    static KitState k;
    return k;
}

void record(DrawCall c) { K().calls.push_back(std::move(c)); }

DrawCall call(DrawCall::Op op, const void* obj = nullptr) {
    DrawCall c;
    c.op = op;
    c.object = obj;
    return c;
}

// Both parts matter: under the recording backend SetupScreen also sets screenUp, although there is
// no context. Code that makes GL calls has to test this first.
bool gl() { return !K().recording && K().screenUp; }

void flushBatch();

void targetSize(int& w, int& h) {
    if (K().target) {
        w = K().target->Width();
        h = K().target->Height();
    } else {
        w = K().screenW;
        h = K().screenH;
    }
}

// Memory row 0 of every framebuffer is the top of the picture; the screen is
// flipped once when it is presented.
void loadProjection(float w, float h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom 0 and top h put y = 0 on framebuffer row 0. Uploads, glReadPixels and drawing then
    // share the same top-first row order, and none of them has to reverse rows.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The batch goes out first because its vertices are transformed when they are drawn, not when they
// are queued. With an 800 x 600 projection on a 1600 x 1200 target, x = 400 lands on pixel 800;
// without one, a unit is a target pixel.
void applyProjection() {
    if (!gl()) return;
    flushBatch();
    int tw, th;
    targetSize(tw, th);
    if (K().ortho)
        loadProjection(float(K().orthoW), float(K().orthoH));
    else
        loadProjection(float(tw), float(th));
}

// Colour and alpha use different factors so that a bitmap target collects correct opacity. Normal
// blending of alpha 0.5 onto alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75; using the source alpha as the
// factor there too would give 0.5. Additive blending scales the added colour by its alpha and sums
// the alphas.
void applyBlender() {
    if (!gl()) return;
    flushBatch();
    glEnable(GL_BLEND);
    if (K().blender == ADDITIVE_BLENDER)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The mask holds for clears as well as for drawing, so it also limits what Canvas::Fill changes.
// Quads queued under the former mode must be drawn before it changes.
void applyWriteMode() {
    if (!gl()) return;
    flushBatch();
    if (K().writeMode == ALPHA_ONLY)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    else if (K().writeMode == COLOR_ONLY)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    else
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void color(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }

// GL_BGRA bytes match the kit's 0xAARRGGBB words on a little-endian machine. Null pixels leave the
// contents undefined, so the caller has to clear them. The texture stays bound on the active unit.
GLuint makeTexture(int w, int h, const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // There are no mipmaps, and GL's default minifying filter expects them; without this line the
    // texture would count as incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return t;
}

// Sprites and glyphs are collected into one batch per texture and drawn
// with a single call; everything else flushes the batch first.
struct Vert {
    // The colour is the tint and its alpha the tint's strength, so opacity can't travel there too.
    // It goes in s, a coordinate on the alpha ramp.
    float x, y, u, v, s;
    unsigned char r, g, b, a;
};

struct Batch {
    GLuint tex = 0;
    std::vector<Vert> v;
};

Batch& batch() {
    static Batch b;
    return b;
}

// Draws the queued quads in the order they were added. It has to run before anything they depend
// on changes: target, projection, blending, colour mask, scissor, or the texture they name. It
// leaves unit 0 active and texturing off on both units, which is what the plain shapes need.
void flushBatch() {
    Batch& b = batch();
    // Without a context, or while recording, the queue is thrown away so that stale quads can't
    // turn up on a later screen.
    if (b.v.empty() || !gl()) {
        b.v.clear();
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, b.tex);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, K().ramp);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei stride = sizeof(Vert);
    // The pointers lead into the vector itself, so nothing may be added to it until glDrawArrays
    // has returned. That call has read the vertices by then, and the vector can be cleared and its
    // memory reused.
    glVertexPointer(2, GL_FLOAT, stride, &b.v[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &b.v[0].r);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, &b.v[0].u);
    glClientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(1, GL_FLOAT, stride, &b.v[0].s);
    glDrawArrays(GL_QUADS, 0, GLsizei(b.v.size()));
    // Unit 1 is still the selected client unit here, so its coordinate array is switched off
    // first, then that of unit 0. An array left on would be read by later draws through a pointer
    // to old batch memory.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    b.v.clear();
}

// Unit 0 mixes the texture toward the vertex colour by the vertex alpha (the
// tint); unit 1 multiplies the alpha by the ramp (the opacity).
void setupCombiners() {
    // Interpolation computes tint * strength + texture * (1 - strength). Texture red 0.8 with a
    // tint red of 0 at strength 0.25 gives 0.6. Alpha is taken from the texture alone, so a tint
    // doesn't change a picture's transparency. These settings belong to the GL context and must be
    // made anew for each screen.
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    // Passes the colour of unit 0 through and multiplies only the alpha: a pixel of alpha 0.5
    // drawn at opacity 0.5 comes out at about 0.25.
    glActiveTexture(GL_TEXTURE1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    unsigned char ramp[256];
    // Texel i holds alpha i, and nearest filtering returns it unblended, so the coordinate worked
    // out in batchQuad selects one exact opacity step out of 256.
    for (int i = 0; i < 256; ++i) ramp[i] = (unsigned char)i;
    glGenTextures(1, &K().ramp);
    glBindTexture(GL_TEXTURE_2D, K().ramp);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, 256, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, ramp);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glActiveTexture(GL_TEXTURE0);
}

// A place for a w x h picture (with a clear border) on a shared page.
bool atlasPlace(int w, int h, int& page, int& ax, int& ay) {
    // False tells the caller that the picture doesn't belong on a page. On success ax and ay name
    // the picture's first pixel, inside its border.
    if (w > kAtlasMax || h > kAtlasMax) return false;
    // One empty pixel on each side leaves two between neighbours, so a rotated or stretched quad
    // that samples just past its edge finds transparency and not another picture.
    const int pw = w + 2, ph = h + 2;
    // The first pass tries the pages there are and, if none has room, adds one; the second pass
    // then finds the place on it, since 258 pixels at most always fit on an empty page.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < K().pages.size(); ++i) {
            AtlasPage& p = K().pages[i];
            // The row is full, so a new shelf starts below it. At x = 1900, y = 0, shelf = 50, a
            // picture 200 wide and 30 high needs 202 columns; it goes to y = 50 and gets ax = 1,
            // ay = 51, leaving x = 202 and shelf = 32.
            if (p.x + pw > kPage) {
                p.y += p.shelf;
                p.x = 0;
                p.shelf = 0;
            }
            if (p.y + ph > kPage) continue;
            page = int(i);
            ax = p.x + 1;
            ay = p.y + 1;
            p.x += pw;
            p.shelf = std::max(p.shelf, ph);
            return true;
        }
        // The page must start out transparent, because only the pictures themselves are uploaded
        // later and their borders are never written.
        std::vector<uint32_t> clear(size_t(kPage) * kPage, 0);
        AtlasPage p;
        p.tex = makeTexture(kPage, kPage, clear.data());
        K().pages.push_back(p);
    }
    return false;
}

struct TexRef {
    GLuint tex = 0;
    float u0 = 0, v0 = 0, su = 1, sv = 1;  // texture coordinate of pixel (px, py): u0 + px*su
};

// Makes sure the bitmap's pixels are on a texture, and says where.
bool bitmapTexture(const Bitmap& cb, TexRef& ref) {
    // Where the pixels lie in GL is a cache and not part of the picture's value, so drawing a
    // const bitmap may update it.
    Bitmap& b = const_cast<Bitmap&>(cb);
    if (!b.IsValid()) return false;
    // The ids were made for an earlier screen. They are forgotten and not deleted, because the
    // same numbers may by now name objects of the current one.
    if (b.gen_ != K().gen) {
        b.texture_ = b.fbo_ = 0;
        b.atlas_ = -1;
        b.dirty_ = true;
        b.gen_ = K().gen;
    }
    if (b.atlas_ < 0 && !b.texture_) {
        int page, ax, ay;
        // A target can't live on a shared page: its framebuffer is attached to a whole texture,
        // and drawing would run over the neighbours. A picture that gets a page place is still
        // dirty and is uploaded further down.
        if (!b.target_ && atlasPlace(b.w_, b.h_, page, ax, ay)) {
            b.atlas_ = page;
            b.ax_ = ax;
            b.ay_ = ay;
        } else {
            b.texture_ = makeTexture(b.w_, b.h_, b.pixels_.data());
            b.dirty_ = false;
        }
    }
    if (b.atlas_ >= 0) {
        ref.tex = K().pages[size_t(b.atlas_)].tex;
        // Pixel positions become fractions of the page. A picture 64 wide at ax = 1 spans 1/2048
        // to 65/2048.
        ref.u0 = float(b.ax_) / kPage;
        ref.v0 = float(b.ay_) / kPage;
        ref.su = ref.sv = 1.0f / kPage;
    } else {
        ref.tex = b.texture_;
        ref.u0 = ref.v0 = 0;
        ref.su = 1.0f / b.w_;
        ref.sv = 1.0f / b.h_;
    }
    // Quads already queued may show the old pixels of this texture, so they are drawn before the
    // upload replaces them.
    if (b.dirty_) {
        flushBatch();
        glBindTexture(GL_TEXTURE_2D, ref.tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, b.atlas_ >= 0 ? b.ax_ : 0, b.atlas_ >= 0 ? b.ay_ : 0, b.w_, b.h_, GL_BGRA,
                        GL_UNSIGNED_BYTE, b.pixels_.data());
        b.dirty_ = false;
    }
    return true;
}

// A render target needs a texture of its own.
void makeOwnTexture(Bitmap& b) {
    // Set before the early return so that bitmapTexture keeps this picture off the shared pages
    // from now on.
    b.target_ = true;
    // An own texture of the current screen is kept, along with what was drawn on it. Otherwise a
    // new one is made from the pixels in memory, and a former place on a shared page is left
    // unused.
    if (b.texture_ && b.gen_ == K().gen) return;
    b.gen_ = K().gen;
    b.fbo_ = 0;
    b.atlas_ = -1;
    b.texture_ = makeTexture(b.w_, b.h_, b.pixels_.data());
    b.dirty_ = false;
}

// Reads whichever framebuffer is bound, so the caller binds it and flushes the batch first. The
// buffer must have room for w * h pixels; they arrive top row first as 0xAARRGGBB.
void readFramebuffer(int x, int y, int w, int h, uint32_t* out) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
}

// Callers have already changed K().target, but GL still has the old framebuffer and projection, so
// the flush sends the queued quads where they were meant to go. The viewport and projection follow
// because the new target may have another size.
void bindTarget() {
    if (!gl()) return;
    flushBatch();
    int tw, th;
    targetSize(tw, th);
    if (K().target) {
        Bitmap& b = *K().target;
        makeOwnTexture(b);
        TexRef ref;
        // Called for its side effect: pixels changed in memory since the last upload reach the
        // texture before anything is drawn over them.
        bitmapTexture(b, ref);
        // The framebuffer is made once per texture and kept with the bitmap. makeOwnTexture resets
        // fbo_ whenever it makes a new texture, so the two stay paired.
        if (!b.fbo_) {
            glGenFramebuffers(1, &b.fbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, b.fbo_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture_, 0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, b.fbo_);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, K().screenFbo);
    }
    glViewport(0, 0, tw, th);
    applyProjection();
}

struct Quad {
    float x[4], y[4];
};

// Queues one quad. Coordinates are projection units and texture fractions; opacity and tint
// channels are clamped to 0..1.
void batchQuad(GLuint tex, const Quad& q, float u0, float v0, float u1, float v1, float opacity, const Rgba* tint) {
    Batch& b = batch();
    // One batch holds one texture. Drawing the old batch before switching keeps the painting
    // order, so later pictures still cover earlier ones.
    if (b.tex != tex) {
        flushBatch();
        b.tex = tex;
    }
    // Lands inside the ramp texel of the rounded opacity: 0 gives 0.5/256 (texel 0), 0.2 gives
    // 51.5/256 (texel 51) and 1 gives 255.5/256 (texel 255). Without the added half, full opacity
    // would fall on the edge between texels 254 and 255.
    const float s = (std::max(0.0f, std::min(1.0f, opacity)) * 255.0f + 0.5f) / 256.0f;
    // No tint is a tint of strength 0, so tinted and plain pictures can share a batch.
    Rgba t = tint ? *tint : Rgba(0.0f, 0.0f, 0.0f, 0.0f);
    auto c = [](float f) { return (unsigned char)std::lround(std::max(0.0f, std::min(1.0f, f)) * 255.0f); };
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) b.v.push_back(Vert{q.x[i], q.y[i], us[i], vs[i], s, c(t.r), c(t.g), c(t.b), c(t.a)});
}

// Draws the source rectangle (sx, sy, sw, sh) of the bitmap onto the quad
// (corners in order top-left, top-right, bottom-right, bottom-left).
void texturedQuad(const Bitmap& b, const Quad& q, float sx, float sy, float sw, float sh, float opacity,
                  const Rgba* tint) {
    TexRef r;
    if (!bitmapTexture(b, r)) return;
    // The source rectangle is given in bitmap pixels. For a picture at ax = 1 on a page, sx = 10
    // and sw = 20 become u from 11/2048 to 31/2048.
    batchQuad(r.tex, q, r.u0 + sx * r.su, r.v0 + sy * r.sv, r.u0 + (sx + sw) * r.su, r.v0 + (sy + sh) * r.sv, opacity,
              tint);
}

Quad axisQuad(float x, float y, float w, float h) {
    return Quad{{x, x + w, x + w, x}, {y, y, y + h, y + h}};
}

// With y growing downward a positive angle turns clockwise. For w = 4, h = 2 and a quarter turn
// about (0, 0), the top-left corner (-2, -1) moves to (1, -2), which is the top-right of the
// turned picture.
Quad rotatedQuad(float cx, float cy, float w, float h, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    float dx[4] = {-w / 2, w / 2, w / 2, -w / 2};
    float dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = cx + dx[i] * c - dy[i] * s;
        q.y[i] = cy + dx[i] * s + dy[i] * c;
    }
    return q;
}

// Aims at one segment for every 3 / accuracy units of circumference, between 12 and 512 in all.
// Radius 50 at accuracy 1 gives 314.2 / 3, rounded up to 105; radius 5 would give 11 and is raised
// to 12. An accuracy of zero or less selects the kit's setting.
int circleSegments(float radius, float accuracy) {
    if (accuracy <= 0) accuracy = K().circleAccuracy;
    int n = int(std::ceil(2.0f * float(M_PI) * radius * accuracy / 3.0f));
    return std::max(12, std::min(n, 512));
}

// Writes 8-bit RGB and drops the alpha byte, so a saved picture is opaque. On failure a partly
// written file can remain; the caller removes it.
bool writePng(const char* filename, int w, int h, const std::vector<uint32_t>& px) {
    FILE* f = std::fopen(filename, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in a later call by jumping back to this setjmp, so the cleanup below
    // serves those errors as well as a failed set-up.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[size_t(y) * w + x];
            row[x * 3] = (p >> 16) & 0xff;
            row[x * 3 + 1] = (p >> 8) & 0xff;
            row[x * 3 + 2] = p & 0xff;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// Turns a PNG of any colour type or depth into 0xAARRGGBB words. The size and pixels are handed
// out only at the very end, so on failure w, h and out keep what they had and why holds the
// reason.
bool readPng(const char* filename, int& w, int& h, std::vector<uint32_t>& out, std::string& why) {
    FILE* f = std::fopen(filename, "rb");
    if (!f) {
        why = "can't open the file";
        return false;
    }
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        why = "not a PNG picture";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> data;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        why = "damaged PNG picture";
        return false;
    }
    png_init_io(png, f);
    // The eight signature bytes were already read from the file, and libpng must be told so or it
    // would look for them again.
    png_set_sig_bytes(png, 8);
    // A picture wider or higher than 8192 fails while its header is read and ends up at the setjmp
    // above, before any pixel memory is reserved.
    png_set_user_limits(png, 8192, 8192);
    png_read_info(png, info);
    // Together these steps bring palette, grey, low-bit and 16-bit pictures to four bytes a pixel,
    // with alpha 255 where the file has none. The buffer and row pointers below count on exactly
    // pw * 4 bytes a row.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int pw = int(png_get_image_width(png, info)), ph = int(png_get_image_height(png, info));
    data.resize(size_t(pw) * ph * 4);
    std::vector<png_bytep> rows(ph);
    for (int y = 0; y < ph; ++y) rows[y] = data.data() + size_t(y) * pw * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    out.resize(size_t(pw) * ph);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char* p = &data[i * 4];
        // The bytes come as red, green, blue, alpha: 10, 20, 30, ff in hex become 0xff102030.
        out[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    w = pw;
    h = ph;
    return true;
}

}  // namespace

// The first line of a run empties the old log and later ones are appended. Opening and closing the
// file for each line means the last message is in it even if the program then dies. When the file
// can't be opened the line is dropped.
void Log(const std::string& line) {
    FILE* f = std::fopen("openlayer.log", K().logStarted ? "a" : "w");
    K().logStarted = true;
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// Bitmap

Bitmap::Bitmap(int w, int h) : Bitmap(w, h, Rgba::INVISIBLE) {}

Bitmap::Bitmap(int w, int h, const Rgba& fill) {
    // A size of zero or less leaves an invalid bitmap, which the drawing methods ignore.
    if (w <= 0 || h <= 0) return;
    uint32_t p = (uint32_t(fill.Ai()) << 24) | (uint32_t(fill.Ri()) << 16) | (uint32_t(fill.Gi()) << 8) |
                 uint32_t(fill.Bi());
    SetPixels(w, h, std::vector<uint32_t>(size_t(w) * h, p));
}

Bitmap::~Bitmap() { Destroy(false); }

// px must hold exactly w * h pixels; this isn't checked, and GetPixel and the uploads index by the
// size given. No context is needed, since the upload waits until the picture is drawn or made a
// target.
void Bitmap::SetPixels(int w, int h, std::vector<uint32_t> px) {
    w_ = w;
    h_ = h;
    pixels_ = std::move(px);
    dirty_ = true;
}

bool Bitmap::Load(const char* file, int) {
    // The old picture goes first, so after a failed load the bitmap is empty and doesn't keep
    // showing the former one.
    Destroy(false);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    std::string why;
    if (!file || !readPng(file, w, h, px, why)) {
        Log(std::string("Couldn't load the bitmap ") + (file ? file : "(null)") + ": " + why);
        return false;
    }
    SetPixels(w, h, std::move(px));
    return true;
}

void Bitmap::Destroy(bool) {
    if (K().target == this) K().target = nullptr;
    // Ids from an earlier screen are skipped, because deleting them could hit unrelated objects
    // that now carry the same numbers.
    if (gl() && gen_ == K().gen) {
        flushBatch();  // the batch may still name this picture's texture
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (texture_) glDeleteTextures(1, &texture_);
    }
    fbo_ = 0;
    texture_ = 0;
    // A place on a shared page is only forgotten. Its pixels stay there until the screen is shut
    // down, which is why quads already queued from a page are unaffected.
    atlas_ = -1;
    target_ = false;
    pixels_.clear();
    pixels_.shrink_to_fit();
    w_ = h_ = 0;
}

// Reads the copy in memory and gives 0 outside the picture. What was drawn onto a target bitmap
// shows up here after Canvas::Refresh has read it back.
uint32_t Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return pixels_[size_t(y) * w_ + x];
}

// The other blits follow the same steps: an invalid bitmap does nothing and isn't recorded, the
// recording backend stores the call, and otherwise a quad is queued if there is a screen.
void Bitmap::Blit(float x, float y, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT, this);
        c.x = x; c.y = y; c.w = float(w_); c.h = float(h_); c.opacity = opacity;
        return record(c);
    }
    if (gl()) texturedQuad(*this, axisQuad(x, y, float(w_), float(h_)), 0, 0, float(w_), float(h_), opacity, nullptr);
}

void Bitmap::Blit(float x, float y, const TintMode& mode, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_TINTED, this);
        c.x = x; c.y = y; c.w = float(w_); c.h = float(h_); c.opacity = opacity; c.color = mode.tint;
        return record(c);
    }
    if (gl())
        texturedQuad(*this, axisQuad(x, y, float(w_), float(h_)), 0, 0, float(w_), float(h_), opacity, &mode.tint);
}

void Bitmap::Blit(float x, float y, const ClippedMode& m, float opacity) const {
    if (!IsValid()) return;
    // The region is cut to the picture, and the quad is shifted by the same x0 and y0, so each
    // pixel stays where a full blit would put it. For a picture 32 wide, a region with x = -4 and
    // w = 10 leaves columns 0 to 5. The recorder keeps the region as it was asked for, even an
    // empty one.
    int x0 = std::max(0, m.x), y0 = std::max(0, m.y);
    int x1 = std::min(w_, m.x + m.w), y1 = std::min(h_, m.y + m.h);
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_CLIPPED, this);
        c.x = x; c.y = y; c.cx = m.x; c.cy = m.y; c.cw = m.w; c.ch = m.h; c.opacity = opacity;
        return record(c);
    }
    if (x1 <= x0 || y1 <= y0) return;
    if (gl())
        texturedQuad(*this, axisQuad(x + x0, y + y0, float(x1 - x0), float(y1 - y0)), float(x0), float(y0),
                     float(x1 - x0), float(y1 - y0), opacity, nullptr);
}

void Bitmap::BlitRotated(float x, float y, float angle, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_ROTATED, this);
        c.x = x; c.y = y; c.angle = angle; c.opacity = opacity;
        return record(c);
    }
    if (gl())
        texturedQuad(*this, rotatedQuad(x, y, float(w_), float(h_), angle), 0, 0, float(w_), float(h_), opacity,
                     nullptr);
}

void Bitmap::BlitRotated(float x, float y, float angle, const TintMode& mode, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_ROTATED_TINTED, this);
        c.x = x; c.y = y; c.angle = angle; c.opacity = opacity; c.color = mode.tint;
        return record(c);
    }
    if (gl())
        texturedQuad(*this, rotatedQuad(x, y, float(w_), float(h_), angle), 0, 0, float(w_), float(h_), opacity,
                     &mode.tint);
}

void Bitmap::BlitStretched(float x, float y, float w, float h, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_STRETCHED, this);
        c.x = x; c.y = y; c.w = w; c.h = h; c.opacity = opacity;
        return record(c);
    }
    // Textures use nearest filtering, so scaling repeats or skips whole pixels and doesn't smooth
    // them.
    if (gl()) texturedQuad(*this, axisQuad(x, y, w, h), 0, 0, float(w_), float(h_), opacity, nullptr);
}

// Copies from the screen's frame even while a bitmap is the target, then binds that target again.
void Bitmap::CopyFromScreen(int x, int y) {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::COPY_FROM_SCREEN, this);
        c.x = float(x); c.y = float(y); c.w = float(w_); c.h = float(h_);
        record(c);
        // There is no frame to read while recording; opaque black gives the bitmap the same
        // defined contents each time.
        std::fill(pixels_.begin(), pixels_.end(), 0xff000000u);
        dirty_ = true;
        return;
    }
    if (!gl()) return;
    // Sprites still in the batch belong to the frame and have to be drawn before it is read.
    flushBatch();
    glBindFramebuffer(GL_FRAMEBUFFER, K().screenFbo);
    std::vector<uint32_t> px(size_t(w_) * h_, 0xff000000u);
    // Only the part that lies on the screen; the rest stays black.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    // On a screen 800 wide, x = -10 with a bitmap 100 wide gives x0 = 0 and x1 = 90: 90 columns
    // are read and stored from column x0 - x = 10 on.
    int x1 = std::min(K().screenW, x + w_), y1 = std::min(K().screenH, y + h_);
    if (x1 > x0 && y1 > y0) {
        std::vector<uint32_t> part(size_t(x1 - x0) * (y1 - y0));
        readFramebuffer(x0, y0, x1 - x0, y1 - y0, part.data());
        for (int r = 0; r < y1 - y0; ++r)
            std::copy(part.begin() + size_t(r) * (x1 - x0), part.begin() + size_t(r + 1) * (x1 - x0),
                      px.begin() + size_t(r + y0 - y) * w_ + (x0 - x));
    }
    // The frame's alpha is a leftover of blending and write modes. A copy of the screen should
    // draw as a solid picture, so it is set to 255.
    for (auto& p : px) p |= 0xff000000u;
    pixels_ = std::move(px);
    dirty_ = true;
    bindTarget();
}

// ---------------------------------------------------------------------------
// Text

struct Glyph {
    // left runs from the pen to the first column and top from the baseline up to the first row,
    // both in pixels; alpha holds one coverage byte per pixel, rows without padding.
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    std::vector<unsigned char> alpha;
    int page = -1, ax = 0, ay = 0;  // where it lies on a shared texture page, once drawn
    int gen = 0;
};

// The glyphs belong to one face at one size, so release drops them together with the face.
struct TextRenderer::Impl {
    FT_Face face = nullptr;
    int ascent = 0, lineHeight = 0;
    std::map<unsigned, Glyph> glyphs;

    // A character is rendered once and then kept. One that fails to load is stored empty with
    // advance 0, so it takes no room and isn't tried again. References stay good while other
    // glyphs are added, because map entries don't move.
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
            // FreeType counts the advance in 64ths of a pixel: 704 becomes 11.
            g.advance = int(s->advance.x >> 6);
            g.alpha.resize(size_t(g.w) * g.h);
            // Rows are copied one at a time because FreeType's pitch, the step between rows, can
            // be larger than the width.
            for (int r = 0; r < g.h; ++r)
                std::memcpy(&g.alpha[size_t(r) * g.w], s->bitmap.buffer + r * s->bitmap.pitch, size_t(g.w));
        }
        return glyphs.emplace(ch, std::move(g)).first->second;
    }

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

bool TextRenderer::Load(const std::string& file, int width, int height, const Rgba& col, int, bool hinting) {
    // The old font is released before the new one is tried, so after a failure the renderer is
    // invalid, and printing and measuring text do nothing.
    impl_->release();
    color_ = col;
    // The FreeType library is started with the first font and shared by all text renderers.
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
    FT_Set_Pixel_Sizes(impl_->face, FT_UInt(std::max(1, width)), FT_UInt(std::max(1, height)));
    // The metrics are in 64ths of a pixel and are rounded up, so 705 (just over 11) becomes 12.
    impl_->ascent = int((impl_->face->size->metrics.ascender + 63) >> 6);
    impl_->lineHeight = int((impl_->face->size->metrics.height + 63) >> 6);
    return true;
}

bool TextRenderer::IsValid() const { return impl_->face != nullptr; }

int TextRenderer::LineHeight() const { return impl_->lineHeight; }

namespace {
int lineWidth(TextRenderer::Impl& im, const std::string& s) {
    int w = 0;
    // Each byte is one character code. Reading it as unsigned keeps codes above 127 from turning
    // negative. Widths are plain sums of advances, without kerning, which matches how drawTextLine
    // moves the pen.
    for (unsigned char ch : s) w += im.glyph(ch).advance;
    return w;
}

std::vector<std::string> splitLines(const std::string& text) {
    // Starting with one line means the result is never empty: an empty text gives one empty line,
    // and a text ending in a newline gives an empty last line.
    std::vector<std::string> lines(1);
    for (char ch : text) {
        if (ch == '\n')
            lines.emplace_back();
        else
            lines.back() += ch;
    }
    return lines;
}

// Breaks at blanks so that no line is wider than maxw, where that can be done.
std::vector<std::string> wrapLines(TextRenderer::Impl& im, const std::string& text, int maxw) {
    std::vector<std::string> out;
    for (const std::string& para : splitLines(text)) {
        std::string line, word;
        size_t i = 0;
        bool any = false;
        // Runs one step past the end, so the last word is handled like one followed by a blank. An
        // empty paragraph also takes that step and comes out as an empty line, which keeps blank
        // lines in the text.
        while (i <= para.size()) {
            if (i == para.size() || para[i] == ' ') {
                std::string cand = line.empty() ? word : line + " " + word;
                // With maxw 50, blanks 5 wide and words 30, 10 and 30 wide, the first two make 45
                // and stay together; the third would make 80, so it starts a new line. A word too
                // wide by itself still gets a line, because an empty line is never broken.
                if (!line.empty() && lineWidth(im, cand) > maxw) {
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
}  // namespace

int TextRenderer::Width(const std::string& text) const {
    if (!IsValid()) return 0;
    int w = 0;
    for (const auto& l : splitLines(text)) w = std::max(w, lineWidth(*impl_, l));
    return w;
}

// Counts newlines only. Text that Print wraps to a maximum width can take more lines than this
// says.
int TextRenderer::Height(const std::string& text) const {
    if (!IsValid()) return 0;
    int lines = int(splitLines(text).size());
    return impl_->ascent + (lines - 1) * impl_->lineHeight;
}

namespace {
void drawTextLine(TextRenderer::Impl& im, const std::string& s, int x, int baseline, const Rgba& col) {
    // Text is placed in target pixels; the batch holds projected coordinates.
    int tw, th;
    targetSize(tw, th);
    // The projection scales everything it draws, so text is scaled the other way first. With a
    // projection 800 wide on a target of 1600, kx is 0.5: pixel 200 is queued as 100, which the
    // projection puts back on pixel 200.
    const float kx = K().ortho ? float(K().orthoW) / tw : 1.0f;
    const float ky = K().ortho ? float(K().orthoH) / th : 1.0f;
    // At full strength the tint replaces the glyph's own colour completely. The text's alpha is
    // passed as the quad's opacity instead.
    const Rgba tint(col.r, col.g, col.b, 1.0f);
    int pen = x;
    for (unsigned char ch : s) {
        // The place on a shared page is written back into the cached glyph, so each glyph is
        // uploaded once per screen.
        Glyph& g = const_cast<Glyph&>(im.glyph(ch));
        if (g.w > 0 && g.h > 0) {
            if (g.gen != K().gen) g.page = -1;
            if (g.page < 0) {
                g.gen = K().gen;
                // A glyph too large for a page is left out, but the pen still moves on so the rest
                // of the line keeps its position.
                if (!atlasPlace(g.w, g.h, g.page, g.ax, g.ay)) {
                    pen += g.advance;
                    continue;
                }
                std::vector<uint32_t> px(g.alpha.size());
                for (size_t i = 0; i < px.size(); ++i) px[i] = (uint32_t(g.alpha[i]) << 24) | 0xffffffu;
                flushBatch();
                glBindTexture(GL_TEXTURE_2D, K().pages[size_t(g.page)].tex);
                glTexSubImage2D(GL_TEXTURE_2D, 0, g.ax, g.ay, g.w, g.h, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
            }
            // With the baseline at 100, a glyph whose top is 9 starts at row 91.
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
}  // namespace

void TextRenderer::Print(const std::string& text, int x, int y) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::TEXT, this);
        // A value of -1 marks text printed without wrapping; the other Print stores its maximum
        // width there.
        c.x = float(x); c.y = float(y); c.color = color_; c.text = text; c.value = -1;
        return record(c);
    }
    if (!gl()) return;
    int i = 0;
    for (const auto& l : splitLines(text)) drawTextLine(*impl_, l, x, y + impl_->lineHeight * i++, color_);
}

void TextRenderer::Print(const std::string& text, int x, int y, int maxLineWidth, int alignment) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::TEXT, this);
        c.x = float(x); c.y = float(y); c.color = color_; c.text = text; c.value = maxLineWidth;
        c.w = float(alignment);
        return record(c);
    }
    if (!gl()) return;
    int i = 0;
    for (const auto& l : wrapLines(*impl_, text, maxLineWidth)) {
        int lw = lineWidth(*impl_, l), lx = x;
        if (alignment == 1) lx = x + maxLineWidth - lw;
        if (alignment == 2) lx = x + (maxLineWidth - lw) / 2;
        drawTextLine(*impl_, l, lx, y + impl_->lineHeight * i++, color_);
    }
}

// ---------------------------------------------------------------------------
// Shapes

namespace {
// Corners of a rectangle with rounded corners, clockwise from the top-left.
std::vector<Vec2D> roundedOutline(float x, float y, float w, float h, float r, float acc) {
    std::vector<Vec2D> pts;
    // The radius can't exceed half the shorter side, or the corner arcs would overlap. Zero or
    // less gives the four plain corners.
    r = std::max(0.0f, std::min(r, std::min(w, h) / 2));
    if (r <= 0) return {Vec2D(x, y), Vec2D(x + w, y), Vec2D(x + w, y + h), Vec2D(x, y + h)};
    int seg = std::max(2, circleSegments(r, acc) / 4);
    // Arc centres run top-right, bottom-right, bottom-left, top-left, and arc c starts at -90 + 90
    // * c degrees. The first goes from the top edge to the right edge. Each arc includes both its
    // ends, so joining one to the next draws the straight sides.
    const float cx[4] = {x + w - r, x + w - r, x + r, x + r};
    const float cy[4] = {y + r, y + h - r, y + h - r, y + r};
    for (int c = 0; c < 4; ++c) {
        float a0 = float(M_PI) * (-0.5f + 0.5f * c);
        for (int i = 0; i <= seg; ++i) {
            float a = a0 + float(M_PI) * 0.5f * i / seg;
            pts.emplace_back(cx[c] + r * std::cos(a), cy[c] + r * std::sin(a));
        }
    }
    return pts;
}
}  // namespace

void Rect::Draw(const Rgba& col) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::RECT_FILL);
        c.x = x; c.y = y; c.w = w; c.h = h; c.roundness = roundness; c.lineWidth = lineWidth; c.color = col;
        return record(c);
    }
    if (!gl()) return;
    // Shapes are drawn at once and not queued, so waiting sprites go first; otherwise they would
    // end up on top of a shape drawn after them.
    flushBatch();
    color(col);
    auto pts = roundedOutline(x, y, w, h, roundness, accuracy);
    glBegin(GL_POLYGON);
    for (auto& p : pts) glVertex2f(p.x, p.y);
    glEnd();
}

// cols must point to four colours. GL blends between the corners, and roundness plays no part
// here.
void Rect::Draw(const Rgba* cols) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::RECT_GRADIENT);
        c.x = x; c.y = y; c.w = w; c.h = h;
        for (int i = 0; i < 4; ++i) c.colors[i] = cols[i];
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    glBegin(GL_QUADS);
    color(cols[0]); glVertex2f(x, y);
    color(cols[1]); glVertex2f(x + w, y);
    color(cols[2]); glVertex2f(x + w, y + h);
    color(cols[3]); glVertex2f(x, y + h);
    glEnd();
}

void Rect::DrawOutline(const Rgba& col) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::RECT_OUTLINE);
        c.x = x; c.y = y; c.w = w; c.h = h; c.roundness = roundness; c.lineWidth = lineWidth; c.color = col;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    color(col);
    glLineWidth(lineWidth);
    // Half a pixel in and one pixel smaller puts a thin line on the centres of the outermost
    // pixels inside the rectangle: x = 10 and w = 5 give a line from 10.5 to 14.5, covering
    // columns 10 to 14.
    auto pts = roundedOutline(x + 0.5f, y + 0.5f, std::max(0.0f, w - 1), std::max(0.0f, h - 1), roundness, accuracy);
    glBegin(GL_LINE_LOOP);
    for (auto& p : pts) glVertex2f(p.x, p.y);
    glEnd();
    // Line width is GL state shared by all lines, so each method that changes it sets it back to
    // 1.
    glLineWidth(1.0f);
}

void Circle::Draw(const Rgba& col) const { DrawDisk(col, col, 0.0f); }

void Circle::DrawOutline(const Rgba& col) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::CIRCLE_OUTLINE);
        c.x = pos.x; c.y = pos.y; c.radius = radius; c.lineWidth = lineWidth; c.color = col;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    int n = circleSegments(radius, accuracy);
    color(col);
    glLineWidth(lineWidth);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * float(M_PI) * i / n;
        glVertex2f(pos.x + radius * std::cos(a), pos.y + radius * std::sin(a));
    }
    glEnd();
    glLineWidth(1.0f);
}

void Circle::DrawDisk(const Rgba& inner, const Rgba& outer, float innerRadius) const {
    if (K().recording) {
        // Circle::Draw also comes through here, so a disk of one colour without a hole is recorded
        // as a plain filled circle.
        bool plain = inner == outer && innerRadius == 0.0f;
        DrawCall c = call(plain ? DrawCall::CIRCLE_FILL : DrawCall::CIRCLE_DISK);
        c.x = pos.x; c.y = pos.y; c.radius = radius; c.color = inner; c.color2 = outer; c.w = innerRadius;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    int n = circleSegments(radius, accuracy);
    glBegin(GL_TRIANGLE_STRIP);
    // The step i = n repeats the first pair of points to close the ring. The area within
    // innerRadius is left undrawn; with radius 0 the inner points meet at the centre and the disk
    // is full.
    for (int i = 0; i <= n; ++i) {
        float a = 2.0f * float(M_PI) * i / n, c = std::cos(a), s = std::sin(a);
        color(inner);
        glVertex2f(pos.x + innerRadius * c, pos.y + innerRadius * s);
        color(outer);
        glVertex2f(pos.x + radius * c, pos.y + radius * s);
    }
    glEnd();
}

void Line::Draw(const Rgba& col) const { Draw(col, col); }

void Line::Draw(const Rgba& start, const Rgba& end) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::LINE);
        c.x = x1; c.y = y1; c.w = x2; c.h = y2; c.lineWidth = width; c.color = start; c.color2 = end;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    glLineWidth(width);
    glBegin(GL_LINES);
    // Whole coordinates name pixel corners, so half a pixel is added to run the line through pixel
    // centres.
    color(start); glVertex2f(x1 + 0.5f, y1 + 0.5f);
    color(end); glVertex2f(x2 + 0.5f, y2 + 0.5f);
    glEnd();
    glLineWidth(1.0f);
}

void Point::Draw(const Rgba& col) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::POINT);
        c.x = x; c.y = y; c.color = col;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    color(col);
    glBegin(GL_POINTS);
    glVertex2f(x + 0.5f, y + 0.5f);
    glEnd();
}

void LineStrip::Draw(const Rgba& start, const Rgba& end) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::STRIP, this);
        c.lineWidth = width_; c.color = start; c.color2 = end; c.points = pts_;
        return record(c);
    }
    // Fewer than two points make no line, and stopping here also keeps the division by size - 1
    // below from dividing by zero. The recorder stores such strips all the same.
    if (!gl() || pts_.size() < 2) return;
    flushBatch();
    glLineWidth(width_);
    glBegin(GL_LINE_STRIP);
    for (size_t i = 0; i < pts_.size(); ++i) {
        // Shading goes by vertex number and not by distance: five points get factors 0, 0.25, 0.5,
        // 0.75 and 1 however far apart they are.
        color(start.MixWith(end, float(i) / float(pts_.size() - 1)));
        glVertex2f(pts_[i].x, pts_[i].y);
    }
    glEnd();
    glLineWidth(1.0f);
}

// ---------------------------------------------------------------------------
// Canvas, Settings, Blenders

void Canvas::Fill(const Rgba& col, int mode) {
    if (K().recording) {
        DrawCall c = call(DrawCall::FILL);
        c.color = col; c.value = mode;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    // A clear replaces pixels without blending, alpha included, but it respects the clipping
    // region and the current pixel write mode.
    glClearColor(col.r, col.g, col.b, col.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Canvas::Refresh() {
    if (K().recording) {
        record(call(DrawCall::REFRESH, K().target));
        return;
    }
    if (!gl()) return;
    flushBatch();
    if (K().target) {
        Bitmap& b = *K().target;
        // Brings the bitmap's copy in memory up to date with what was drawn, so GetPixel and
        // Pixels see it and a later screen can rebuild the texture from it.
        readFramebuffer(0, 0, b.w_, b.h_, b.pixels_.data());
        b.dirty_ = false;  // the texture already holds what was drawn
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, K().screenFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor would cut the copy to the window as well. It isn't switched on again, so
    // clipping has to be set anew after each Refresh of the screen.
    glDisable(GL_SCISSOR_TEST);
    // The destination rows are given from bottom to top, because the frame's row 0 is the top of
    // the picture while the window's row 0 is at the bottom.
    glBlitFramebuffer(0, 0, K().screenW, K().screenH, 0, K().screenH, K().screenW, 0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    allegro_gl_flip();
    // Drawing goes on in the off-screen frame, which keeps its contents: the next frame starts
    // from the last picture unless it is filled.
    glBindFramebuffer(GL_FRAMEBUFFER, K().screenFbo);
}

void Canvas::SetTo(Bitmap& target) {
    if (K().recording) {
        record(call(DrawCall::TARGET_BITMAP, &target));
        K().target = &target;
        return;
    }
    // An invalid bitmap is refused and the former target stays in place.
    if (!target.IsValid()) return;
    K().target = &target;
    bindTarget();
}

void Canvas::SetTo(int) {
    K().target = nullptr;
    if (K().recording) return record(call(DrawCall::TARGET_SCREEN));
    bindTarget();
}

void Canvas::SetPixelWriteMode(int mode) {
    // Kept even when there is no screen yet; SetupScreen applies it once one is open.
    // Blenders::Set works the same way.
    K().writeMode = mode;
    if (K().recording) {
        DrawCall c = call(DrawCall::PIXEL_WRITE_MODE);
        c.value = mode;
        return record(c);
    }
    applyWriteMode();
}

void Canvas::SetClipping(int x, int y, int w, int h) {
    if (K().recording) {
        DrawCall c = call(DrawCall::CLIP);
        c.cx = x; c.cy = y; c.cw = w; c.ch = h;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    glEnable(GL_SCISSOR_TEST);
    // The rectangle is in target pixels whatever the projection, and y needs no reversal since row
    // 0 is the top. Negative sizes become 0, because GL rejects them and would keep the old
    // region.
    glScissor(x, y, std::max(0, w), std::max(0, h));
}

void Canvas::DisableClipping() {
    if (K().recording) return record(call(DrawCall::UNCLIP));
    if (!gl()) return;
    flushBatch();
    glDisable(GL_SCISSOR_TEST);
}

// Saves the screen's frame even when a bitmap is the target. The recording backend writes a black
// picture of the screen's size, so the file still appears.
bool Canvas::Save(const char* filename) {
    int w = K().screenW, h = K().screenH;
    std::vector<uint32_t> px(size_t(w) * h, 0xff000000u);
    if (K().recording) {
        DrawCall c = call(DrawCall::SAVE);
        c.text = filename;
        record(c);
    } else if (gl()) {
        flushBatch();
        glBindFramebuffer(GL_FRAMEBUFFER, K().screenFbo);
        readFramebuffer(0, 0, w, h, px.data());
        bindTarget();
    } else {
        return false;
    }
    // Written aside and renamed, so a reader never sees half a picture.
    const std::string part = std::string(filename) + ".part";
    bool ok = writePng(part.c_str(), w, h, px) && std::rename(part.c_str(), filename) == 0;
    if (!ok) {
        // Clears away what a failed write or rename left behind.
        std::remove(part.c_str());
        Log(std::string("Couldn't save the screen to ") + filename);
    }
    return ok;
}

int Canvas::Width() {
    int w, h;
    targetSize(w, h);
    return w;
}

int Canvas::Height() {
    int w, h;
    targetSize(w, h);
    return h;
}

void Settings::SetOrthographicProjection(int w, int h) {
    K().ortho = true;
    K().orthoW = w;
    K().orthoH = h;
    if (K().recording) {
        DrawCall c = call(DrawCall::PROJECTION);
        c.w = float(w); c.h = float(h);
        return record(c);
    }
    applyProjection();
}

void Settings::RestoreOldProjection() {
    K().ortho = false;
    if (K().recording) return record(call(DrawCall::RESTORE_PROJECTION));
    applyProjection();
}

float Settings::GetCircleAccuracy() { return K().circleAccuracy; }
// Zero or less falls back to 1, so circleSegments has a positive default to work with.
void Settings::SetCircleAccuracy(float a) { K().circleAccuracy = a > 0 ? a : 1.0f; }
// Goes straight to GL and isn't kept in the kit's state, so it takes effect only with a screen
// open and must be set again for a new one.
void Settings::SetPointSize(float size) {
    if (gl()) glPointSize(size);
}

void Blenders::Set(int blender) {
    K().blender = blender;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLENDER);
        c.value = blender;
        return record(c);
    }
    applyBlender();
}

// ---------------------------------------------------------------------------
// Setup

bool Setup::SetupProgram(bool keyboard, bool mouse, bool timer) {
    // Once a call has succeeded, later ones return at once and their arguments have no effect.
    // programUp is set last, so a failed attempt can be repeated.
    if (K().programUp) return true;
    if (K().recording) {
        // No display: Allegro's system-less driver still gives config files and file helpers.
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return false;
        K().programUp = true;
        return true;
    }
    if (allegro_init() != 0) {
        Log(std::string("Couldn't start Allegro: ") + allegro_error);
        return false;
    }
    if (keyboard && install_keyboard() != 0) {
        Log("Couldn't install the keyboard");
        return false;
    }
    // A missing mouse is logged and the program goes on; a failing keyboard or timer ends the
    // set-up.
    if (mouse && install_mouse() < 0) Log("Couldn't install the mouse");
    if (timer && install_timer() != 0) {
        Log("Couldn't install the timer");
        return false;
    }
    if (install_allegro_gl() != 0) {
        Log(std::string("Couldn't install AllegroGL: ") + allegro_error);
        return false;
    }
    K().programUp = true;
    return true;
}

bool Setup::SetupScreen(int w, int h, bool fullscreen, int colorDepth, int zDepth, int) {
    // Asked before the recording check, so a test can have a mode refused under either backend.
    if (K().gate && !K().gate(w, h, fullscreen)) {
        Log("Screen mode refused: " + std::to_string(w) + "x" + std::to_string(h));
        return false;
    }
    if (K().recording) {
        K().screenW = w;
        K().screenH = h;
        K().screenUp = true;
        return true;
    }
    if (!K().programUp) return false;
    // The old screen's objects are deleted while its context still exists, and gen moves on so
    // that bitmaps and glyphs make their textures again.
    if (K().screenUp) ShutdownScreen();
    // Suggested, not required: Mesa under Xvfb refuses a required 32-bit colour.
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, colorDepth);
    allegro_gl_set(AGL_Z_DEPTH, zDepth);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_WINDOWED, fullscreen ? FALSE : TRUE);
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | AGL_RENDERMETHOD | AGL_WINDOWED);
    if (set_gfx_mode(fullscreen ? GFX_OPENGL_FULLSCREEN : GFX_OPENGL_WINDOWED, w, h, 0, 0) != 0) {
        Log(std::string("Couldn't open a ") + std::to_string(w) + "x" + std::to_string(h) +
            (fullscreen ? " full screen: " : " window: ") + allegro_error);
        return false;
    }
    K().screenW = w;
    K().screenH = h;
    // Set before the frame is made: if that fails, ShutdownScreen has to clean up, and it does
    // nothing while this is false.
    K().screenUp = true;
    // All screen drawing goes to this texture and reaches the window in Canvas::Refresh. Its
    // contents are undefined until the clear at the end.
    K().screenTex = makeTexture(w, h, nullptr);
    glGenFramebuffers(1, &K().screenFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, K().screenFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, K().screenTex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log("Couldn't make the off-screen frame");
        ShutdownScreen();
        return false;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    K().target = nullptr;
    setupCombiners();
    // A new context knows nothing of earlier settings, so the target, projection, blender and
    // write mode kept by the kit are applied here.
    bindTarget();
    applyBlender();
    applyWriteMode();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Log(std::string("Screen ") + std::to_string(w) + "x" + std::to_string(h) + " on " +
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

bool Setup::IsScreenSetUp() { return K().screenUp; }

void Setup::ShutdownScreen() {
    if (!K().screenUp) return;
    if (!K().recording) {
        // Comes before the deletions, because queued quads may name a page that is about to go.
        flushBatch();
        if (K().screenFbo) glDeleteFramebuffers(1, &K().screenFbo);
        if (K().screenTex) glDeleteTextures(1, &K().screenTex);
        for (AtlasPage& p : K().pages) glDeleteTextures(1, &p.tex);
        if (K().ramp) glDeleteTextures(1, &K().ramp);
    }
    K().pages.clear();
    K().ramp = 0;
    // Marks the texture places held by bitmaps and glyphs as out of date without visiting each
    // one; they notice on their next use and upload again from memory.
    ++K().gen;
    K().screenFbo = K().screenTex = 0;
    K().target = nullptr;
    K().screenUp = false;
}

void Setup::UseRecordingBackend(bool on) { K().recording = on; }
bool Setup::IsRecording() { return K().recording; }
void Setup::SetScreenGate(std::function<bool(int, int, bool)> gate) { K().gate = std::move(gate); }

// This is the live list and not a copy: recording another call can move its elements, so
// references into it hold only until then.
const std::vector<DrawCall>& Recorder::Calls() { return K().calls; }
void Recorder::Clear() { K().calls.clear(); }

}  // namespace ol
