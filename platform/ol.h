// The drawing kit: 2D drawing on OpenGL through AllegroGL, TrueType text
// through FreeType, PNG pictures through libpng.
//
// The screen is drawn straight into the window's back buffer and shown on
// Canvas::Refresh; the current frame is read back from there (Canvas::Save,
// Bitmap::CopyFromScreen). Bitmaps keep their decoded pixels,
// so sizes and failed loads work without a GL context, and text is measured
// with FreeType alone. A recording backend, chosen by tests, records every
// drawing call as data instead of drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ol {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
    Rgba() = default;
    Rgba(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Rgba(double r_, double g_, double b_, double a_ = 1.0)
        : r(float(r_)), g(float(g_)), b(float(b_)), a(float(a_)) {}
    Rgba(int r_, int g_, int b_, int a_ = 255)
        : r(r_ / 255.0f), g(g_ / 255.0f), b(b_ / 255.0f), a(a_ / 255.0f) {}
    // A packed colour (see platform/alleg.h: makecol) and an alpha 0..255.
    Rgba(int packed, int alpha);

    Rgba MixWith(const Rgba& other, float factor) const;  // linear: this*(1-f) + other*f
    int Ri() const { return int(r * 255.0f + 0.5f); }
    int Gi() const { return int(g * 255.0f + 0.5f); }
    int Bi() const { return int(b * 255.0f + 0.5f); }
    int Ai() const { return int(a * 255.0f + 0.5f); }
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    static const Rgba BLACK, WHITE, INVISIBLE;
};

struct Vec2D {
    float x = 0, y = 0;
    Vec2D() = default;
    Vec2D(float x_, float y_) : x(x_), y(y_) {}
};

// Pixel colours are mixed toward the tint by the tint's alpha; opacity is kept.
struct TintMode {
    Rgba tint;
    explicit TintMode(const Rgba& t) : tint(t) {}
};

// Only the region (x, y, w, h) of the bitmap is drawn, where it lies in the bitmap.
struct ClippedMode {
    int x, y, w, h;
    ClippedMode(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
};

class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(const char* file, int flags = 0) { Load(file, flags); }
    Bitmap(int w, int h);                      // transparent black
    Bitmap(int w, int h, const Rgba& fill);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool Load(const char* file, int flags = 0);  // false (and logged) when unreadable
    // Starts decoding these picture files on worker threads, after any added
    // before; a later Load of one of them takes its decoded pixels (waiting
    // for them) instead of reading the file itself. Loads and their log lines
    // stay where they are.
    static void Prefetch(const std::vector<std::string>& files);
    // Drops what was prefetched and not taken, so that a later Load reads its file.
    static void ForgetPrefetched();
    bool IsValid() const { return w_ > 0 && h_ > 0; }
    int Width() const { return w_; }
    int Height() const { return h_; }

    void Blit(float x, float y, float opacity = 1.0f) const;
    void Blit(float x, float y, const TintMode& mode, float opacity = 1.0f) const;
    void Blit(float x, float y, const ClippedMode& mode, float opacity = 1.0f) const;
    // Rotated about its centre, which lands on (x, y); radians, clockwise on screen.
    void BlitRotated(float x, float y, float angle, float opacity = 1.0f) const;
    void BlitRotated(float x, float y, float angle, const TintMode& mode, float opacity = 1.0f) const;
    void BlitStretched(float x, float y, float w, float h, float opacity = 1.0f) const;

    // Copies the current frame from window pixel (x, y) into this bitmap.
    void CopyFromScreen(int x, int y);
    void Destroy(bool /*onlyTexture*/ = false);

    // Pixels, top row first, each 0xAARRGGBB.
    uint32_t GetPixel(int x, int y) const;
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    void SetPixels(int w, int h, std::vector<uint32_t> px);

private:
    friend struct BitmapGl;  // the kit's GL side
    unsigned texture_ = 0, fbo_ = 0;  // own texture (big pictures and render targets)
    int atlas_ = -1, ax_ = 0, ay_ = 0;  // or a place on a shared texture page
    bool target_ = false;
    bool dirty_ = true;
    bool opaque_ = false;  // every pixel on the texture has alpha 255
    int gen_ = 0;  // the screen the GL objects above belong to
    std::vector<uint32_t> pixels_;
    int w_ = 0, h_ = 0;
};

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Loads a TrueType font at a pixel size; false (and logged) on failure.
    bool Load(const std::string& file, int width, int height, const Rgba& col = Rgba::BLACK,
              int italics = 0, bool hinting = true);
    bool IsValid() const;
    void SetColor(const Rgba& col) { color_ = col; }
    Rgba GetColor() const { return color_; }

    // Window pixels. Width is that of the widest line; Height is the font's
    // ascent for the first line plus a line height for every further line.
    int Width(const std::string& text) const;
    int Height(const std::string& text) const;
    int LineHeight() const;
    // y is the baseline of the first line, in window pixels.
    void Print(const std::string& text, int x, int y) const;
    void Print(const std::string& text, int x, int y, int maxLineWidth, int alignment) const;

private:
    struct Impl;  // the FreeType face and its glyphs
    Impl* impl_;
    Rgba color_;
};

class Rect {
public:
    float x, y, w, h, lineWidth, roundness, accuracy;
    Rect(float x_, float y_, float w_, float h_, float lineWidth_ = 1.0f, float roundness_ = 0.0f,
         float accuracy_ = -1.0f)
        : x(x_), y(y_), w(w_), h(h_), lineWidth(lineWidth_), roundness(roundness_), accuracy(accuracy_) {}
    void Draw(const Rgba& col) const;
    // Corner colours: top-left, top-right, bottom-right, bottom-left.
    void Draw(const Rgba* colors) const;
    void DrawOutline(const Rgba& col) const;
};

class Circle {
public:
    Vec2D pos;
    float radius, lineWidth, accuracy;
    Circle(Vec2D p, float r, float lineWidth_ = 1.0f, float accuracy_ = -1.0f)
        : pos(p), radius(r), lineWidth(lineWidth_), accuracy(accuracy_) {}
    void Draw(const Rgba& col) const;
    void DrawOutline(const Rgba& col) const;
    // Shades from inner at innerRadius to outer at the rim.
    void DrawDisk(const Rgba& inner, const Rgba& outer, float innerRadius) const;
};

class Line {
public:
    float x1, y1, x2, y2, width;
    Line(float x1_, float y1_, float x2_, float y2_, float width_ = 1.0f)
        : x1(x1_), y1(y1_), x2(x2_), y2(y2_), width(width_) {}
    void Draw(const Rgba& col) const;
    void Draw(const Rgba& start, const Rgba& end) const;
};

// A square of the point size (Settings::SetPointSize).
class Point {
public:
    float x, y;
    Point(float x_, float y_) : x(x_), y(y_) {}
    void Draw(const Rgba& col) const;
};

class LineStrip {
public:
    explicit LineStrip(float width = 1.0f, const Bitmap* texture = nullptr) : width_(width) { (void)texture; }
    void AddToBegin(Vec2D v) { pts_.insert(pts_.begin(), v); }
    void AddToEnd(Vec2D v) { pts_.push_back(v); }
    void DeleteFirst() { if (!pts_.empty()) pts_.erase(pts_.begin()); }
    void DeleteLast() { if (!pts_.empty()) pts_.pop_back(); }
    int GetNumOfVertices() const { return int(pts_.size()); }
    const std::vector<Vec2D>& Vertices() const { return pts_; }
    void Draw(const Rgba& col) const { Draw(col, col); }
    // Shades from start at the first vertex to end at the last.
    void Draw(const Rgba& start, const Rgba& end) const;
private:
    float width_;
    std::vector<Vec2D> pts_;
};

enum { SCREEN_BACKBUF = 1 };
enum { ALPHA_BLENDER = 0, ADDITIVE_BLENDER = 1 };
// Pixel write modes; the default, 0, writes colour and alpha.
enum { COLOR_AND_ALPHA = 0, COLOR_ONLY = 1, ALPHA_ONLY = 2 };

class Canvas {
public:
    static void Fill(const Rgba& col, int pixelWriteMode = 0);
    static void Refresh();                 // presents the screen, or completes a bitmap target
    static void SetTo(Bitmap& target);
    static void SetTo(int screen);         // SCREEN_BACKBUF
    static void SetPixelWriteMode(int mode);
    static void SetClipping(int x, int y, int w, int h);  // target pixels, y from the top
    static void DisableClipping();
    static bool Save(const char* filename);  // the current frame as a PNG
    static int Width();                    // of the render target, in pixels
    static int Height();
};

class Settings {
public:
    static void SetOrthographicProjection(int w, int h);
    static void RestoreOldProjection();    // back to the target's own pixels
    static float GetCircleAccuracy();
    static void SetCircleAccuracy(float a);
    static void SetPointSize(float size);  // of Point, in pixels
};

class Blenders {
public:
    static void Set(int blender);          // ALPHA_BLENDER or ADDITIVE_BLENDER
};

class Setup {
public:
    // Allegro with keyboard, mouse and timer as asked.
    static bool SetupProgram(bool keyboard = true, bool mouse = true, bool timer = true);
    static bool SetupScreen(int w, int h, bool fullscreen, int colorDepth = 32, int zDepth = 8,
                            int refreshRate = 0);
    static bool IsScreenSetUp();
    // Why the last SetupProgram or SetupScreen failed ("" after a success).
    static std::string LastError();
    static void ShutdownScreen();

    // Test seams: the recording backend draws nothing and records every call;
    // the screen gate can refuse a mode before it is tried (Xvfb never does).
    static void UseRecordingBackend(bool on);
    static bool IsRecording();
    static void SetScreenGate(std::function<bool(int w, int h, bool fullscreen)> gate);
};

// One recorded call of the recording backend.
struct DrawCall {
    enum Op {
        FILL, REFRESH, TARGET_SCREEN, TARGET_BITMAP, PIXEL_WRITE_MODE,
        CLIP, UNCLIP, BLENDER, PROJECTION, RESTORE_PROJECTION, SAVE,
        BLIT, BLIT_TINTED, BLIT_CLIPPED, BLIT_ROTATED, BLIT_ROTATED_TINTED, BLIT_STRETCHED,
        COPY_FROM_SCREEN,
        RECT_FILL, RECT_GRADIENT, RECT_OUTLINE, CIRCLE_FILL, CIRCLE_OUTLINE, CIRCLE_DISK,
        LINE, POINT, STRIP, TEXT,
    };
    Op op;
    const void* object = nullptr;  // the bitmap, font or strip involved
    float x = 0, y = 0, w = 0, h = 0;  // position/size; for lines x,y -> w,h are the end point
    float angle = 0, radius = 0, roundness = 0, lineWidth = 0, opacity = 1;
    int cx = 0, cy = 0, cw = 0, ch = 0;  // clip or source region
    int value = 0;                       // blender, mode, wrap width...
    Rgba color, color2;
    Rgba colors[4];
    std::string text;
    std::vector<Vec2D> points;
};

class Recorder {
public:
    static const std::vector<DrawCall>& Calls();
    static void Clear();
};

// The kit's own log, "openlayer.log" in the working folder.
void Log(const std::string& line);

}  // namespace ol
