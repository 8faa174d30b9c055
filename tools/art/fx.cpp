// Effects: explosions, the warhead blast, fire, missiles, markers and the
// mouse pointer.
#include "fx.h"

#include <algorithm>
#include <cmath>

#include "parts.h"

namespace qvart {
namespace {

// Six colours make five spans, so t = 0.5 becomes 2.5, halfway between the third and fourth
// colours. Capping the index at 4 lets t = 1 reach the last colour without reading past the table.
Rgba fire_ramp(double t) {  // 0 white-hot .. 1 dark red
    static const Rgba r[] = {Rgba(255, 255, 236), Rgba(255, 236, 140), Rgba(255, 176, 60), Rgba(236, 96, 32),
                             Rgba(160, 44, 24), Rgba(90, 26, 20)};
    t = std::clamp(t, 0.0, 1.0) * 5;
    int i = std::min(4, static_cast<int>(t));
    return mix(r[i], r[i + 1], t - i);
}

// A cloud of puffs around (cx, cy): a fireball shading to smoke with age.
void puff_cloud(Image& img, double cx, double cy, double radius, double heat, double alpha, uint32_t seed, int puffs) {
    for (int i = 0; i < puffs; ++i) {
        // The second noise coordinate separates the random values for angle, distance and size.
        // The square root spreads puffs evenly over the disc; without it they would crowd the
        // centre.
        double a = hnoise(i, 1, seed) * 2 * M_PI, d = std::sqrt(hnoise(i, 2, seed)) * radius * 0.6;
        // Puffs are 0.35 to 0.7 of the radius, so with the 0.6 offset the cloud can reach 1.3
        // times radius from its centre. Callers need that much room.
        double r = radius * (0.35 + 0.35 * hnoise(i, 3, seed));
        double px = cx + std::cos(a) * d, py = cy + std::sin(a) * d;
        Poly p = ellipse_poly(px, py, r, r, 18);
        img.fill_poly_fn(p, [&](int x, int y) {
            double dd = std::hypot(x + 0.5 - px, y + 0.5 - py) / r;
            // Light comes from the upper left: lit is 0.5 near the middle and close to 1 at the
            // upper left rim.
            double lit = 0.5 - 0.5 * ((x - px) + (y - py)) / (r * 1.5);
            Rgba smoke = mix(Rgba(60, 56, 54), Rgba(140, 132, 124), lit);
            // Heat above 0.625 shows pure fire, and less lets the smoke through. Adding part of
            // the distance makes the rim look cooler than the middle.
            Rgba c = heat > 0 ? mix(smoke, fire_ramp(1 - heat + dd * 0.5), std::min(1.0, heat * 1.6)) : smoke;
            // Opacity is full out to 0.8 of the puff's radius and then falls, reaching a fifth at
            // the rim, which softens the crisp polygon fill.
            return with_alpha(c, static_cast<int>(255 * alpha * std::min(1.0, (1.05 - dd) * 4)));
        }, false);
    }
}

}  // namespace

std::vector<Image> explosion_frames() {
    std::vector<Image> v;
    for (int f = 0; f < 30; ++f) {
        Image img(32, 32);
        double t = f / 29.0;
        // Growth is fast at first and stops at 16 once t passes 0.45. Heat runs out at t = 0.625,
        // about when the fade starts at 0.6, so the last frames show thinning smoke.
        double radius = 5 + 11 * std::sqrt(std::min(1.0, t * 2.2));
        double heat = std::max(0.0, 1 - t * 1.6);
        double alpha = t < 0.6 ? 1.0 : std::max(0.0, 1 - (t - 0.6) / 0.4);
        // The seed changes every third frame, which rearranges the puffs and makes the cloud
        // churn. The centre rises 5 pixels over the sequence.
        puff_cloud(img, 16, 17 - t * 5, radius, heat, alpha, 900 + f / 3, 9);
        // The opening flash shrinks from radius 8 to 3 over six frames.
        if (f < 6) img.fill_poly_aa(ellipse_poly(16, 16, 8 - f, 8 - f), Rgba(255, 255, 240, 230));
        // Flying sparks.
        if (f < 14)
            for (int k = 0; k < 8; ++k) {
                // Eight sparks fly outward from 4 to about 18 pixels; blend drops those that leave
                // the frame.
                double a = k * M_PI / 4 + 0.3, d = 4 + f * 1.1;
                img.blend(static_cast<int>(16 + std::cos(a) * d), static_cast<int>(16 + std::sin(a) * d), Rgba(255, 220, 120));
            }
        v.push_back(img);
    }
    return v;
}

std::vector<Image> nuke_frames() {
    std::vector<Image> v;
    const int W = 224, H = 232;
    const double gx = 112, gy = 200;
    for (int f = 0; f < 27; ++f) {
        Image img(W, H);
        double t = f / 26.0;
        double heat = std::max(0.0, 1 - t * 1.3);
        // The fade starts at t = 0.75 and the last frame still has about 0.17 opacity.
        double alpha = t < 0.75 ? 1.0 : std::max(0.15, 1 - (t - 0.75) / 0.3);
        // Ground ring of dust spreading out along the ground, kept inside the frame.
        double ring = 8 + 72 * std::sqrt(t);
        // Dust goes down first, so stem and cap cover it. At the end the outer puffs are centred
        // at x = 192 with radius 22 and reach at most about 221, inside the width of 224. The
        // seeds do not depend on f, so puffs keep their relative places and grow smoothly between
        // frames.
        for (int k = -3; k <= 3; ++k)
            puff_cloud(img, gx + ring * k / 3.0, gy + 4 - std::abs(k) * 2, 12 + 10 * t, heat * 0.5, alpha * 0.9, 700 + k, 6);
        // Stem rising and the cap rolling at its top.
        double top = gy - 30 - 100 * std::sqrt(t);
        // Eight puffs climb seven eighths of the way to the top; the cap, drawn next, hides the
        // open end.
        for (int k = 0; k < 8; ++k) {
            double y = gy - (gy - top) * k / 8.0;
            puff_cloud(img, gx, y, 14 + 6 * t, heat, alpha, 710 + k, 5);
        }
        double cap = 24 + 26 * std::sqrt(t);
        puff_cloud(img, gx, top, cap, heat, alpha, 720, 22);
        // A smaller, hotter puff group sits above the cap's centre. Its heat may pass 1, which
        // fire_ramp clamps to its hottest colour.
        puff_cloud(img, gx, top - cap * 0.25, cap * 0.7, heat * 1.1, alpha, 721, 12);
        if (f < 4) img.fill_poly_aa(ellipse_poly(gx, gy - 10, 40 - f * 8, 30 - f * 6), Rgba(255, 255, 255, 240));
        v.push_back(img);
    }
    return v;
}

Image fire_frame(int k) {
    Image img(32, 32);
    // Foot position, height and half width of each flame; later entries are painted over earlier
    // ones.
    struct Fl {
        double x, h, w;
    } fl[] = {{9, 15, 5}, {17, 21, 6}, {24, 14, 5}, {13, 11, 4}, {21, 12, 4}};
    for (int i = 0; i < 5; ++i) {
        // The index i shifts the phase, so the flames do not move in step. Only the tips sway; the
        // feet stay at b, so the fire remains planted while k changes.
        double sway = std::sin(k * 2.1 + i * 1.7) * 2;
        // Height varies between 0.7 and 1.0 of the listed value.
        double h = fl[i].h * (0.85 + 0.15 * std::sin(k * 2.6 + i));
        double x = fl[i].x, b = 29;
        Poly outer = {{x - fl[i].w, b}, {x - fl[i].w * 0.6, b - h * 0.5}, {x + sway, b - h}, {x + fl[i].w * 0.7, b - h * 0.45}, {x + fl[i].w, b}};
        Poly inner = {{x - fl[i].w * 0.5, b}, {x - fl[i].w * 0.2, b - h * 0.35}, {x + sway * 0.6, b - h * 0.65}, {x + fl[i].w * 0.4, b - h * 0.3}, {x + fl[i].w * 0.5, b}};
        img.fill_poly(outer, Rgba(232, 80, 28));
        img.fill_poly(inner, Rgba(255, 196, 64));
        img.fill_poly(ellipse_poly(x, b - 2, fl[i].w * 0.3, 2.5), Rgba(255, 246, 190));
    }
    // Outlining after the last flame draws one contour around the whole group instead of lines
    // between flames.
    img.outline(Rgba(120, 30, 16, 200));
    return img;
}

Image missile_body() {
    Image img(10, 24);
    // Coordinates are pixels in the 10x24 image, with the nose at y = 0. The fins touch both
    // sides, so the outline is missing wherever it would fall outside the image.
    std::vector<Part> p = {
        {{{3, 4}, {5, 0}, {7, 4}, {7, 18}, {3, 18}}, Rgba(228, 228, 224)},
        {{{3, 14}, {0, 20}, {3, 19}}, Rgba(170, 40, 40)},
        {{{7, 14}, {10, 20}, {7, 19}}, Rgba(170, 40, 40)},
        {{{3.5, 18}, {6.5, 18}, {5, 22}}, Rgba(255, 190, 80), 0},
        {{{3, 4}, {5, 0}, {7, 4}}, Rgba(190, 50, 40)},
    };
    draw_parts(img, p);
    img.outline(Rgba(30, 30, 34));
    return img;
}

Image heal_mark() {
    Image img(20, 20);
    std::vector<Part> p = {
        {{{7, 2}, {13, 2}, {13, 7}, {18, 7}, {18, 13}, {13, 13}, {13, 18}, {7, 18}, {7, 13}, {2, 13}, {2, 7}, {7, 7}}, Rgba(90, 210, 100)},
    };
    draw_parts(img, p);
    img.outline(Rgba(255, 255, 255));
    // The white ring is opaque and counts as solid, so this second ring lands outside it. The plus
    // spans pixels 2 to 17, which leaves exactly two pixels on each side for the rings.
    img.outline(Rgba(20, 60, 24, 160));
    return img;
}

Image target_marker() {
    Image img(32, 32);
    // The wide dark stroke goes first; the 1.8 stroke over the 3.2 one leaves a 0.7 pixel dark rim
    // on both sides for contrast.
    img.stroke_poly_aa(ellipse_poly(16, 16, 11, 11, 40), 3.2, Rgba(40, 0, 0, 160));
    img.stroke_poly_aa(ellipse_poly(16, 16, 11, 11, 40), 1.8, Rgba(255, 60, 50));
    for (int k = 0; k < 4; ++k) {
        double a = k * M_PI / 2;
        double c = std::cos(a), s = std::sin(a);
        // The ticks run from radius 6 to 15 and so cross the ring at 11.
        img.line_aa(16 + c * 6, 16 + s * 6, 16 + c * 15, 16 + s * 15, 3.2, Rgba(40, 0, 0, 160));
        img.line_aa(16 + c * 6, 16 + s * 6, 16 + c * 15, 16 + s * 15, 1.8, Rgba(255, 80, 60));
    }
    img.fill_poly_aa(ellipse_poly(16, 16, 1.6, 1.6), Rgba(255, 230, 200));
    return img;
}

Image unit_marker(bool hover) {
    Image img(32, 32);
    Rgba c = hover ? Rgba(255, 236, 120) : Rgba(255, 255, 255, 200);
    Rgba sh(0, 0, 0, 140);
    if (hover) img.fill_rect(1, 1, 30, 30, Rgba(255, 236, 120, 50));
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks left or right and bit 1 top or bottom; dx and dy then point inward from
        // that corner.
        int x = (k & 1) ? 30 : 1, y = (k & 2) ? 30 : 1;
        int dx = (k & 1) ? -1 : 1, dy = (k & 2) ? -1 : 1;
        int len = hover ? 9 : 6;
        // The shadow is drawn first, one pixel down and right, and the bracket then overwrites it.
        // Using set instead of blend keeps translucent colours from building up where the two arms
        // meet.
        for (int pass = 0; pass < 2; ++pass) {
            Rgba col = pass == 0 ? sh : c;
            int o = pass == 0 ? 1 : 0;
            for (int i = 0; i < len; ++i) {
                img.set(x + dx * i + o, y + o, col);
                img.set(x + o, y + dy * i + o, col);
                if (hover) {
                    img.set(x + dx * i + o, y + dy + o, col);
                    img.set(x + dx + o, y + dy * i + o, col);
                }
            }
        }
    }
    return img;
}

std::vector<Image> mouse_pointers() {
    std::vector<Image> v;
    for (int k = 0; k < 2; ++k) {
        Image img(24, 24);
        // The tip starts at (1, 1) to leave a one-pixel margin for the outline.
        Poly arrow = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {11, 19}, {8, 12}, {13, 12}};
        img.fill_poly(arrow, Rgba(250, 250, 246));
        img.fill_poly({{2, 3}, {2, 9}, {6, 9}}, Rgba(255, 255, 255));
        img.outline(Rgba(20, 20, 24));
        if (k == 1) {
            // A small gear badge: this building can build units.
            Image gear(24, 24);
            gear.fill_poly(regular_poly(17, 17, 5.5, 8, 0), Rgba(255, 210, 80));
            // Turned by half of an octagon's 45 degree step, the second octagon adds eight more
            // teeth between the first eight.
            gear.fill_poly(regular_poly(17, 17, 5.5, 8, M_PI / 8), Rgba(255, 210, 80));
            gear.fill_poly(ellipse_poly(17, 17, 2, 2, 10), Rgba(120, 80, 10));
            // The gear is outlined on its own image before being placed, so its dark ring also
            // separates it from the arrow beneath.
            gear.outline(Rgba(20, 20, 24));
            img.blit(gear, 0, 0);
        }
        v.push_back(img);
    }
    return v;
}

}  // namespace qvart
