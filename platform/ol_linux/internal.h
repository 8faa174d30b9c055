// What the drawing kit's own files share: the kit state, the batch, texture
// pages and the picture files. Nothing outside platform/ol_linux includes it.
#pragma once

#include "platform/ol.h"

#include <allegro.h>
#include <alleggl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace ol {
namespace kit {

constexpr int kPage = 2048;     // side of a shared texture page
constexpr int kAtlasMax = 256;  // pictures up to this size share pages

struct AtlasPage {
    GLuint tex = 0;
    int x = 0, y = 0, shelf = 0;
};

struct KitState {
    bool recording = false;
    bool programUp = false;
    bool screenUp = false;  // a GL context exists
    std::function<bool(int, int, bool)> gate;
    int screenW = 800, screenH = 600;
    // The screen is drawn straight into the window's back buffer. Unless the
    // swap copies, presenting leaves that buffer undefined and the shown frame
    // only in the front one: until the next full fill, drawing copies it back.
    bool backStale = false;
    bool swapKeepsBack = false;  // presenting copies, and the back buffer keeps the frame
    Bitmap* target = nullptr;  // null: the screen
    bool clipOn = false;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // y from the top of the target
    bool ortho = false;
    int orthoW = 800, orthoH = 600;
    int blender = ALPHA_BLENDER;
    bool blendOn = false;  // GL_BLEND as last set
    int writeMode = COLOR_AND_ALPHA;
    float circleAccuracy = 1.0f;
    std::vector<DrawCall> calls;
    FT_Library ft = nullptr;
    bool logStarted = false;
    std::vector<AtlasPage> pages;
    int gen = 1;  // counts screens: GL objects of an earlier one are gone
    GLuint ramp = 0;  // 256x1 alpha ramp: the opacity of a batched quad, as a texture coordinate
    std::string why;  // the reason of the last failed set-up
};

KitState& K();

// The recording backend.
void record(DrawCall c);
DrawCall call(DrawCall::Op op, const void* obj = nullptr);

// True when calls draw: a GL context exists and the recorder is off.
bool gl();

void targetSize(int& w, int& h);
// Before anything is drawn on the current target: a bitmap is no longer known
// to be opaque, and the screen's back buffer holds the shown frame again.
void drawing();
// flushBatch(), drawing() and the blending these colours need: false when nothing draws.
bool beginShape(std::initializer_list<Rgba> colors);
// Whether presenting leaves the back buffer as it was: two swaps, looked at.
bool swapKeepsBackBuffer();
void applyScissor();
void applyProjection();
void applyBlender();
// Blending on, or off for a draw that covers what lies below.
void blending(bool on);
// A draw of these colours with the normal blender hides what lies below:
// blending it would give its own colour, at more cost.
bool covers(const Rgba& c);
void applyWriteMode();
void bindTarget();
void color(const Rgba& c);
GLuint makeTexture(int w, int h, const void* pixels);
void setupCombiners();
// Rows from the top of the target, the screen's included.
void readFramebuffer(int x, int y, int w, int h, uint32_t* out);
// A place for a w x h picture (with a clear border) on a shared page.
bool atlasPlace(int w, int h, int& page, int& ax, int& ay);

// Sprites and glyphs are batched per texture; everything else flushes first.
struct Quad {
    float x[4], y[4];
};
void flushBatch();
// opaque: every texel the quad shows has alpha 255.
void batchQuad(GLuint tex, const Quad& q, float u0, float v0, float u1, float v1, float opacity, const Rgba* tint,
               bool opaque = false);
Quad axisQuad(float x, float y, float w, float h);
Quad rotatedQuad(float cx, float cy, float w, float h, float angle);

// X: Allegro's own top-level window (0 without a display), taking a window's title away,
// and why a display can't be used ("" when it can).
unsigned long allegroWindow();
unsigned long glWindow();  // the drawable of the current GL context
void (*glProc(const char* name))();  // a GL function of the current driver, or null
void untitleWindow(unsigned long window);
std::string whyNoDisplay();

bool writePng(const char* filename, int w, int h, const std::vector<uint32_t>& px);
bool readPng(const char* filename, int& w, int& h, std::vector<uint32_t>& out, std::string& why);

}  // namespace kit

// The GL side of a bitmap, which only the kit touches.
struct BitmapGl {
    struct TexRef {
        GLuint tex = 0;
        float u0 = 0, v0 = 0, su = 1, sv = 1;  // texture coordinate of pixel (px, py): u0 + px*su
    };
    // Makes sure the bitmap's pixels are on a texture, and says where.
    static bool texture(const Bitmap& b, TexRef& ref);
    // Binds the bitmap's own framebuffer, made on first use.
    static void bindFramebuffer(Bitmap& b);
    // Something is drawn on the bitmap: its texture may no longer be opaque.
    static void drawnOn(Bitmap& b);
    // Reads what was drawn on the bitmap back into its pixels.
    static void readBack(Bitmap& b);
    // Draws the source rectangle (sx, sy, sw, sh) of the bitmap onto the quad.
    static void quad(const Bitmap& b, const kit::Quad& q, float sx, float sy, float sw, float sh, float opacity,
                     const Rgba* tint);
};

}  // namespace ol
