// The 22 unit types, drawn top-down from shaded parts. A model is built
// facing +x around (0, 0) and turned into each facing with exact quarter
// turns. Sprites are light and neutral: the game tints them in the owner's
// colour.
#include "units.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "parts.h"

namespace qvart {
namespace {

// Paint is near white, so that the owner's tint makes a light unit that stands
// apart from every ground; the dark outline carries it on light ground.
const Rgba kBody(248, 248, 244), kBody2(228, 230, 226), kDark(96, 98, 104), kTrack(72, 72, 76),
    kMetal(150, 152, 158), kSteel(112, 116, 124), kGlass(124, 164, 194), kWhite(238, 238, 234), kSkin(226, 196, 164),
    kHelmet(232, 232, 222), kOutline(26, 28, 32), kFoam(236, 244, 250);

struct St {
    int frame = 0;    // 0 or 1
    int variant = 0;  // 0 normal, 1 capturing, 2 reloading
    int squad = 5;    // soldiers shown (infantry)
};

using Parts = std::vector<Part>;

Poly box(double x0, double y0, double x1, double y1) { return rect_poly(x0, y0, x1 - x0, y1 - y0); }
Poly circ(double cx, double cy, double r) { return ellipse_poly(cx, cy, r, r, 20); }
Poly ell(double cx, double cy, double rx, double ry) { return ellipse_poly(cx, cy, rx, ry, 20); }
Part P(Poly p, Rgba c, int bevel = 1) { return Part{std::move(p), c, bevel}; }

// --- building blocks --------------------------------------------------

void tracks(Parts& v, double x0, double x1, double half, double w, int frame) {
    for (int s : {-1, 1}) {
        double y0 = s < 0 ? -half : half - w;
        v.push_back(P(box(x0, y0, x1, y0 + w), kTrack));
        // Tread links, shifted by the frame.
        for (double x = x0 + 1 + frame; x < x1 - 1; x += 3) v.push_back(P(box(x, y0 + 0.5, x + 1, y0 + w - 0.5), kDark, 0));
    }
}

// Wheels stand out of the hull by `out` pixels; their tread bars roll on
// between the frames.
void wheels(Parts& v, std::initializer_list<double> xs, double half, int frame, double r = 2.5, double w = 3) {
    for (double x : xs)
        for (int s : {-1, 1}) {
            double y = s < 0 ? -half : half - w;
            v.push_back(P(box(x - r, y, x + r, y + w), kTrack));
            for (double k = -r + 0.5 + frame; k < r - 0.5; k += 2)
                v.push_back(P(box(x + k, y + 0.5, x + k + 1, y + w - 0.5), kDark, 0));
        }
}

void barrel(Parts& v, double x0, double y, double len, double w, Rgba c = kMetal) {
    v.push_back(P(box(x0, y - w / 2, x0 + len, y + w / 2), c, w >= 2 ? 1 : 0));
}

void soldier(Parts& v, double x, double y, int frame, Rgba gear, bool rifle = true) {
    double step = frame ? 2 : -2;
    v.push_back(P(box(x - 1 + step, y - 2.5, x + 1.5 + step, y - 1), kDark, 0));  // boots
    v.push_back(P(box(x - 1 - step, y + 1, x + 1.5 - step, y + 2.5), kDark, 0));
    v.push_back(P(box(x - 3.2, y - 1.8, x - 1.2, y + 1.8), kDark, 0));          // pack
    v.push_back(P(ell(x - 0.3, y, 2.2, 3.9), gear));                            // shoulders
    if (rifle) barrel(v, x + 0.5, y + 2.3, 6.5, 1.2, kDark);
    v.push_back(P(circ(x + 0.4, y, 1.8), kHelmet));                             // helmet
}

void flag(Parts& v, double x, double y, int frame) {
    v.push_back(P(box(x - 0.6, y - 11, x + 0.6, y + 1), kDark, 0));
    double w = frame ? 1.5 : -1.5;
    v.push_back(P({{x + 0.6, y - 11}, {x + 8, y - 10 + w}, {x + 8, y - 6 + w}, {x + 0.6, y - 6}}, kWhite));
}

// Foam behind the stern; it swells and its trailing puffs move on between the frames.
void wake(Parts& v, double stern, double half, int frame) {
    double k = frame ? 2 : 0;
    v.push_back(Part{{{stern, -half + 1}, {stern - 5 - k, -half - 1 - k / 2}, {stern - 6 - k, 0}, {stern - 5 - k, half + 1 + k / 2}, {stern, half - 1}},
                     with_alpha(kFoam, 170), 0});
    for (int sg : {-1, 1}) v.push_back(Part{circ(stern + 4 - 1.5 * k, sg * (half + 1.2), 1.3), with_alpha(kFoam, 150), 0});
}

void bow_wave(Parts& v, double bow, double half, int frame) {
    double k = frame ? 1 : 0;
    v.push_back(Part{{{bow - 6, -half - 1 - k}, {bow + 1, 0}, {bow - 6, half + 1 + k}, {bow - 4, 0}}, with_alpha(kFoam, 150), 0});
}

// `blades` bars through the hub; frame 1 turns them half a bar spacing on,
// so the rotor visibly spins.
void rotor(Parts& v, double cx, double cy, double r, int frame, int blades) {
    double a0 = frame ? M_PI / (2 * blades) : 0;
    for (int i = 0; i < blades; ++i) {
        double a = a0 + i * M_PI / blades;
        double c = std::cos(a), s = std::sin(a);
        Poly p = {{cx - c * r - s * 0.9, cy - s * r + c * 0.9}, {cx + c * r - s * 0.9, cy + s * r + c * 0.9},
                  {cx + c * r + s * 0.9, cy + s * r - c * 0.9}, {cx - c * r + s * 0.9, cy - s * r - c * 0.9}};
        v.push_back(Part{p, with_alpha(kDark, 190), 0});
    }
    v.push_back(P(circ(cx, cy, 1.6), kDark, 0));
}

// --- the models (facing +x) --------------------------------------------

Parts infantry(const St& s) {
    Parts v;
    static const double pos[5][2] = {{5, 0}, {-2, -7}, {-2, 7}, {-8, -2}, {-9, 6}};
    int n = std::max(1, std::min(5, s.squad));
    for (int i = n - 1; i >= 0; --i) {
        double x = pos[i][0], y = pos[i][1];
        if (n == 1) x = y = 0;
        soldier(v, x, y, (s.frame + i) % 2, kBody);
    }
    if (s.variant == 1) flag(v, n == 1 ? 3 : 8, n == 1 ? 0 : 1, s.frame);
    return v;
}

Parts mechanic(const St& s) {
    Parts v;
    soldier(v, -5, -5, s.frame, kBody2, false);
    soldier(v, -5, 6, 1 - s.frame, kBody2, false);
    v.push_back(P(box(1, -4, 9, 4), kBody));          // toolbox carried between them
    v.push_back(P(box(3, -1, 7, 1), kDark, 0));
    // A big wrench on top.
    v.push_back(P({{2, -6}, {11, 3}, {10, 4}, {1, -5}}, kMetal, 0));
    v.push_back(P(circ(1.5, -5.5, 2), kMetal, 0));
    return v;
}

Parts flamer(const St& s) {
    Parts v;
    static const double pos[3][2] = {{4, 0}, {-5, -7}, {-5, 7}};
    for (int i = 2; i >= 0; --i) {
        double x = pos[i][0], y = pos[i][1];
        v.push_back(P(ell(x - 3.2, y - 1.6, 1.8, 1.5), kSteel));  // fuel tanks
        v.push_back(P(ell(x - 3.2, y + 1.6, 1.8, 1.5), kSteel));
        soldier(v, x, y, (s.frame + i) % 2, kBody, false);
        barrel(v, x + 1, y + 2, 5, 1.6, kDark);
        if (s.variant == 0 && s.frame == 1) v.push_back(Part{circ(x + 7, y + 2, 1.3), Rgba(255, 190, 80), 0});
    }
    if (s.variant == 1) flag(v, 8, 0, s.frame);
    return v;
}

Parts scout(const St& s) {
    // Short open car on four wheels that stand well out of its body.
    Parts v;
    wheels(v, {-6, 6}, 9, s.frame, 3, 3.5);
    v.push_back(P(rounded_rect_poly(-10, -5, 20, 10, 2.5), kBody));
    v.push_back(P(box(2, -4, 4.5, 4), kGlass));               // windscreen
    v.push_back(P(box(-8, -3.5, 0, 3.5), kBody2));            // open rear
    v.push_back(P(circ(-4, 0, 2), kDark));                     // gun ring
    barrel(v, -4, 0, 9, 1.2, kDark);
    v.push_back(P(box(9, -4, 11, -2), kWhite, 0));             // headlights
    v.push_back(P(box(9, 2, 11, 4), kWhite, 0));
    return v;
}

Parts apc(const St& s) {
    // Long slab-sided box on tracks with a wedge nose and no gun.
    Parts v;
    tracks(v, -12, 8, 9, 3.5, s.frame);
    v.push_back(P({{-12, -7.5}, {5, -7.5}, {13, -2}, {13, 2}, {5, 7.5}, {-12, 7.5}}, kBody));
    v.push_back(P(box(-10, -5, 3, 5), kBody2));                // troop deck
    v.push_back(P(box(-10, -3.5, -5, -1), kDark, 0));          // hatches
    v.push_back(P(box(-10, 1, -5, 3.5), kDark, 0));
    v.push_back(P(box(-3, -3, 2, 3), kDark, 0));
    v.push_back(P(box(-14, -3, -12, 3), kMetal, 0));           // rear door
    return v;
}

Parts light_tank(const St& s) {
    // Small hull, round turret, long slim gun.
    Parts v;
    tracks(v, -10, 9, 7, 3, s.frame);
    v.push_back(P({{-9, -5}, {7, -5}, {9, -3}, {9, 3}, {7, 5}, {-9, 5}}, kBody));
    v.push_back(P(circ(-2, 0, 4.2), kBody2));
    barrel(v, 2, 0, 14, 1.6);
    v.push_back(P(circ(-3, -1.5, 1.2), kDark, 0));
    return v;
}

Parts heavy_tank(const St& s) {
    // Broad hull on wide tracks, boxy turret, thick gun with a muzzle brake.
    Parts v;
    tracks(v, -14, 12, 12, 5, s.frame);
    v.push_back(P({{-13, -8}, {9, -8}, {12, -5}, {12, 5}, {9, 8}, {-13, 8}}, kBody));
    v.push_back(P(box(-12, -6, -8, 6), kBody2));               // engine deck
    v.push_back(P({{-8, -7}, {2, -7}, {5, -4}, {5, 4}, {2, 7}, {-8, 7}}, kBody2));  // turret
    barrel(v, 5, 0, 9, 3.2);
    v.push_back(P(box(13, -2.5, 16, 2.5), kMetal, 0));         // muzzle brake
    v.push_back(P(circ(-4, -3, 1.6), kDark, 0));
    return v;
}

Parts artillery(const St& s) {
    // Towed howitzer: two big wheels, a long barrel and a split trail.
    Parts v;
    for (int sg : {-1, 1}) {
        v.push_back(P({{-1, sg * 2.0}, {-14, sg * 9.0}, {-15, sg * 7.0}, {-2, sg * 0.5}}, kBody2));  // trail legs
        v.push_back(P(box(-16, sg * 8.0 - 1.5, -13, sg * 8.0 + 1.5), kDark, 0));              // spades
    }
    v.push_back(P(rounded_rect_poly(-3, 7, 6, 4, 1.5), kTrack));
    v.push_back(P(rounded_rect_poly(-3, -11, 6, 4, 1.5), kTrack));
    for (double k = -2.5 + s.frame; k < 2.5; k += 2) {
        v.push_back(P(box(k, -10.5, k + 1, -7.5), kDark, 0));
        v.push_back(P(box(k, 7.5, k + 1, 10.5), kDark, 0));
    }
    v.push_back(P(box(-2, -7, 2, 7), kMetal));                  // axle
    v.push_back(P(box(-4, -4, 4, 4), kBody));                   // shield
    barrel(v, 2, 0, 13, 2);
    v.push_back(P(box(-3, -1.5, 1, 1.5), kDark, 0));
    return v;
}

Parts rocket_launcher(const St& s) {
    // Narrow cab ahead of a broad square rocket pod.
    Parts v;
    wheels(v, {-8, -2, 8}, 6, s.frame);
    v.push_back(P(box(3, -3.5, 11, 3.5), kBody2));             // chassis
    v.push_back(P(box(8, -3.5, 14, 3.5), kBody));              // cab
    v.push_back(P(box(11, -2.5, 13, 2.5), kGlass));
    v.push_back(P(box(-14, -11, 3, 11), kBody));                // rocket pod
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) v.push_back(P(circ(-12 + i * 4.2, -8 + j * 4, 1.2), kDark, 0));
    return v;
}

Parts anti_air(const St& s) {
    // Tracked hull with two long gun barrels splayed apart and a radar dish on the rear.
    Parts v;
    tracks(v, -11, 7, 8, 3.5, s.frame);
    v.push_back(P(box(-10, -6, 6, 6), kBody));
    v.push_back(P(circ(-1, 0, 4), kBody2));
    for (int sg : {-1, 1}) {
        v.push_back(P({{1, sg * 2.0}, {3, sg * 3.0}, {15, sg * 5.5}, {15, sg * 4.3}, {1, sg * 1.0}}, kMetal, 0));
        v.push_back(P(box(1, sg * 3.5 - 1.5, 4, sg * 3.5 + 1.5), kDark, 0));  // gun cradles
    }
    // The radar dish on its mast turns between the frames.
    v.push_back(P(box(-11, -0.8, -8, 0.8), kDark, 0));
    v.push_back(P(ell(-13, 0, s.frame ? 1.3 : 2.4, 5), kWhite));
    return v;
}

Parts shield_generator(const St& s) {
    // A great round emitter with four spikes, on a small wheeled base.
    Parts v;
    wheels(v, {-6, 6}, 8, s.frame);
    v.push_back(P(box(-8, -6, 8, 6), kBody2));
    for (int k = 0; k < 4; ++k) {  // emitter spikes
        double a = M_PI / 4 + k * M_PI / 2, c = std::cos(a), sn = std::sin(a);
        v.push_back(P({{c * 7 - sn * 2, sn * 7 + c * 2}, {c * 15, sn * 15}, {c * 7 + sn * 2, sn * 7 - c * 2}}, kMetal));
    }
    v.push_back(P(circ(0, 0, 8.5), kBody));
    v.push_back(P(circ(0, 0, 5.5), kWhite));
    v.push_back(Part{circ(0, 0, s.frame ? 3.8 : 2.2), Rgba(190, 230, 255), 0});
    return v;
}

Parts deployable_portal(const St& s) {
    // Tracked tractor pushing an open square portal frame: the ground shows through it.
    Parts v;
    tracks(v, -14, -2, 7, 3, s.frame);
    v.push_back(P(box(-13, -5, -2, 5), kBody));
    v.push_back(P(box(-11, -3, -6, 3), kGlass, 0));
    v.push_back(P(box(-3, -1.5, 3, 1.5), kMetal, 0));           // push arm
    const double x0 = 2, x1 = 15, h = 10.5, t = 3;
    v.push_back(P(box(x0, -h, x1, -h + t), kBody2));
    v.push_back(P(box(x0, h - t, x1, h), kBody2));
    v.push_back(P(box(x0, -h, x0 + t, h), kBody2));
    v.push_back(P(box(x1 - t, -h, x1, h), kBody2));
    // Field lights run round the frame between the frames.
    for (int k = 0; k < 4; ++k) {
        double cx = (k % 2) ? x1 - t / 2 : x0 + t / 2, cy = (k / 2) ? h - t / 2 : -h + t / 2;
        if ((k + s.frame) % 2) v.push_back(Part{circ(cx, cy, 1.2), Rgba(170, 210, 255), 0});
    }
    return v;
}

Parts warhead_launcher(const St& s) {
    // Very long, narrow carrier on eight wheels with a finned missile.
    Parts v;
    wheels(v, {-11, -5, 1, 7}, 7, s.frame, 2.2, 2.5);
    v.push_back(P(box(9, -5, 15, 5), kBody));                  // cab
    v.push_back(P(box(12.5, -4, 14.5, 4), kGlass));
    v.push_back(P(box(-15, -5, 9, 5), kBody2));                // carrier bed
    v.push_back(P(box(-14, -1.5, 7, 1.5), kDark));             // launch rail
    if (s.variant != 2) {
        // The warhead itself: long body, pointed nose and broad fins.
        v.push_back(P({{-14, -2.5}, {4, -2.5}, {9, 0}, {4, 2.5}, {-14, 2.5}}, kWhite));
        v.push_back(P({{-15, -2.5}, {-10, -2.5}, {-15, -9}}, kMetal, 0));
        v.push_back(P({{-15, 2.5}, {-10, 2.5}, {-15, 9}}, kMetal, 0));
        v.push_back(P(box(-5, -2.5, -4, 2.5), kDark, 0));
    } else {
        // Reloading: empty rail with a crane arm swung out.
        v.push_back(P(box(-6, -1, -4, 1), kMetal, 0));
        v.push_back(P({{-5, 0}, {-9, -9}, {-7.5, -9.5}, {-3.5, 0}}, kMetal));
        v.push_back(P(circ(-8.5, -9.5, 1.5), kDark, 0));
    }
    return v;
}

Parts t_copter(const St& s) {
    // Transport: long body under two tandem rotors.
    Parts v;
    v.push_back(P(rounded_rect_poly(-12, -4, 25, 8, 3.5), kBody));
    v.push_back(P(ell(10, 0, 2.5, 3), kGlass));
    v.push_back(P(box(-6, -2.5, 5, 2.5), kBody2, 0));          // cargo roof
    v.push_back(P(box(-12, -3, -9, 3), kBody2));               // rear pylon
    rotor(v, 7, 0, 8, s.frame, 3);
    rotor(v, -8, 0, 8, 1 - s.frame, 3);
    return v;
}

Parts gunship(const St& s) {
    // Slim attack helicopter: stub wings with pods, tail boom, one big rotor.
    Parts v;
    v.push_back(P({{-15, -1}, {-3, -1.5}, {-3, 1.5}, {-15, 1}}, kBody2));
    v.push_back(P(box(-15, -4, -13, 4), kBody2));
    v.push_back(P(box(-3, -9, 1, 9), kBody2));                // stub wings
    for (int sgn : {-1, 1}) v.push_back(P(box(-5, sgn * 8 - 1.5, 4, sgn * 8 + 1.5), kDark, 0));  // rocket pods
    v.push_back(P({{-5, -3}, {6, -2.5}, {10, 0}, {6, 2.5}, {-5, 3}}, kBody));
    v.push_back(P(ell(6, 0, 2.2, 1.8), kGlass));
    barrel(v, 9, 0, 5, 1, kDark);
    rotor(v, 0, 0, 13, s.frame, 2);
    rotor(v, -14, 0, 3, 1 - s.frame, 1);
    return v;
}

Parts fighter(const St& s) {
    Parts v;
    if (s.frame) v.push_back(Part{{{-11, -1.5}, {-15, 0}, {-11, 1.5}}, Rgba(255, 210, 140), 0});
    else v.push_back(Part{{{-11, -1}, {-13, 0}, {-11, 1}}, Rgba(255, 230, 170), 0});
    v.push_back(P({{-10, -2}, {-2, -2}, {3, -12}, {6, -12}, {4, -2}, {13, -1}, {15, 0}, {13, 1}, {4, 2}, {6, 12}, {3, 12}, {-2, 2}, {-10, 2}}, kBody));
    v.push_back(P({{-11, -2}, {-8, -2}, {-10, -6}, {-12, -6}}, kBody2));  // tail planes
    v.push_back(P({{-11, 2}, {-8, 2}, {-10, 6}, {-12, 6}}, kBody2));
    v.push_back(P(ell(6, 0, 3, 1.2), kGlass, 0));
    return v;
}

Parts bomber(const St& s) {
    Parts v;
    v.push_back(P({{-6, -2}, {2, -14}, {6, -14}, {4, -2}, {4, 2}, {6, 14}, {2, 14}, {-6, 2}}, kBody2));  // wings
    for (double y : {-9.0, -5.0, 5.0, 9.0}) {
        v.push_back(P(box(1, y - 1.3, 6, y + 1.3), kMetal));   // engines
        if (s.frame) v.push_back(Part{box(-1, y - 0.6, 1, y + 0.6), Rgba(255, 220, 160), 0});
    }
    v.push_back(P({{-14, -2}, {10, -2.5}, {14, 0}, {10, 2.5}, {-14, 2}}, kBody));  // fuselage
    v.push_back(P({{-14, -2}, {-10, -2}, {-13, -7}, {-15, -7}}, kBody2));
    v.push_back(P({{-14, 2}, {-10, 2}, {-13, 7}, {-15, 7}}, kBody2));
    v.push_back(P(ell(11, 0, 2, 1.4), kGlass, 0));
    return v;
}

Parts lander(const St& s) {
    // Twin-hulled landing craft: the cargo deck rides aft, the bow stands open
    // between the hulls for the ramp.
    Parts v;
    wake(v, -13, 10, s.frame);
    for (int sg : {-1, 1}) {
        bow_wave(v, 14, 0, s.frame);
        v.back().poly = Xf::translate(0, sg * 8).apply(v.back().poly);
        v.push_back(P({{-13, sg * 4.5}, {10, sg * 4.5}, {14, sg * 8.0}, {10, sg * 11.0}, {-13, sg * 11.0}}, kBody));
    }
    v.push_back(P(box(-13, -7, -1, 7), kBody2));                // cargo deck
    v.push_back(P(box(-1, -4.5, 1.5, 4.5), kMetal));           // raised ramp
    v.push_back(P(box(-12, -3, -7, 3), kWhite));               // wheelhouse
    v.push_back(P(box(-9, -2, -7.5, 2), kGlass, 0));
    return v;
}

Parts patrol_boat(const St& s) {
    // Small and narrow, with a sharp bow.
    Parts v;
    wake(v, -8, 5, s.frame);
    bow_wave(v, 11, 5.5, s.frame);
    v.push_back(P({{-8, -5.5}, {1, -5.5}, {11, 0}, {1, 5.5}, {-8, 5.5}}, kBody));
    v.push_back(P(box(-4, -2.5, 1.5, 2.5), kWhite));            // cabin
    v.push_back(P(box(0, -2, 1.5, 2), kGlass, 0));
    v.push_back(P(circ(5, 0, 1.6), kDark, 0));                  // gun
    barrel(v, 5, 0, 4, 1, kDark);
    return v;
}

Parts submarine(const St& s) {
    Parts v;
    wake(v, -13, 3, s.frame);
    // Half-submerged hull: translucent body, solid conning tower.
    v.push_back(Part{ell(0, 0, 13, 4), with_alpha(kBody2, 200), 1});
    v.push_back(Part{box(-13, -4, -10, 4), with_alpha(kBody2, 170), 0});
    v.push_back(P(rounded_rect_poly(-3, -2, 7, 4, 1.8), kBody));
    v.push_back(P(box(1, -0.6, 3, 0.6), kDark, 0));
    if (s.frame) v.push_back(Part{ell(13, 0, 1.5, 2.5), with_alpha(kFoam, 160), 0});
    return v;
}

Parts cruiser(const St& s) {
    // Long and slim, a turret at each end.
    Parts v;
    wake(v, -15, 4.5, s.frame);
    bow_wave(v, 15, 5, s.frame);
    v.push_back(P({{-15, -4.5}, {5, -5}, {15, 0}, {5, 5}, {-15, 4.5}}, kBody));
    v.push_back(P(box(-6, -3, 2, 3), kWhite));                 // superstructure
    v.push_back(P(circ(-3, 0, 1.5), kDark, 0));                // funnel
    v.push_back(P(circ(6, 0, 2.4), kBody2));                   // fore turret
    barrel(v, 7, 0, 5, 1.2);
    v.push_back(P(circ(-10, 0, 2.2), kBody2));                 // aft turret
    barrel(v, -11, 0, -4, 1.2);
    return v;
}

Parts battleship(const St& s) {
    // Broad-beamed hull with gun turrets standing out over the sides.
    Parts v;
    wake(v, -15, 7, s.frame);
    bow_wave(v, 16, 8, s.frame);
    v.push_back(P({{-15, -7}, {-2, -9}, {7, -8}, {16, 0}, {7, 8}, {-2, 9}, {-15, 7}}, kBody));
    for (int sg : {-1, 1}) {                                    // secondary turrets on the beam
        v.push_back(P(circ(-3, sg * 9.5, 2.2), kBody2));
        barrel(v, -3, sg * 11.5, 1.2, 1, kDark);
    }
    v.push_back(P(box(-7, -4.5, 1, 4.5), kWhite));             // bridge tower
    v.push_back(P(circ(-4, 0, 2.2), kDark, 0));                // funnel
    for (double x : {5.0, 10.0}) {                             // two fore turrets
        v.push_back(P(circ(x - 1, 0, 2.8), kBody2));
        barrel(v, x, -1, 5, 1);
        barrel(v, x, 1, 5, 1);
    }
    v.push_back(P(circ(-11, 0, 3), kBody2));                   // aft turret
    barrel(v, -12, -1, -4, 1);
    barrel(v, -12, 1, -4, 1);
    return v;
}

using Model = Parts (*)(const St&);
const Model kModels[kUnitTypes] = {infantry, mechanic, flamer, scout, apc, light_tank, heavy_tank, artillery,
                                   rocket_launcher, anti_air, shield_generator, deployable_portal, warhead_launcher,
                                   t_copter, gunship, fighter, bomber, lander, patrol_boat, submarine, cruiser, battleship};
enum Kind { GROUND, AIR, SEA };
Kind kind_of(int type) { return type >= 17 ? SEA : (type >= 13 ? AIR : GROUND); }

// Facing index 0 +x, 1 +y, 2 -y, 3 -x as quarter turns.
double facing_angle(int f) {
    static const double a[4] = {0, M_PI / 2, -M_PI / 2, M_PI};
    return a[f];
}

Image render(int type, const St& st, int facing, int scale, int size, double extra_angle = 0) {
    Parts parts = kModels[type](st);
    Xf xf = Xf::rotate(facing_angle(facing) + extra_angle).then(Xf::scale(scale)).then(Xf::translate(size / 2.0, size / 2.0));
    for (Part& p : parts) p.poly = xf.apply(p.poly);
    Image img(size, size);
    draw_parts(img, parts, scale);
    img.outline(kOutline);
    if (scale > 1) img.outline(with_alpha(kOutline, 200));
    Kind k = kind_of(type);
    if (k == AIR) img.drop_shadow(3 * scale, 4 * scale, 80, scale);
    else if (k == GROUND) img.drop_shadow(scale, scale, 90, 0);
    return img;
}

}  // namespace

std::vector<Image> unit_sprites(int type) {
    std::vector<Image> out;
    auto block = [&](int squad) {
        for (int f = 0; f < 4; ++f)
            for (int fr = 0; fr < 2; ++fr) {
                St s;
                s.frame = fr;
                s.squad = squad;
                out.push_back(render(type, s, f, 1, 32));
            }
    };
    if (type == 0) {
        // Health blocks of ten: the squad thins out as it is hurt.
        for (int b = 0; b < 5; ++b) {
            block(b + 1);
            for (int fr = 0; fr < 2; ++fr) {
                St s;
                s.frame = fr;
                s.variant = 1;
                s.squad = b + 1;
                out.push_back(render(type, s, 0, 1, 32));
            }
        }
        return out;
    }
    block(5);
    if (type == 2) {
        for (int fr = 0; fr < 2; ++fr) {
            St s;
            s.frame = fr;
            s.variant = 1;
            out.push_back(render(type, s, 0, 1, 32));
        }
    }
    if (type == 12) {
        for (int f = 0; f < 4; ++f)
            for (int fr = 0; fr < 2; ++fr) {
                St s;
                s.frame = fr;
                s.variant = 2;
                out.push_back(render(type, s, f, 1, 32));
            }
    }
    return out;
}

Image unit_preview(int type, int facing, int scale) {
    St s;
    return render(type, s, facing, scale, 32 * scale);
}

Image unit_portrait(int type) {
    const int S = 100;
    Image card(S, S);
    Kind k = kind_of(type);
    // Backdrop: sky for aircraft, water for ships, field for ground units.
    Rgba top = k == AIR ? Rgba(104, 150, 196) : (k == SEA ? Rgba(40, 92, 150) : Rgba(110, 140, 84));
    Rgba bot = k == AIR ? Rgba(196, 220, 236) : (k == SEA ? Rgba(26, 64, 116) : Rgba(72, 104, 56));
    Poly frame = rounded_rect_poly(1, 1, S - 2, S - 2, 8);
    card.fill_poly_fn(frame, [&](int x, int y) {
        double t = (x * 0.3 + y) / (S * 1.3);
        Rgba c = mix(top, bot, t);
        double n = fbm(x, y, 12, 2, 500 + type, 0);
        return shade(c, (n - 0.5) * 0.18);
    }, true);
    St s;
    s.squad = 3;
    // Drawn large on a roomy canvas and fitted into the card, so long units
    // keep their ends.
    Image big = render(type, s, 0, 3, 160, -M_PI / 5);
    int x0 = big.w(), y0 = big.h(), x1 = -1, y1 = -1;
    for (int y = 0; y < big.h(); ++y)
        for (int x = 0; x < big.w(); ++x)
            if (big.get(x, y).a > 40) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    const int room = 86;
    double fit = x1 < 0 ? 1 : std::min(1.0, static_cast<double>(room) / std::max(x1 - x0 + 1, y1 - y0 + 1));
    Image unit = x1 < 0 ? big : big.crop(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    unit = unit.resized(std::max(1, static_cast<int>((x1 - x0 + 1) * fit + 0.5)), std::max(1, static_cast<int>((y1 - y0 + 1) * fit + 0.5)));
    // The portrait is not tinted by the game, so it gets a light coat of paint.
    Rgba paint = k == AIR ? Rgba(196, 206, 222) : (k == SEA ? Rgba(190, 196, 206) : Rgba(172, 178, 136));
    for (int y = 0; y < unit.h(); ++y)
        for (int x = 0; x < unit.w(); ++x) {
            Rgba c = unit.get(x, y);
            if (c.a > 0 && c.r > 120) unit.set(x, y, with_alpha(mix(c, paint, 0.45), c.a));
        }
    card.blit(unit, (S - unit.w()) / 2, (S - unit.h()) / 2);
    // Subtle vignette and a double frame.
    card.stroke_poly_aa(frame, 2, Rgba(30, 32, 36));
    card.stroke_poly_aa(rounded_rect_poly(3, 3, S - 6, S - 6, 6.5), 1, Rgba(255, 255, 255, 90));
    return card;
}

}  // namespace qvart
