// Drawing kit of the picture generator: an RGBA image with crisp and
// anti-aliased polygons, outlines, bevel shading, seeded noise and a
// deterministic PNG writer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvart {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Rgba() = default;
    constexpr Rgba(int rr, int gg, int bb, int aa = 255)
        : r(static_cast<uint8_t>(rr)), g(static_cast<uint8_t>(gg)), b(static_cast<uint8_t>(bb)),
          a(static_cast<uint8_t>(aa)) {}
};

Rgba mix(Rgba a, Rgba b, double t);        // a..b, alpha mixed too
Rgba shade(Rgba c, double f);              // f > 0 toward white, f < 0 toward black
Rgba with_alpha(Rgba c, int a);

struct Vec {
    double x = 0, y = 0;
};
using Poly = std::vector<Vec>;

Poly rect_poly(double x, double y, double w, double h);
Poly ellipse_poly(double cx, double cy, double rx, double ry, int segments = 28);
Poly regular_poly(double cx, double cy, double r, int n, double start_angle);
Poly rounded_rect_poly(double x, double y, double w, double h, double r);

// 2D affine transform: p' = (a*x + b*y + c, d*x + e*y + f).
struct Xf {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    Vec apply(Vec p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
    Poly apply(const Poly& p) const;
    static Xf translate(double x, double y);
    static Xf scale(double s);
    static Xf rotate(double radians);
    Xf then(const Xf& o) const;  // this first, then o
};

class Mask;

class Image {
public:
    Image() = default;
    Image(int w, int h, Rgba fill = Rgba());
    int w() const { return w_; }
    int h() const { return h_; }
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    Rgba get(int x, int y) const { return in(x, y) ? px_[static_cast<size_t>(y) * w_ + x] : Rgba(); }
    void set(int x, int y, Rgba c) {
        if (in(x, y)) px_[static_cast<size_t>(y) * w_ + x] = c;
    }
    // Source-over blend of c with extra coverage k (0..1).
    void blend(int x, int y, Rgba c, double k = 1.0);
    void fill(Rgba c);
    void fill_rect(int x, int y, int w, int h, Rgba c);
    void fill_fn(const std::function<Rgba(int, int)>& fn);  // blend fn(x, y) over every pixel

    // Polygons: crisp pixel-centre coverage, or 4x4 supersampled.
    void fill_poly(const Poly& p, Rgba c);
    void fill_poly_aa(const Poly& p, Rgba c);
    void fill_poly_fn(const Poly& p, const std::function<Rgba(int, int)>& fn, bool aa);
    void stroke_poly_aa(const Poly& p, double width, Rgba c, bool closed = true);
    void line(double x0, double y0, double x1, double y1, Rgba c);  // 1-pixel crisp
    void line_aa(double x0, double y0, double x1, double y1, double width, Rgba c);

    void blit(const Image& src, int x, int y, double opacity = 1.0);
    Image crop(int x, int y, int w, int h) const;
    Image scaled_nearest(int factor) const;
    Image downsample(int factor) const;  // box filter, premultiplied
    Image resized(int w, int h) const;   // area filter to any size, premultiplied

    // Dark outline around opaque pixels (4-neighbourhood); `outer` pixels only.
    void outline(Rgba c, int alpha_threshold = 128);
    // Blurred drop shadow of the current alpha under the image.
    void drop_shadow(int dx, int dy, int alpha, int blur);
    Mask alpha_mask(int threshold = 128) const;

    bool write_png(const std::string& path) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgba> px_;
};

// Coverage mask (0..255) for building shapes.
class Mask {
public:
    Mask() = default;
    Mask(int w, int h) : w_(w), h_(h), m_(static_cast<size_t>(w) * h, 0) {}
    int w() const { return w_; }
    int h() const { return h_; }
    bool on(int x, int y) const {
        return x >= 0 && y >= 0 && x < w_ && y < h_ && m_[static_cast<size_t>(y) * w_ + x] >= 128;
    }
    uint8_t at(int x, int y) const {
        return (x >= 0 && y >= 0 && x < w_ && y < h_) ? m_[static_cast<size_t>(y) * w_ + x] : 0;
    }
    void put(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) m_[static_cast<size_t>(y) * w_ + x] = v;
    }
    void poly(const Poly& p, bool aa);
    // Distance (in pixels, up to `limit`) from an unset pixel; 0 inside.
    std::vector<int> distance_outside(int limit) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> m_;
};

// Seeded hash noise, stable across runs.
uint32_t hash3(int x, int y, uint32_t seed);
double hnoise(int x, int y, uint32_t seed);  // 0..1 per lattice point
// Smooth value noise, periodic with `period` in x and y (0 = not periodic).
double vnoise(double x, double y, double scale, uint32_t seed, int period = 0);
// Sum of octaves of vnoise, 0..1.
double fbm(double x, double y, double scale, int octaves, uint32_t seed, int period = 0);

}  // namespace qvart
