// Map tiles: land (grass, trees, mountains, roads, bridges ...), river,
// sea, shoal, the five buildings and the special tiles. Every ground
// texture is periodic over 32 pixels, so any two tiles meet seamlessly, and
// the edge shapes of neighbouring tiles agree at the borders.
#include "tiles.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "parts.h"

namespace qvart {
namespace {

constexpr int T = 32;
constexpr int kFrames = 4;  // water animation frames

const Rgba kGrassD(56, 102, 44), kGrassM(78, 128, 56), kGrassL(98, 148, 64), kGrassH(124, 168, 80);
// Sand is a warm ochre rather than near white, so light tinted units stand out on it.
const Rgba kSandD(140, 110, 64), kSandM(170, 138, 84), kSandL(186, 154, 98);
const Rgba kDirtD(128, 100, 66), kDirtM(164, 134, 92), kDirtL(186, 158, 112);
const Rgba kOutline(28, 30, 34);

using PixFn = std::function<Rgba(int x, int y, int frame)>;

Image make_tile(int frames, const PixFn& fn) {
    Image img(T * frames, T);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) img.set(f * T + x, y, fn(x, y, f));
    return img;
}

// Grass has no patch larger than a few pixels: large blotches would repeat
// in a visible grid, small tufts read as one field. Periodic over a tile.
Rgba grass_px(int x, int y) {
    double n = 0.6 * vnoise(x, y, 4, 11, T) + 0.4 * vnoise(x, y, 2, 13, T);
    Rgba c = mix(kGrassM, kGrassL, std::clamp((n - 0.3) * 1.6, 0.0, 1.0));
    if (n < 0.32) c = mix(kGrassD, kGrassM, 0.45);
    // Tufts: a lit blade with its shadow under it.
    int tx = x & 31, ty = y & 31;
    if (hnoise(tx, ty, 12) > 0.93) c = kGrassH;
    else if (hnoise(tx, (ty + 31) & 31, 12) > 0.93) c = shade(kGrassD, -0.1);
    else if (hnoise(tx, ty, 14) < 0.025) c = Rgba(150, 160, 84);  // dry stalks
    return c;
}

Rgba sand_px(int x, int y) {
    double n = fbm(x, y, 8, 2, 21, T);
    Rgba c = mix(kSandM, kSandL, n);
    double s = hnoise(x & 31, y & 31, 22);
    if (s > 0.95) c = kSandD;
    else if (s < 0.04) c = kSandL;
    return c;
}

// Water colour; depth = pixels from the shore (large = open water).
// kind 0 sea, 1 river, 2 shallows, 3 dark deep water.
Rgba water_px(int x, int y, int f, double depth, int kind) {
    static const Rgba deep[4] = {Rgba(36, 82, 146), Rgba(48, 104, 170), Rgba(44, 108, 158), Rgba(20, 46, 96)};
    static const Rgba mid[4] = {Rgba(50, 104, 172), Rgba(62, 124, 188), Rgba(58, 130, 170), Rgba(30, 62, 120)};
    double ph = 2 * M_PI * f / kFrames;
    double w1 = std::sin(2 * M_PI * (x * 1 + y * 2) / T + ph);
    double w2 = std::sin(2 * M_PI * (x * 3 - y * 1) / T - ph);
    double n = vnoise(x, y, 8, 31 + kind, T);
    double v = 0.5 * w1 + 0.3 * w2 + 0.6 * (n - 0.5);
    double d = std::clamp(depth / 8.0, 0.0, 1.0);
    Rgba base = mix(mid[kind], deep[kind], d);
    if (kind == 2) base = mix(Rgba(84, 150, 168), base, d * 0.7 + 0.3);
    Rgba c = mix(base, mid[kind], std::clamp(v * 0.5 + 0.25, 0.0, 0.6));
    // Shallows: sand ripples show through the water. The cell size divides
    // the tile and the slant wraps whole, so the ripples run on into the
    // next tile without a seam.
    if (kind == 2) c = shade(c, (vnoise(x + y, y, 32.0 / 11, 37, T) - 0.5) * 0.16);
    if (v > 0.72) c = shade(mid[kind], 0.18);
    if (v > 0.92) c = shade(mid[kind], 0.4);
    return c;
}

double seg_dist(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Mask bits of the four sides.
enum { N = 1, E = 2, S = 4, W = 8 };

// Signed distance to a "channel" network (roads, rivers): capsules from the
// centre to every connected side, radius r; mask 0 is a round pool.
double channel_sdf(double x, double y, int mask, double r) {
    double cx = 16, cy = 16;
    double d = mask ? 1e9 : std::hypot(x - cx, y - cy) - (r + 2);
    if (mask & N) d = std::min(d, seg_dist(x, y, cx, cy, cx, -10) - r);
    if (mask & S) d = std::min(d, seg_dist(x, y, cx, cy, cx, 42) - r);
    if (mask & E) d = std::min(d, seg_dist(x, y, cx, cy, 42, cy) - r);
    if (mask & W) d = std::min(d, seg_dist(x, y, cx, cy, -10, cy) - r);
    // Round the inside of bends a little.
    if (mask && mask != (N | S) && mask != (E | W)) d = std::min(d, std::hypot(x - cx, y - cy) - r - 1);
    return d;
}

// Signed distance to the "other" ground along sides and diagonal corners:
// negative inside the strips of width `width` on the sides in `sides` and
// quarter discs in the corners of `corners` (bits N=NE, E=SE, S=SW, W=NW).
double edge_sdf(double x, double y, int sides, int corners, double width) {
    double d = 1e9;
    if (sides & N) d = std::min(d, y - width);
    if (sides & S) d = std::min(d, (T - y) - width);
    if (sides & W) d = std::min(d, x - width);
    if (sides & E) d = std::min(d, (T - x) - width);
    if (corners & N) d = std::min(d, std::hypot(x - T, y) - width);
    if (corners & E) d = std::min(d, std::hypot(x - T, y - T) - width);
    if (corners & S) d = std::min(d, std::hypot(x, y - T) - width);
    if (corners & W) d = std::min(d, std::hypot(x, y) - width);
    return d;
}

double wobble(int x, int y, uint32_t seed, double amp) { return (vnoise(x, y, 8, seed, T) - 0.5) * 2 * amp; }

// --- roads ------------------------------------------------------------

Rgba road_over(Rgba under, int x, int y, int mask) {
    double d = channel_sdf(x + 0.5, y + 0.5, mask, 6) + wobble(x, y, 41, 0.6);
    if (d > 1.5) return under;
    if (d > 0.5) return shade(under, -0.22);
    double n = vnoise(x, y, 4, 42, T);
    Rgba c = mix(kDirtM, kDirtL, n);
    if (d > -1.2) c = kDirtD;
    double s = hnoise(x & 31, y & 31, 43);
    if (s > 0.94) c = shade(kDirtD, -0.1);
    if (s < 0.03) c = kDirtL;
    return c;
}

Image road(int mask) {
    return make_tile(1, [&](int x, int y, int) { return road_over(grass_px(x, y), x, y, mask); });
}

// --- rivers -----------------------------------------------------------

Rgba river_px(int x, int y, int f, int mask) {
    double d = channel_sdf(x + 0.5, y + 0.5, mask, 7) + wobble(x, y, 51, 0.8);
    if (d < -0.5) {
        if (d > -2) return mix(water_px(x, y, f, 0, 1), Rgba(150, 190, 210), 0.35);
        return water_px(x, y, f, -d * 1.6, 1);
    }
    if (d < 1.2) return Rgba(98, 78, 52);
    if (d < 2.4) return Rgba(132, 110, 72);
    if (d < 3.4) return shade(grass_px(x, y), -0.18);
    return grass_px(x, y);
}

Image river(int mask) {
    return make_tile(kFrames, [&](int x, int y, int f) { return river_px(x, y, f, mask); });
}

// Bridge deck over a river; `horizontal` = the road runs east-west.
Image bridge(bool horizontal) {
    int rmask = horizontal ? (N | S) : (E | W);
    return make_tile(kFrames, [&](int x, int y, int f) {
        int a = horizontal ? y : x;  // across the deck
        int b = horizontal ? x : y;  // along the deck
        Rgba c = river_px(x, y, f, rmask);
        // Shadow of the deck on the water.
        if ((horizontal ? y == 24 || y == 25 : x == 24 || x == 25)) c = shade(c, -0.35);
        if (a >= 8 && a <= 23) {
            Rgba plank = ((b / 3) % 2) ? Rgba(150, 112, 72) : Rgba(166, 126, 82);
            if (b % 3 == 2) plank = Rgba(112, 82, 52);
            c = plank;
            if (a == 8 || a == 23) c = Rgba(70, 52, 36);
            if (a == 9 || a == 22) c = ((b % 4) == 0) ? Rgba(70, 52, 36) : Rgba(196, 170, 120);
        }
        return c;
    });
}

// --- other land -------------------------------------------------------

Image trees_tile() {
    Image img = make_tile(1, [](int x, int y, int) { return grass_px(x, y); });
    struct Tr {
        double x, y, r;
    } trees[] = {{9, 9, 6.5}, {23, 8, 6}, {16, 18, 7}, {7, 25, 5.5}, {26, 24, 6}};
    // Shadows first, then canopies from back to front.
    for (const Tr& t : trees) img.fill_poly_aa(ellipse_poly(t.x + 2, t.y + 3, t.r, t.r * 0.8), Rgba(20, 50, 20, 110));
    for (const Tr& t : trees) {
        Mask m(T, T);
        m.poly(ellipse_poly(t.x, t.y, t.r, t.r), false);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                if (!m.on(x, y)) continue;
                double lx = (x + 0.5 - t.x) / t.r, ly = (y + 0.5 - t.y) / t.r;
                double light = -0.6 * lx - 0.7 * ly + 0.3 * (vnoise(x, y, 2.5, 61, 0) - 0.5) * 2;
                Rgba c = light > 0.45 ? Rgba(96, 160, 70) : light > 0.0 ? Rgba(62, 128, 54)
                                                       : light > -0.5 ? Rgba(44, 100, 44) : Rgba(32, 76, 36);
                img.set(x, y, c);
            }
        // Outline of this canopy.
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (!m.on(x, y) && (m.on(x - 1, y) || m.on(x + 1, y) || m.on(x, y - 1) || m.on(x, y + 1)))
                    img.set(x, y, Rgba(22, 52, 26));
    }
    return img;
}

Image mountain_tile() {
    Image img = make_tile(1, [](int x, int y, int) { return grass_px(x, y); });
    struct Peak {
        double ax, ay, l, r, base;
    } peaks[] = {{22, 7, 12, 31, 27}, {12, 2, 0, 26, 30}};
    img.fill_poly_aa({{4, 30}, {30, 30}, {31, 26}, {3, 27}}, Rgba(30, 50, 26, 90));
    for (const Peak& p : peaks) {
        Mask m(T, T);
        m.poly({{p.ax, p.ay}, {p.r, p.base}, {p.l, p.base}}, false);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                if (!m.on(x, y)) continue;
                bool left = x + 0.5 < p.ax + (y - p.ay) * 0.15;
                double n = vnoise(x, y, 3, 71, 0);
                Rgba c = left ? mix(Rgba(168, 156, 136), Rgba(196, 186, 166), n) : mix(Rgba(104, 94, 84), Rgba(128, 116, 102), n);
                double snow = p.ay + (p.base - p.ay) * 0.32 + (hnoise(x, 0, 72) - 0.5) * 3;
                if (y < snow) c = left ? Rgba(244, 246, 250) : Rgba(196, 204, 218);
                img.set(x, y, c);
            }
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (!m.on(x, y) && (m.on(x - 1, y) || m.on(x + 1, y) || m.on(x, y - 1)))
                    img.set(x, y, Rgba(54, 48, 44));
    }
    return img;
}

Image scorched_tile() {
    return make_tile(1, [](int x, int y, int) {
        double n = fbm(x, y, 16, 3, 81, T);
        Rgba c = mix(Rgba(58, 50, 42), Rgba(92, 82, 66), n);
        double s = hnoise(x & 31, y & 31, 82);
        if (s > 0.93) c = Rgba(124, 116, 104);
        if (s < 0.05) c = Rgba(36, 30, 26);
        // Charred stumps.
        for (auto p : {std::pair<int, int>{9, 10}, {22, 19}, {13, 25}}) {
            double d = std::hypot(x - p.first, y - p.second);
            if (d < 2.2) c = Rgba(30, 24, 20);
            else if (d < 3.0) c = mix(c, Rgba(40, 32, 26), 0.6);
        }
        return c;
    });
}

Image rocky_tile() {
    Image img = make_tile(1, [](int x, int y, int) { return grass_px(x, y); });
    struct R {
        double x, y, rx, ry;
    } rocks[] = {{8, 9, 4, 3}, {22, 13, 5, 3.5}, {12, 23, 3.5, 2.5}, {25, 26, 3, 2}, {17, 6, 2, 1.5}};
    std::vector<Part> parts;
    for (const R& r : rocks) {
        img.fill_poly_aa(ellipse_poly(r.x + 1.5, r.y + 1.5, r.rx, r.ry), Rgba(20, 40, 20, 100));
        parts.push_back({ellipse_poly(r.x, r.y, r.rx, r.ry, 9), Rgba(150, 142, 130), 1, 0.35, -0.35, 0.1});
    }
    Image rocks_img(T, T);
    draw_parts(rocks_img, parts);
    rocks_img.outline(Rgba(50, 46, 42));
    img.blit(rocks_img, 0, 0);
    return img;
}

// Two fields: ripe wheat in rows and a green crop in beds, split by a track
// and fenced by a hedge line; every plant has its own shade.
Image farm_tile() {
    return make_tile(1, [](int x, int y, int) {
        if (x < 1 || x > 30 || y < 1 || y > 30) return grass_px(x, y);
        if (x == 1 || x == 30 || y == 1 || y == 30) return Rgba(70, 100, 48);  // hedge
        if (x >= 14 && x <= 16) {                                           // track
            Rgba c = mix(kDirtM, kDirtL, vnoise(x, y, 3, 92, T));
            return x == 15 && hnoise(x, y, 93) > 0.7 ? kDirtD : c;
        }
        double n = hnoise(x, y, 91);
        if (x < 14) {
            // Wheat: rows across, each ear a lit pixel over a shaded one.
            int row = (y - 2) % 4;
            if (row == 3) return Rgba(118, 96, 52);
            Rgba c = row == 0 ? Rgba(236, 206, 112) : row == 1 ? Rgba(214, 178, 86) : Rgba(180, 144, 64);
            return n > 0.8 ? shade(c, 0.12) : (n < 0.15 ? shade(c, -0.15) : c);
        }
        // Green crop in beds along the track.
        int bed = (x - 17) % 4;
        if (bed == 3) return Rgba(112, 88, 58);
        Rgba c = ((y + bed) % 3 == 0) ? Rgba(120, 168, 64) : Rgba(88, 138, 52);
        return n > 0.85 ? Rgba(150, 190, 80) : c;
    });
}

// The remains of a house: the broken outline of its walls with a doorway,
// a tiled floor, a fallen beam and rubble spilling onto the grass.
Image ruins_tile() {
    Image img = make_tile(1, [](int x, int y, int) {
        Rgba g = grass_px(x, y);
        // Floor of the house, cracked and overgrown.
        if (x >= 7 && x <= 25 && y >= 7 && y <= 24) {
            Rgba f = ((x / 3 + y / 3) % 2) ? Rgba(150, 138, 118) : Rgba(136, 124, 106);
            if (hnoise(x, y, 102) > 0.8) f = mix(f, g, 0.7);
            return f;
        }
        return fbm(x, y, 6, 2, 101, T) > 0.7 ? mix(g, Rgba(120, 112, 98), 0.5) : g;
    });
    Rgba st(186, 176, 158), st2(164, 154, 138);
    std::vector<Part> walls = {
        {rect_poly(6, 6, 8, 3), st},   {rect_poly(17, 6, 4, 2), st2},   // north wall, broken
        {rect_poly(24, 6, 3, 10), st}, {rect_poly(24, 20, 3, 6), st2},  // east wall, a gap
        {rect_poly(6, 6, 3, 13), st},                                   // west wall
        {rect_poly(6, 23, 6, 3), st2}, {rect_poly(18, 23, 9, 3), st},   // south wall with the doorway
        {{{10, 12}, {21, 17}, {20, 19}, {9, 14}}, Rgba(128, 96, 64)},   // fallen beam
    };
    const double rubble[][3] = {{15, 4, 1.6}, {22, 3.5, 1.2}, {28.5, 18, 1.8}, {4, 22, 1.5}, {14, 28, 1.3}, {21, 12, 1.2}, {12, 20, 1.4}};
    for (const auto& r : rubble) walls.push_back({regular_poly(r[0], r[1], r[2], 5, r[0]), st2});
    Image w(T, T);
    draw_parts(w, walls);
    w.outline(Rgba(52, 48, 44));
    w.drop_shadow(1, 1, 110, 0);
    img.blit(w, 0, 0);
    return img;
}

// --- sea, shoal -------------------------------------------------------

// Land (grass with a sand rim) reaching into a water tile.
Rgba coast_px(int x, int y, int f, int sides, int corners, int kind) {
    // A beach in front of the grass, wide enough to read as a coast.
    double d = edge_sdf(x + 0.5, y + 0.5, sides, corners, 11) + wobble(x, y, 111, 0.8);
    if (d < -6) return grass_px(x, y);
    if (d < -5) return mix(grass_px(x, y), kSandD, 0.5);
    if (d < -0.8) return sand_px(x, y);
    if (d < 0.4) return Rgba(150, 124, 82);  // wet sand
    double foam = 0.9 + 0.7 * std::sin(2 * M_PI * f / kFrames + d * 0.8);
    if (d < foam) return Rgba(226, 238, 244);
    return water_px(x, y, f, d * 1.2, kind);
}

// Water reaching into a sand tile.
Rgba beach_px(int x, int y, int f, int sides, int corners, int kind) {
    double d = edge_sdf(x + 0.5, y + 0.5, sides, corners, 10) + wobble(x, y, 121, 0.8);
    if (d > 1.2) return sand_px(x, y);
    if (d > 0) return Rgba(152, 126, 84);
    double foam = -0.4 - 0.8 * (0.5 + 0.5 * std::sin(2 * M_PI * f / kFrames - d * 0.7));
    if (d > foam) return Rgba(228, 240, 246);
    return water_px(x, y, f, -d * 1.2, kind);
}

Image reef_tile() {
    Image img = make_tile(kFrames, [](int x, int y, int f) { return water_px(x, y, f, 10, 0); });
    struct R {
        double x, y, rx, ry;
    } rocks[] = {{10, 11, 5, 3.5}, {21, 19, 6, 4}, {9, 24, 3, 2}, {24, 8, 2.5, 2}};
    for (int f = 0; f < kFrames; ++f) {
        Image layer(T, T);
        std::vector<Part> parts;
        for (const R& r : rocks) {
            // Surf ring breathing with the waves.
            double k = 1.6 + 0.6 * std::sin(2 * M_PI * f / kFrames + r.x);
            layer.fill_poly_aa(ellipse_poly(r.x, r.y + 0.5, r.rx + k, r.ry + k * 0.8), Rgba(226, 238, 246, 200));
            parts.push_back({ellipse_poly(r.x, r.y, r.rx, r.ry, 10), Rgba(128, 122, 116)});
        }
        Image rk(T, T);
        draw_parts(rk, parts);
        rk.outline(Rgba(44, 44, 48));
        layer.blit(rk, 0, 0);
        img.blit(layer, f * T, 0);
    }
    return img;
}

// Sand reaching into shallows along `sides` and at `corners`, `water` beyond
// the shore.
Rgba shallows_shore_px(int x, int y, int f, int sides, int corners, Rgba water) {
    double d = edge_sdf(x + 0.5, y + 0.5, sides, corners, 9) + wobble(x, y, 151, 0.8);
    if (d < -0.8) return sand_px(x, y);
    if (d < 0.4) return Rgba(152, 126, 84);
    double foam = 0.6 + 0.5 * std::sin(2 * M_PI * f / kFrames + d * 0.8);
    if (d < foam) return Rgba(228, 240, 246);
    return water;
}

// Open sea beside shallows: the shallows' own water at the shared edge, deep
// water from kFade pixels on. `dist` is the distance to the nearest shallows
// tile, so neighbouring sea tiles agree along their shared edges.
constexpr double kFade = 16;

Rgba shallows_fade(Rgba deep, int x, int y, int f, double dist) {
    double t = std::clamp(dist / kFade, 0.0, 1.0);
    // A ragged front, pinned at both ends of the fade.
    t = std::clamp(t + wobble(x, y, 161, 0.22) * t * (1 - t) * 4, 0.0, 1.0);
    return mix(water_px(x, y, f, 2, 2), deep, t * t * (3 - 2 * t));
}

// Distance to the shallows along `sides` and at `corners`.
double shallows_dist(int x, int y, int sides, int corners) { return std::max(0.0, edge_sdf(x + 0.5, y + 0.5, sides, corners, 0)); }

// Corners not next to a side in `sides`: the only corners that still count.
int free_corners(int sides) {
    int c = 0;
    for (int k = 0; k < 4; ++k)
        if (!(sides & (1 << k)) && !(sides & (1 << ((k + 1) % 4)))) c |= 1 << k;
    return c;
}

// The sixteen side masks (0 = none) followed by the four corner-only tiles.
template <class F>
void edge_family(std::vector<Image>& out, F pix) {
    for (int m = 1; m < 16; ++m)
        out.push_back(make_tile(kFrames, [&](int x, int y, int f) { return pix(x, y, f, m, 0); }));
    for (int c : {N, E, S, W})
        out.push_back(make_tile(kFrames, [&](int x, int y, int f) { return pix(x, y, f, 0, c); }));
}

// --- special ----------------------------------------------------------

Image teleport_tile() {
    Image img(T * kFrames, T);
    for (int f = 0; f < kFrames; ++f) {
        Image t(T, T);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) t.set(x, y, grass_px(x, y));
        std::vector<Part> pad = {
            {regular_poly(16, 16, 14, 8, M_PI / 8), Rgba(150, 156, 168)},
            {regular_poly(16, 16, 10.5, 8, M_PI / 8), Rgba(96, 104, 124)},
        };
        draw_parts(t, pad);
        // Glowing rings pulsing outward.
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
                if (d > 10) continue;
                double ring = std::fmod(d - f * 2.5 + 100, 10.0);
                double glow = std::exp(-std::pow((ring - 5) / 1.3, 2));
                Rgba c = mix(Rgba(60, 80, 160), Rgba(190, 230, 255), glow);
                if (d < 2.5) c = Rgba(240, 250, 255);
                t.set(x, y, c);
            }
        // Four corner lights.
        for (int k = 0; k < 4; ++k) {
            double a = M_PI / 4 + k * M_PI / 2;
            int lx = static_cast<int>(16 + std::cos(a) * 11.5), ly = static_cast<int>(16 + std::sin(a) * 11.5);
            Rgba on = (k == f) ? Rgba(255, 255, 200) : Rgba(120, 200, 255);
            t.fill_rect(lx - 1, ly - 1, 2, 2, on);
        }
        t.stroke_poly_aa(regular_poly(16, 16, 14.5, 8, M_PI / 8), 1, with_alpha(kOutline, 220));
        img.blit(t, f * T, 0);
    }
    return img;
}

// Broken ground split by deep fissures; periodic, so a row of chasm tiles is
// one rift. The fissure walls are lit from the top left like everything else.
Image chasm_tile() {
    auto depth = [](double x, double y) {
        // Ridged noise: near 0 along the cracks.
        double n = std::fabs(vnoise(x, y, 8, 131, T) - 0.5) * 2;
        double m = std::fabs(vnoise(x + 5, y + 3, 5.333, 133, T) - 0.5) * 2;
        return std::min(n, m * 1.3);
    };
    return make_tile(1, [&](int x, int y, int) {
        double d = depth(x, y), up = depth(x - 1, y - 1);
        double n = vnoise(x, y, 3, 132, T);
        if (d < 0.22) {
            double k = d / 0.22;  // 0 deep in the crack
            Rgba c = mix(Rgba(16, 14, 22), Rgba(62, 52, 48), k * k);
            // The wall facing the light.
            if (up > d + 0.05) c = mix(c, Rgba(112, 98, 84), 0.5 * k);
            return c;
        }
        Rgba c = mix(Rgba(108, 96, 82), Rgba(140, 128, 110), n);
        if (d < 0.3) c = shade(c, up < d ? 0.25 : -0.3);  // rim
        if (hnoise(x & 31, y & 31, 134) > 0.94) c = Rgba(86, 76, 66);
        return c;
    });
}

Image whirlpool_tile() {
    return make_tile(kFrames, [](int x, int y, int f) {
        double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
        double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
        // On the open sea's water, fading out before the tile's edge.
        Rgba base = water_px(x, y, f, 10, 0);
        if (r > 15) return base;
        double spiral = std::sin(3 * a + r * 0.7 - 2 * M_PI * f / kFrames);
        double k = 1 - r / 15;
        Rgba c = mix(base, Rgba(20, 44, 90), k * k * 1.3);
        if (spiral > 0.6) c = mix(c, Rgba(170, 200, 230), (spiral - 0.6) * 2.0 * std::min(1.0, k * 3) * (r / 15));
        if (r < 2.5) c = Rgba(8, 20, 44);
        return c;
    });
}

// --- buildings --------------------------------------------------------

// Buildings are light and neutral: the game tints them in the owner's colour.
const Rgba kWall(214, 214, 210), kRoof(186, 186, 184), kDark(92, 94, 98), kWin(70, 84, 104), kConc(176, 176, 172);

Image finish_building(Image img) {
    img.outline(kOutline);
    img.drop_shadow(1, 1, 120, 0);
    return img;
}

Image hq_building() {
    Image img(T, T);
    std::vector<Part> p = {
        {rect_poly(2, 14, 28, 16), kWall},                   // main hall
        {{{1, 15}, {16, 7}, {31, 15}}, kRoof},                // gable roof
        {rect_poly(11, 4, 10, 26), Rgba(226, 226, 222)},      // central tower
        {{{10, 5}, {16, 0}, {22, 5}}, Rgba(200, 200, 196)},   // tower roof
        {rect_poly(13, 23, 6, 7), kDark, 0},                  // door
        {rect_poly(4, 19, 4, 4), kWin, 0},  {rect_poly(24, 19, 4, 4), kWin, 0},
        {rect_poly(13, 9, 2, 3), kWin, 0},  {rect_poly(17, 9, 2, 3), kWin, 0},
        {rect_poly(13, 15, 6, 4), Rgba(236, 236, 230), 0},    // star plaque
    };
    draw_parts(img, p);
    // Star on the plaque and a pennant on the tower.
    img.fill_poly(regular_poly(16, 17, 1.6, 4, M_PI / 4), kDark);
    img.set(16, 0, kDark);
    img.fill_poly({{16, 0}, {16, -1}, {20, 1}, {16, 2}}, Rgba(240, 240, 240));
    return finish_building(img);
}

Image derrick_building() {
    Image img(T, T);
    std::vector<Part> p = {
        {rect_poly(3, 24, 26, 6), kConc},                       // pad
        {{{9, 25}, {14, 2}, {18, 2}, {23, 25}, {20, 25}, {16, 6}, {12, 25}}, Rgba(200, 200, 196)},  // tower
        {rect_poly(10, 15, 12, 2), Rgba(190, 190, 186), 0},     // cross brace
        {rect_poly(11, 20, 10, 2), Rgba(190, 190, 186), 0},
        {rect_poly(22, 16, 7, 8), kWall},                       // pump house
        {rect_poly(23, 18, 2, 2), kWin, 0},
        {ellipse_poly(7, 22, 4, 3.5), Rgba(150, 150, 150)},     // storage tank
        {rect_poly(13, 0, 6, 3), kDark, 0},                     // crown block
    };
    draw_parts(img, p);
    // Oil drop sign.
    img.fill_poly_aa({{7, 19}, {8.6, 22}, {7, 23.5}, {5.4, 22}}, Rgba(40, 40, 44));
    return finish_building(img);
}

Image factory_building() {
    Image img(T, T);
    std::vector<Part> p = {
        {rect_poly(2, 13, 28, 17), kWall},
        {{{2, 13}, {8, 7}, {8, 13}, {14, 7}, {14, 13}, {20, 7}, {20, 13}, {26, 7}, {26, 13}, {30, 13}, {30, 14}, {2, 14}},
         kRoof},                                           // saw-tooth roof
        {rect_poly(24, 1, 4, 12), Rgba(170, 170, 168)},    // chimney
        {rect_poly(9, 20, 14, 10), Rgba(150, 150, 150), 1, 0.2, -0.3},  // gate
        {rect_poly(4, 17, 3, 3), kWin, 0}, {rect_poly(25, 17, 3, 3), kWin, 0},
    };
    draw_parts(img, p);
    for (int y = 22; y < 30; y += 2) img.line(10, y, 21, y, Rgba(110, 110, 112));  // gate slats
    img.fill_rect(24, 0, 4, 1, kDark);
    return finish_building(img);
}

Image airfield_building() {
    Image img(T, T);
    std::vector<Part> p = {
        {rect_poly(1, 19, 30, 9), Rgba(120, 122, 126), 1, 0.2, -0.3},  // runway
        {rect_poly(3, 3, 16, 13), kWall},                               // hangar
        {{{2, 6}, {11, 1}, {20, 6}}, kRoof},                            // arched roof
        {rect_poly(6, 8, 10, 8), kDark, 0},                             // hangar door
        {rect_poly(23, 5, 5, 11), kConc},                               // tower
        {rect_poly(22, 2, 7, 4), Rgba(160, 190, 210), 1},               // tower cab
    };
    draw_parts(img, p);
    for (int x = 3; x < 30; x += 5) img.fill_rect(x, 23, 3, 1, Rgba(240, 240, 236));  // centre line
    return finish_building(img);
}

Image shipyard_building() {
    Image img(T, T);
    // Dock basin of water at the front.
    for (int y = 17; y < 31; ++y)
        for (int x = 2; x < 30; ++x) img.set(x, y, water_px(x, y, 0, 6, 0));
    std::vector<Part> p = {
        {rect_poly(1, 15, 30, 3), kConc},          // quay
        {rect_poly(1, 15, 3, 16), kConc},          // side piers
        {rect_poly(28, 15, 3, 16), kConc},
        {rect_poly(2, 4, 12, 11), kWall},          // dock hall
        {{{1, 5}, {8, 1}, {15, 5}}, kRoof},
        {rect_poly(5, 8, 6, 7), kDark, 0},
        {rect_poly(19, 3, 2, 13), Rgba(200, 200, 196)},    // crane mast
        {rect_poly(15, 2, 15, 2), Rgba(200, 200, 196)},    // crane jib
        {{{10, 22}, {22, 22}, {25, 25}, {22, 28}, {10, 28}}, Rgba(190, 190, 190)},  // hull on the slip
    };
    draw_parts(img, p);
    img.line(27, 4, 27, 20, kDark);  // crane cable
    img.fill_rect(26, 20, 3, 2, kDark);
    return finish_building(img);
}

}  // namespace

std::vector<Image> land_tiles() {
    std::vector<Image> v;
    v.push_back(road(E | W));   // 0
    v.push_back(road(N | S));   // 1
    v.push_back(trees_tile());  // 2
    v.push_back(make_tile(1, [](int x, int y, int) { return grass_px(x, y); }));  // 3
    v.push_back(mountain_tile());  // 4
    v.push_back(road(N | E | S | W));  // 5
    for (int m : {N | E, E | S, S | W, W | N}) v.push_back(road(m));            // 6..9
    for (int m : {E | S | W, N | S | W, N | E | W, N | E | S}) v.push_back(road(m));  // 10..13
    v.push_back(bridge(true));   // 14
    v.push_back(bridge(false));  // 15
    for (int m : {N, E, S, W}) v.push_back(road(m));  // 16..19
    v.push_back(scorched_tile());  // 20
    v.push_back(rocky_tile());     // 21
    v.push_back(farm_tile());      // 22
    v.push_back(ruins_tile());     // 23
    return v;
}

std::vector<Image> river_tiles() {
    std::vector<Image> v;
    for (int m = 0; m < 16; ++m) v.push_back(river(m));
    return v;
}

std::vector<Image> sea_tiles() {
    std::vector<Image> v;
    v.push_back(make_tile(kFrames, [](int x, int y, int f) { return water_px(x, y, f, 10, 0); }));  // 0
    v.push_back(reef_tile());                                                                    // 1
    edge_family(v, [](int x, int y, int f, int s, int c) { return coast_px(x, y, f, s, c, 0); });  // 2..20
    // 21..66: shallows along the sides, then at the corners left free, in
    // ascending order of sides and then corners.
    for (int s = 0; s < 16; ++s)
        for (int c = 0; c < 16; ++c) {
            if ((c & ~free_corners(s)) || (s == 0 && c == 0)) continue;
            v.push_back(make_tile(kFrames, [&](int x, int y, int f) {
                return shallows_fade(water_px(x, y, f, 10, 0), x, y, f, shallows_dist(x, y, s, c));
            }));
        }
    // 67..78: land in one corner (as 17..20) and shallows at one other corner.
    for (int land = 0; land < 4; ++land)
        for (int c = 0; c < 4; ++c) {
            if (c == land) continue;
            v.push_back(make_tile(kFrames, [&](int x, int y, int f) {
                return shallows_fade(coast_px(x, y, f, 0, 1 << land, 0), x, y, f, shallows_dist(x, y, 0, 1 << c));
            }));
        }
    // 79..82: shallows along the two sides that meet at the NE, SE, SW, NW
    // corner and their shore rounding that corner.
    for (int k = 0; k < 4; ++k) {
        int sides = (1 << k) | (1 << ((k + 1) % 4));
        v.push_back(make_tile(kFrames, [&](int x, int y, int f) {
            Rgba water = shallows_fade(water_px(x, y, f, 10, 0), x, y, f, shallows_dist(x, y, sides, 0));
            return shallows_shore_px(x, y, f, 0, 1 << k, water);
        }));
    }
    return v;
}

std::vector<Image> shoal_tiles() {
    std::vector<Image> v;
    v.push_back(make_tile(1, [](int x, int y, int) { return sand_px(x, y); }));  // 0
    edge_family(v, [](int x, int y, int f, int s, int c) { return beach_px(x, y, f, s, c, 0); });  // 1..19
    // 20..24: plain beach variants.
    v.push_back(make_tile(1, [](int x, int y, int) {  // pebbles
        Rgba c = sand_px(x, y);
        return hnoise(x / 2, y / 2, 141) > 0.9 ? Rgba(150, 140, 126) : c;
    }));
    v.push_back(make_tile(1, [](int x, int y, int) {  // dunes with grass tufts
        double n = std::sin((x + y * 0.3) * 0.5) * 0.5 + 0.5;
        Rgba c = mix(sand_px(x, y), kSandD, n * 0.35);
        if (hnoise(x, y, 142) > 0.97 || (hnoise(x, y - 1, 142) > 0.97)) c = kGrassM;
        return c;
    }));
    v.push_back(make_tile(1, [](int x, int y, int) {  // wet sand flats: tide ripples and pools
        Rgba c = mix(sand_px(x, y), Rgba(140, 118, 82), 0.35);
        double rip = std::sin((x * 2 + y) * 2 * M_PI / 8 + std::sin(y * 2 * M_PI / 16) * 1.5);
        if (rip > 0.75) c = shade(c, 0.14);
        else if (rip < -0.75) c = shade(c, -0.14);
        double pool = vnoise(x, y, 8, 143, T);
        if (pool > 0.68) c = pool > 0.71 ? mix(Rgba(96, 140, 168), Rgba(150, 190, 210), (x + y) % 5 == 0) : Rgba(120, 100, 70);
        return c;
    }));
    v.push_back(make_tile(1, [](int x, int y, int) {  // shells
        Rgba c = sand_px(x, y);
        return hnoise(x, y, 144) > 0.985 ? Rgba(250, 240, 232) : c;
    }));
    v.push_back([] {  // driftwood: a weathered log with a branch, weed and stones
        Image img = make_tile(1, [](int x, int y, int) { return sand_px(x, y); });
        Rgba wood(150, 120, 86);
        std::vector<Part> p = {
            {{{4, 13}, {26, 20}, {25, 24}, {3, 17}}, wood},
            {{{14, 17}, {19, 9}, {21, 10}, {17, 18}}, shade(wood, -0.1)},
            {ellipse_poly(25.5, 22, 2, 2.3, 10), Rgba(176, 146, 104)},
            {ellipse_poly(8, 25, 2.5, 1.8, 8), Rgba(132, 126, 118)},
            {ellipse_poly(24, 7, 1.8, 1.3, 8), Rgba(132, 126, 118)},
        };
        Image w(T, T);
        draw_parts(w, p);
        w.outline(Rgba(70, 54, 40));
        w.drop_shadow(1, 1, 100, 0);
        img.blit(w, 0, 0);
        for (int x = 6; x < 24; x += 5) img.line(x, 14 + x * 0.3, x + 3, 15 + x * 0.3, Rgba(110, 86, 60));  // grain
        for (int k = 0; k < 9; ++k) img.set(5 + k * 2, 27 + (k % 3), Rgba(70, 110, 60));                    // weed
        return img;
    }());
    // 25..44: shallow water, with sand reaching in along sides and corners.
    v.push_back(make_tile(kFrames, [](int x, int y, int f) { return water_px(x, y, f, 2, 2); }));  // 25
    edge_family(v, [](int x, int y, int f, int s, int c) { return shallows_shore_px(x, y, f, s, c, water_px(x, y, f, 2, 2)); });  // 26..44
    return v;
}

std::vector<Image> building_tiles() {
    return {hq_building(), derrick_building(), factory_building(), airfield_building(), shipyard_building()};
}

std::vector<Image> special_tiles() {
    return {teleport_tile(), chasm_tile(),
            make_tile(kFrames, [](int x, int y, int f) { return water_px(x, y, f, 12, 3); }), whirlpool_tile()};
}

}  // namespace qvart
