/*
 * Turns shapes into pixels, composites colours and produces repeatable noise for the picture
 * makers. Shapes start as point lists, may pass through an affine transform, and are then scanned
 * by one shared routine that hands each touched pixel and its coverage to a callback. Image
 * callbacks blend that coverage into colours stored without premultiplied alpha, while the Mask
 * callback keeps the strongest value, so a stroke can be assembled from overlapping pieces and
 * blended once. Drawing outside an image is clipped, and reading there gives transparent black.
 * The y axis points down, and pixel (x, y) has its centre at (x + 0.5, y + 0.5).
 */
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qvart {

namespace {
// Adding 0.5 before truncating rounds to the nearest integer, so 63.75 gives 64. Testing the range
// first keeps out-of-range sums from wrapping when they are stored in a byte.
int clamp255(double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v + 0.5)); }

// Sorted x crossings of the polygon's edges with the horizontal line y.
void crossings(const Poly& p, double y, std::vector<double>& xs) {
    xs.clear();
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        Vec a = p[i], b = p[(i + 1) % n];
        // Each edge includes its lower y and excludes its upper one. A corner where the outline
        // passes through the line therefore counts once, a peak counts twice or not at all, and
        // the number of crossings stays even for pairing. Horizontal edges never match, so the
        // division below cannot be by zero.
        if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
            xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
    }
    std::sort(xs.begin(), xs.end());
}

void bbox(const Poly& p, double& x0, double& y0, double& x1, double& y1) {
    // An empty polygon keeps these inverted limits; raster returns before calling here when there
    // are fewer than three points.
    x0 = y0 = 1e9;
    x1 = y1 = -1e9;
    for (const Vec& v : p) {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
}

// Calls cover(x, y, k) for every pixel the polygon touches, k = coverage 0..1.
template <class F>
void raster(const Poly& p, int w, int h, bool aa, F cover) {
    if (p.size() < 3) return;
    double bx0, by0, bx1, by1;
    bbox(p, bx0, by0, bx1, by1);
    int ys = std::max(0, static_cast<int>(std::floor(by0)));
    int ye = std::min(h - 1, static_cast<int>(std::ceil(by1)));
    int xs0 = std::max(0, static_cast<int>(std::floor(bx0)));
    int xs1 = std::min(w - 1, static_cast<int>(std::ceil(bx1)));
    // Without this test a polygon wholly left or right of the image would give a negative width,
    // which becomes a huge size for the row buffer below. One above or below needs no test, as the
    // row loop simply does not run.
    if (xs0 > xs1) return;
    std::vector<double> xs;
    std::vector<double> row(static_cast<size_t>(xs1 - xs0 + 1));
    const int sub = aa ? 4 : 1;
    for (int y = ys; y <= ye; ++y) {
        std::fill(row.begin(), row.end(), 0.0);
        for (int sy = 0; sy < sub; ++sy) {
            // Samples sit in the middle of their sub-cells. With sub = 4 the sample rows of pixel
            // row 10 are 10.125, 10.375, 10.625 and 10.875; with sub = 1 there is just the centre,
            // 10.5.
            double fy = y + (sy + 0.5) / sub;
            crossings(p, fy, xs);
            // Crossings are taken in pairs, inside from the first to the second, so the fill is
            // even-odd: where an outline overlaps itself an even number of times, a hole appears.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                double a = xs[i], b = xs[i + 1];
                int px0 = std::max(xs0, static_cast<int>(std::floor(a)));
                int px1 = std::min(xs1, static_cast<int>(std::floor(b)));
                for (int x = px0; x <= px1; ++x) {
                    for (int sx = 0; sx < sub; ++sx) {
                        double fx = x + (sx + 0.5) / sub;
                        // The right end is excluded, so two shapes sharing an edge never both
                        // claim a sample. A span from 2 to 5 takes the centres 2.5, 3.5 and 4.5,
                        // which are pixels 2, 3 and 4.
                        if (fx >= a && fx < b) row[static_cast<size_t>(x - xs0)] += 1.0;
                    }
                }
            }
        }
        for (int x = xs0; x <= xs1; ++x) {
            // Hits are summed over the sub-rows before reporting, so a pixel is handed over at
            // most once per polygon and a translucent colour is not laid on twice. In the 4x4 case
            // 8 hits give k = 0.5.
            double k = row[static_cast<size_t>(x - xs0)] / (sub * sub);
            if (k > 0) cover(x, y, k);
        }
    }
}
}  // namespace

Rgba mix(Rgba a, Rgba b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return Rgba(clamp255(a.r + (b.r - a.r) * t), clamp255(a.g + (b.g - a.g) * t), clamp255(a.b + (b.b - a.b) * t),
                clamp255(a.a + (b.a - a.a) * t));
}

Rgba shade(Rgba c, double f) {
    // The white or black end carries c's own alpha, so shading leaves opacity unchanged. With f =
    // -0.3 a channel of 200 becomes 140.
    if (f >= 0) return mix(c, Rgba(255, 255, 255, c.a), f);
    return mix(c, Rgba(0, 0, 0, c.a), -f);
}

Rgba with_alpha(Rgba c, int a) { return Rgba(c.r, c.g, c.b, a); }

Poly rect_poly(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

Poly ellipse_poly(double cx, double cy, double rx, double ry, int segments) {
    Poly p;
    for (int i = 0; i < segments; ++i) {
        // Points start at the rightmost one and run clockwise on screen, because y grows downward.
        // The last point does not repeat the first; raster closes the outline itself.
        double a = 2 * M_PI * i / segments;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

Poly regular_poly(double cx, double cy, double r, int n, double start) {
    Poly p;
    for (int i = 0; i < n; ++i) {
        // A start of -M_PI / 2 puts the first corner at the top.
        double a = start + 2 * M_PI * i / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Poly rounded_rect_poly(double x, double y, double w, double h, double r) {
    Poly p;
    const int seg = 6;
    // Corner centres with the angle at which each quarter arc starts, ordered top right, bottom
    // right, bottom left, top left. Each arc ends where the next side begins, so the straight
    // sides come from joining neighbouring arcs. The order must match the angles or the outline
    // crosses itself.
    struct C {
        double cx, cy, a0;
    } cs[4] = {{x + w - r, y + r, -M_PI / 2}, {x + w - r, y + h - r, 0}, {x + r, y + h - r, M_PI / 2}, {x + r, y + r, M_PI}};
    for (const C& c : cs) {
        // Both ends of the arc are included, giving 7 points per corner and 28 in all. The radius
        // should not exceed half the shorter side, or the arcs overlap.
        for (int i = 0; i <= seg; ++i) {
            double a = c.a0 + (M_PI / 2) * i / seg;
            p.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
        }
    }
    return p;
}

Poly Xf::apply(const Poly& p) const {
    Poly o;
    o.reserve(p.size());
    for (const Vec& v : p) o.push_back(apply(v));
    return o;
}

Xf Xf::translate(double x, double y) { return {1, 0, x, 0, 1, y}; }
Xf Xf::scale(double s) { return {s, 0, 0, 0, s, 0}; }
Xf Xf::rotate(double r) {
    double c = std::cos(r), s = std::sin(r);
    // Exact quarter turns keep pixel art crisp.
    if (std::fabs(c) < 1e-12) c = 0;
    // The sine of a half turn comes out near 1e-16 rather than 0, and such a residue could move a
    // point across a pixel centre.
    if (std::fabs(s) < 1e-12) s = 0;
    return {c, -s, 0, s, c, 0};
}
// Multiplies o's matrix by this one, so the order matters: scale(2).then(translate(5, 0)) takes x
// = 3 to 11, while translate(5, 0).then(scale(2)) takes it to 16. To turn about a point, move it
// to the origin, rotate, and move it back.
Xf Xf::then(const Xf& o) const {
    return {o.a * a + o.b * d, o.a * b + o.b * e, o.a * c + o.b * f + o.c,
            o.d * a + o.e * d, o.d * b + o.e * e, o.d * c + o.e * f + o.f};
}

Image::Image(int w, int h, Rgba fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

void Image::blend(int x, int y, Rgba c, double k) {
    if (!in(x, y)) return;
    Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
    // Coverage scales the source alpha, so a half-covered opaque pixel blends like a fully covered
    // one at half opacity.
    double sa = c.a / 255.0 * k;
    if (sa <= 0) return;
    double da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    if (oa <= 0) {
        d = Rgba();
        return;
    }
    // Colours are weighted by alpha and divided by the combined alpha, since storage is not
    // premultiplied. Over an empty pixel this returns the source colour unchanged. Black with
    // alpha 128 over opaque white gives 127 in each channel.
    auto ch = [&](int s, int dd) { return clamp255((s * sa + dd * da * (1 - sa)) / oa); };
    d = Rgba(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clamp255(oa * 255));
}

// Replaces the pixels outright, alpha included, whereas fill_rect and fill_fn blend over what is
// there.
void Image::fill(Rgba c) { std::fill(px_.begin(), px_.end(), c); }

void Image::fill_rect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) blend(i, j, c);
}

void Image::fill_fn(const std::function<Rgba(int, int)>& fn) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) blend(x, y, fn(x, y));
}

void Image::fill_poly(const Poly& p, Rgba c) {
    raster(p, w_, h_, false, [&](int x, int y, double k) { blend(x, y, c, k); });
}

void Image::fill_poly_aa(const Poly& p, Rgba c) {
    raster(p, w_, h_, true, [&](int x, int y, double k) { blend(x, y, c, k); });
}

void Image::fill_poly_fn(const Poly& p, const std::function<Rgba(int, int)>& fn, bool aa) {
    // The colour function receives whole pixel coordinates, once per touched pixel, and the alpha
    // it returns is multiplied by the coverage.
    raster(p, w_, h_, aa, [&](int x, int y, double k) { blend(x, y, fn(x, y), k); });
}

void Image::stroke_poly_aa(const Poly& p, double width, Rgba c, bool closed) {
    // The whole stroke is gathered in a mask and blended in one pass at the end. Blending the
    // pieces directly would darken a translucent colour wherever segments and joints overlap.
    Mask m(w_, h_);
    size_t n = p.size();
    size_t segs = closed ? n : n - 1;
    double r = width / 2;
    for (size_t i = 0; i < segs; ++i) {
        Vec a = p[i], b = p[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        // Repeated points have no direction, and dividing by their length would fail; skipping
        // them loses nothing, because the neighbouring segments draw the joint.
        if (len < 1e-9) continue;
        double nx = -dy / len * r, ny = dx / len * r;
        // A rectangle reaching half the width to either side, with a 12-sided disc on both ends,
        // which rounds the joints and the ends of open lines.
        m.poly({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, true);
        m.poly(ellipse_poly(a.x, a.y, r, r, 12), true);
        m.poly(ellipse_poly(b.x, b.y, r, r, 12), true);
    }
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (m.at(x, y)) blend(x, y, c, m.at(x, y) / 255.0);
}

void Image::line(double x0, double y0, double x1, double y1, Rgba c) {
    // The added 1 keeps steps above zero for a single point and makes each step shorter than a
    // pixel, so the line has no gaps.
    int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        int x = static_cast<int>(std::floor(x0 + (x1 - x0) * t));
        int y = static_cast<int>(std::floor(y0 + (y1 - y0) * t));
        Rgba d = get(x, y);
        // Short steps can land on the same pixel twice. An opaque colour already matches after the
        // first visit, so it is not blended again.
        if (!(d.r == c.r && d.g == c.g && d.b == c.b && d.a == c.a)) blend(x, y, c);
    }
}

void Image::line_aa(double x0, double y0, double x1, double y1, double width, Rgba c) {
    stroke_poly_aa({{x0, y0}, {x1, y1}}, width, c, false);
}

void Image::blit(const Image& src, int x, int y, double opacity) {
    for (int j = 0; j < src.h(); ++j)
        for (int i = 0; i < src.w(); ++i) blend(x + i, y + j, src.get(i, j), opacity);
}

Image Image::crop(int x, int y, int w, int h) const {
    Image o(w, h);
    // The area may reach beyond the image; get supplies transparent pixels there, and the result
    // is still w by h.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) o.set(i, j, get(x + i, y + j));
    return o;
}

Image Image::scaled_nearest(int f) const {
    Image o(w_ * f, h_ * f);
    for (int y = 0; y < o.h(); ++y)
        for (int x = 0; x < o.w(); ++x) o.set(x, y, get(x / f, y / f));
    return o;
}

Image Image::downsample(int f) const {
    // Integer division drops leftover columns and rows: a width of 65 with f = 2 gives 32, and the
    // last column is not read.
    Image o(w_ / f, h_ / f);
    for (int y = 0; y < o.h(); ++y) {
        for (int x = 0; x < o.w(); ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < f; ++j) {
                for (int i = 0; i < f; ++i) {
                    Rgba c = get(x * f + i, y * f + j);
                    double ca = c.a / 255.0;
                    // Weighting by alpha keeps the colour of transparent pixels out of the
                    // average. One opaque red pixel among three empty ones, with f = 2, stays pure
                    // red with alpha 64.
                    r += c.r * ca;
                    g += c.g * ca;
                    b += c.b * ca;
                    a += ca;
                }
            }
            if (a > 0) o.set(x, y, Rgba(clamp255(r / a), clamp255(g / a), clamp255(b / a), clamp255(a / (f * f) * 255)));
        }
    }
    return o;
}

Image Image::resized(int w, int h) const {
    Image o(w, h);
    const int sub = 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < sub; ++j)
                for (int i = 0; i < sub; ++i) {
                    // Each output pixel averages 4x4 nearest-pixel samples. Halving a width of 64
                    // makes output column 0 read source columns 0, 0, 1 and 1. When shrinking more
                    // than fourfold, some source pixels are passed over.
                    Rgba c = get(static_cast<int>((x + (i + 0.5) / sub) * w_ / w), static_cast<int>((y + (j + 0.5) / sub) * h_ / h));
                    double ca = c.a / 255.0;
                    r += c.r * ca;
                    g += c.g * ca;
                    b += c.b * ca;
                    a += ca;
                }
            if (a > 0) o.set(x, y, Rgba(clamp255(r / a), clamp255(g / a), clamp255(b / a), clamp255(a / (sub * sub) * 255)));
        }
    return o;
}

void Image::outline(Rgba c, int thr) {
    // Neighbours are tested against a copy. Testing the live pixels would treat fresh outline as
    // solid and smear it right and downward.
    std::vector<Rgba> src = px_;
    auto solid = [&](int x, int y) { return in(x, y) && src[static_cast<size_t>(y) * w_ + x].a >= thr; };
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            if (solid(x, y)) continue;
            if (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1)) {
                set(x, y, c);
            }
        }
    }
}

void Image::drop_shadow(int dx, int dy, int alpha, int blur) {
    std::vector<double> a(px_.size(), 0.0), t(px_.size(), 0.0);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // Looks backward from the shadow pixel to its source, so a positive dx moves the
            // shadow right. The shadow is cut off at the image's own edges, so the drawing needs a
            // margin for it.
            int sx = x - dx, sy = y - dy;
            if (in(sx, sy)) a[static_cast<size_t>(y) * w_ + x] = px_[static_cast<size_t>(sy) * w_ + sx].a / 255.0;
        }
    // The square blur is split into a horizontal and a vertical pass, each reading a and writing
    // t. The swap after each pass leaves the newest result in a, also when blur is 0 and no pass
    // runs.
    for (int pass = 0; pass < 2 && blur > 0; ++pass) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                double s = 0;
                int n = 0;
                for (int k = -blur; k <= blur; ++k) {
                    int xx = pass == 0 ? x + k : x, yy = pass == 0 ? y : y + k;
                    if (in(xx, yy)) s += a[static_cast<size_t>(yy) * w_ + xx];
                    // Positions off the image count as empty rather than being left out, so the
                    // shadow thins toward the border.
                    ++n;
                }
                t[static_cast<size_t>(y) * w_ + x] = s / n;
            }
        a.swap(t);
    }
    Image out(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) out.set(x, y, Rgba(0, 0, 0, clamp255(a[static_cast<size_t>(y) * w_ + x] * alpha)));
    out.blit(*this, 0, 0);
    *this = out;
}

Mask Image::alpha_mask(int thr) const {
    Mask m(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) m.put(x, y, get(x, y).a >= thr ? 255 : 0);
    return m;
}

bool Image::write_png(const std::string& path) const {
    bool opaque = std::all_of(px_.begin(), px_.end(), [](const Rgba& c) { return c.a == 255; });
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then cleans up and returns
    // false. The null tests must come first because png_jmpbuf uses png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w_, h_, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(w_) * 4);
    for (int y = 0; y < h_; ++y) {
        size_t k = 0;
        for (int x = 0; x < w_; ++x) {
            Rgba c = px_[static_cast<size_t>(y) * w_ + x];
            if (c.a == 0) c = Rgba();  // keep invisible pixels from carrying colour noise
            row[k++] = c.r;
            row[k++] = c.g;
            row[k++] = c.b;
            // Opaque images are stored as RGB, three bytes per pixel; this must agree with the
            // colour type given in the header, while the row buffer is sized for the larger case.
            if (!opaque) row[k++] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may only reach the disk on closing, so a full disk can first show up here.
    return std::fclose(f) == 0;
}

void Mask::poly(const Poly& p, bool aa) {
    raster(p, w_, h_, aa, [&](int x, int y, double k) {
        uint8_t v = static_cast<uint8_t>(clamp255(k * 255));
        // Keeping the larger value makes overlapping polygons a union. Half coverage is stored as
        // 128, the lowest value that on() accepts.
        if (v > at(x, y)) put(x, y, v);
    });
}

std::vector<int> Mask::distance_outside(int limit) const {
    std::vector<int> d(static_cast<size_t>(w_) * h_, limit);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            if (on(x, y)) {
                d[static_cast<size_t>(y) * w_ + x] = 0;
                continue;
            }
            // Grows a disc until it meets a set pixel, which yields the straight-line distance
            // rounded up: a diagonal neighbour gives 2, an offset of (3, 4) gives 5. The value
            // limit means nothing was found within limit - 1.
            for (int r = 1; r < limit; ++r) {
                bool hit = false;
                for (int j = -r; j <= r && !hit; ++j)
                    for (int i = -r; i <= r && !hit; ++i)
                        if (i * i + j * j <= r * r && on(x + i, y + j)) hit = true;
                if (hit) {
                    d[static_cast<size_t>(y) * w_ + x] = r;
                    break;
                }
            }
        }
    return d;
}

uint32_t hash3(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition and negative coordinates convert predictably, so
    // results repeat on every run. Changing a constant or shift changes all noise-based pictures.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The upper 24 bits are divided by 2^24, so 1.0 itself is never reached.
double hnoise(int x, int y, uint32_t seed) { return (hash3(x, y, seed) >> 8) * (1.0 / 16777216.0); }

double vnoise(double x, double y, double scale, uint32_t seed, int period) {
    double fx = x / scale, fy = y / scale;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // Smoothing the fraction flattens the slope at lattice points and hides the grid; 0.25 becomes
    // 0.15625 and 0.5 stays 0.5.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The period is rounded to whole lattice cells: period 32 with scale 8 gives 4 cells, so index
    // 4 reads cell 0 and index -1 reads cell 3. Tiles join without a seam when scale divides the
    // period.
    int cells = period > 0 ? std::max(1, static_cast<int>(std::lround(period / scale))) : 0;
    auto at = [&](int i, int j) {
        if (cells) {
            i = ((i % cells) + cells) % cells;
            j = ((j % cells) + cells) % cells;
        }
        return hnoise(i, j, seed);
    };
    double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double fbm(double x, double y, double scale, int octaves, uint32_t seed, int period) {
    double s = 0, amp = 1, tot = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave has its own seed, so the layers do not repeat one another at a smaller size.
        s += amp * vnoise(x, y, scale, seed + o * 131, period);
        tot += amp;
        amp *= 0.5;
        scale /= 2;
        // Detail finer than a pixel is left out: a scale of 4 uses at most the octaves 4, 2 and 1.
        // Dividing by the weights really used keeps the result in 0..1 after an early stop.
        if (scale < 1) break;
    }
    return s / tot;
}

}  // namespace qvart
