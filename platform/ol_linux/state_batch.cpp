// The drawing kit on AllegroGL, fixed-function OpenGL, FreeType and libpng:
// colours, the kit state, projection and blending, and the sprite batch.
#include "platform/ol_linux/internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ol {

const Rgba Rgba::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Rgba Rgba::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Rgba Rgba::INVISIBLE(0.0f, 0.0f, 0.0f, 0.0f);

Rgba::Rgba(int packed, int alpha)
    : r(((packed >> 16) & 0xff) / 255.0f), g(((packed >> 8) & 0xff) / 255.0f),
      b((packed & 0xff) / 255.0f), a(alpha / 255.0f) {}

Rgba Rgba::MixWith(const Rgba& o, float f) const {
    return Rgba(r + (o.r - r) * f, g + (o.g - g) * f, b + (o.b - b) * f, a + (o.a - a) * f);
}

namespace kit {

KitState& K() {
    static KitState k;
    return k;
}

void record(DrawCall c) { K().calls.push_back(std::move(c)); }

DrawCall call(DrawCall::Op op, const void* obj) {
    DrawCall c;
    c.op = op;
    c.object = obj;
    return c;
}

bool gl() { return !K().recording && K().screenUp; }

void targetSize(int& w, int& h) {
    if (K().target) {
        w = K().target->Width();
        h = K().target->Height();
    } else {
        w = K().screenW;
        h = K().screenH;
    }
}

// Memory row 0 of every framebuffer is the top of the picture. The window's
// row 0 is its bottom for GL: with the clip origin at the upper left it is
// drawn with the very transform and rules of a bitmap's framebuffer, so the
// same calls give the same pixels on both. Without clip control the screen's
// projection is turned over instead, which may round a few pixels otherwise.
namespace {
using ClipControlFn = void (*)(GLenum, GLenum);
// The clip control values, which older GL headers lack.
constexpr GLenum kLowerLeft = 0x8CA1, kUpperLeft = 0x8CA2, kNegativeOneToOne = 0x935E;
// Asked once a context exists; drivers hand out entry points they lack, so the
// extension is looked for too.
ClipControlFn clipControl() {
    static ClipControlFn f = [] {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const bool has = ext && std::strstr(ext, "GL_ARB_clip_control");
        return has ? reinterpret_cast<ClipControlFn>(glProc("glClipControl")) : nullptr;
    }();
    return f;
}

void loadProjection(float w, float h, bool window) {
    const bool flip = window && !clipControl();
    if (clipControl()) clipControl()(window ? kUpperLeft : kLowerLeft, kNegativeOneToOne);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (flip)
        glOrtho(0, w, h, 0, -1, 1);
    else
        glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void colorMask(int mode) {
    if (mode == ALPHA_ONLY)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    else if (mode == COLOR_ONLY)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    else
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
}  // namespace

void applyProjection() {
    if (!gl()) return;
    flushBatch();
    int tw, th;
    targetSize(tw, th);
    if (K().ortho)
        loadProjection(float(K().orthoW), float(K().orthoH), !K().target);
    else
        loadProjection(float(tw), float(th), !K().target);
}

void applyScissor() {
    if (!K().clipOn) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const int w = std::max(0, K().clipW), h = std::max(0, K().clipH);
    glEnable(GL_SCISSOR_TEST);
    glScissor(K().clipX, K().target ? K().clipY : K().screenH - K().clipY - h, w, h);
}

void drawing() {
    if (K().target) BitmapGl::drawnOn(*K().target);
    if (K().target || !K().backStale) return;
    K().backStale = false;
    if (K().swapKeepsBack) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, K().screenW, K().screenH, 0, 0, K().screenW, K().screenH, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glReadBuffer(GL_BACK);
    colorMask(K().writeMode);
    applyScissor();
}

bool swapKeepsBackBuffer() {
    uint32_t seen[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        glClearColor(0, 0, float(i + 1) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        allegro_gl_flip();
        glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &seen[i]);
    }
    return (seen[0] & 0xffffff) == 1 && (seen[1] & 0xffffff) == 2;
}

bool beginShape(std::initializer_list<Rgba> colors) {
    if (!gl()) return false;
    flushBatch();
    drawing();
    blending(!std::all_of(colors.begin(), colors.end(), covers));
    return true;
}

void blending(bool on) {
    if (on == K().blendOn) return;
    K().blendOn = on;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

// Blending by the source alpha 1 gives the source, to the last bit.
bool covers(const Rgba& c) { return K().blender == ALPHA_BLENDER && c.a >= 1.0f; }

void applyBlender() {
    if (!gl()) return;
    flushBatch();
    blending(true);
    if (K().blender == ADDITIVE_BLENDER)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void applyWriteMode() {
    if (!gl()) return;
    flushBatch();
    colorMask(K().writeMode);
}

void color(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }

GLuint makeTexture(int w, int h, const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return t;
}

namespace {
// Sprites and glyphs are collected into one batch per texture and drawn
// with a single call; everything else flushes the batch first.
struct Vert {
    float x, y, u, v, s;
    unsigned char r, g, b, a;
};

struct Batch {
    GLuint tex = 0;
    bool full = false;    // every quad is at full opacity: drawn without the ramp
    bool opaque = false;  // and shows opaque texels: drawn without blending too
    std::vector<Vert> v;
};

Batch& batch() {
    static Batch b;
    return b;
}
}  // namespace

// The ramp at 255 multiplies by one, so a batch at full opacity goes without
// it. An opaque batch covers what lies below: blending would give the same
// pixels. Its quads' edges may still touch the clear border of a page, which
// the alpha test leaves out as blending would.
void flushBatch() {
    Batch& b = batch();
    if (b.v.empty() || !gl()) {
        b.v.clear();
        return;
    }
    const bool ramp = !b.full;
    blending(!b.opaque);
    if (b.opaque) glEnable(GL_ALPHA_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, b.tex);
    if (ramp) {
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, K().ramp);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei stride = sizeof(Vert);
    glVertexPointer(2, GL_FLOAT, stride, &b.v[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &b.v[0].r);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, &b.v[0].u);
    if (ramp) {
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(1, GL_FLOAT, stride, &b.v[0].s);
    }
    glDrawArrays(GL_QUADS, 0, GLsizei(b.v.size()));
    if (ramp) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    if (b.opaque) glDisable(GL_ALPHA_TEST);
    b.v.clear();
}

// Unit 0 mixes the texture toward the vertex colour by the vertex alpha (the
// tint); unit 1 multiplies the alpha by the ramp (the opacity).
void setupCombiners() {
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
    glAlphaFunc(GL_GREATER, 0.0f);  // for opaque batches only
    unsigned char ramp[256];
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

namespace {
using ClearTexImageFn = void (*)(GLuint, GLint, GLenum, GLenum, const void*);
ClearTexImageFn clearTexImage() {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool has = ext && std::strstr(ext, "GL_ARB_clear_texture");
    return has ? reinterpret_cast<ClearTexImageFn>(glProc("glClearTexImage")) : nullptr;
}

// A page starts clear, so a picture's border is. The driver clears it where it
// can: 16 MB of zeros sent from here cost a good part of the first frame.
GLuint makeClearPage() {
    if (ClearTexImageFn clear = clearTexImage()) {
        GLuint t = makeTexture(kPage, kPage, nullptr);
        const uint32_t zero = 0;
        clear(t, 0, GL_BGRA, GL_UNSIGNED_BYTE, &zero);
        return t;
    }
    std::vector<uint32_t> zeros(size_t(kPage) * kPage, 0);
    return makeTexture(kPage, kPage, zeros.data());
}
}  // namespace

// A place for a w x h picture (with a clear border) on a shared page.
bool atlasPlace(int w, int h, int& page, int& ax, int& ay) {
    if (w > kAtlasMax || h > kAtlasMax) return false;
    const int pw = w + 2, ph = h + 2;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < K().pages.size(); ++i) {
            AtlasPage& p = K().pages[i];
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
        AtlasPage p;
        p.tex = makeClearPage();
        K().pages.push_back(p);
    }
    return false;
}

void readFramebuffer(int x, int y, int w, int h, uint32_t* out) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (K().target) {
        glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
        return;
    }
    drawing();
    glReadPixels(x, K().screenH - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out + size_t(top) * w, out + size_t(top + 1) * w, out + size_t(bottom) * w);
}

void bindTarget() {
    if (!gl()) return;
    flushBatch();
    int tw, th;
    targetSize(tw, th);
    if (K().target)
        BitmapGl::bindFramebuffer(*K().target);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, tw, th);
    applyScissor();
    applyProjection();
}

void batchQuad(GLuint tex, const Quad& q, float u0, float v0, float u1, float v1, float opacity, const Rgba* tint,
               bool opaque) {
    Batch& b = batch();
    if (b.v.empty()) drawing();
    // The ramp's texel for this opacity, times 256: 255 is full.
    const float level = std::max(0.0f, std::min(1.0f, opacity)) * 255.0f + 0.5f;
    if (b.tex != tex) {
        flushBatch();
        b.tex = tex;
    }
    // A batch is drawn in one piece either way: on llvmpipe, how the quads
    // are split into draws can move a rotated or stretched quad's texels.
    const bool first = b.v.empty(), full = level >= 255.0f;
    b.full = (first || b.full) && full;
    b.opaque = (first || b.opaque) && opaque && full && K().blender == ALPHA_BLENDER;
    const float s = level / 256.0f;
    Rgba t = tint ? *tint : Rgba(0.0f, 0.0f, 0.0f, 0.0f);
    auto c = [](float f) { return (unsigned char)std::lround(std::max(0.0f, std::min(1.0f, f)) * 255.0f); };
    const unsigned char r = c(t.r), g = c(t.g), bl = c(t.b), a = c(t.a);
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) b.v.push_back(Vert{q.x[i], q.y[i], us[i], vs[i], s, r, g, bl, a});
}

Quad axisQuad(float x, float y, float w, float h) {
    return Quad{{x, x + w, x + w, x}, {y, y, y + h, y + h}};
}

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

}  // namespace kit

void Log(const std::string& line) {
    FILE* f = std::fopen("openlayer.log", kit::K().logStarted ? "a" : "w");
    kit::K().logStarted = true;
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

}  // namespace ol
