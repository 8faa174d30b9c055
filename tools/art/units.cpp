// The 22 unit types, drawn top-down from shaded parts. A model is built
// facing +x around (0, 0) and turned into each facing with exact quarter
// turns. Sprites are light and neutral: the game tints them in the owner's
// colour.
#include "units.h"

#include <cmath>
#include <functional>

#include "parts.h"

namespace qvart {
namespace {

const Rgba kBody(208, 208, 202), kBody2(178, 180, 178), kDark(96, 98, 104), kTrack(72, 72, 76),
    kMetal(150, 152, 158), kGlass(124, 164, 194), kWhite(238, 238, 234), kSkin(226, 196, 164),
    kHelmet(196, 196, 184), kOutline(26, 28, 32), kFoam(236, 244, 250);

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

void wheels(Parts& v, std::initializer_list<double> xs, double half, int frame) {
    for (double x : xs)
        for (int s : {-1, 1}) {
            double y = s < 0 ? -half : half - 3;
            v.push_back(P(box(x - 2.5, y, x + 2.5, y + 3), kTrack));
            v.push_back(P(box(x - 0.5 + (frame ? 1 : -1), y + 0.5, x + 0.5 + (frame ? 1 : -1), y + 2.5), kDark, 0));
        }
}

void barrel(Parts& v, double x0, double y, double len, double w, Rgba c = kMetal) {
    v.push_back(P(box(x0, y - w / 2, x0 + len, y + w / 2), c, w >= 2 ? 1 : 0));
}

void soldier(Parts& v, double x, double y, int frame, Rgba gear, bool rifle = true) {
    double step = frame ? 1.5 : -1.5;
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

void wake(Parts& v, double stern, double half, int frame) {
    double k = frame ? 2 : 0;
    v.push_back(Part{{{stern, -half + 1}, {stern - 5 - k, -half - 1}, {stern - 6 - k, 0}, {stern - 5 - k, half + 1}, {stern, half - 1}},
                     with_alpha(kFoam, 170), 0});
}

void bow_wave(Parts& v, double bow, double half, int frame) {
    double k = frame ? 1 : 0;
    v.push_back(Part{{{bow - 6, -half - 1 - k}, {bow + 1, 0}, {bow - 6, half + 1 + k}, {bow - 4, 0}}, with_alpha(kFoam, 150), 0});
}

void rotor(Parts& v, double cx, double cy, double r, int frame, int blades) {
    double a0 = frame ? M_PI / blades : 0;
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
        v.push_back(P(ell(x - 3.2, y - 1.6, 1.8, 1.5), kMetal));  // fuel tanks
        v.push_back(P(ell(x - 3.2, y + 1.6, 1.8, 1.5), kMetal));
        soldier(v, x, y, (s.frame + i) % 2, kBody, false);
        barrel(v, x + 1, y + 2, 5, 1.6, kDark);
        if (s.variant == 0 && s.frame == 1) v.push_back(Part{circ(x + 7, y + 2, 1.3), Rgba(255, 230, 150), 0});
    }
    if (s.variant == 1) flag(v, 8, 0, s.frame);
    return v;
}

Parts scout(const St& s) {
    Parts v;
    wheels(v, {-6, 6}, 8, s.frame);
    v.push_back(P(rounded_rect_poly(-10, -6, 21, 12, 2.5), kBody));
    v.push_back(P(box(1, -5, 4, 5), kGlass));                 // windscreen
    v.push_back(P(box(-9, -4.5, -2, 4.5), kBody2));          // rear bed
    v.push_back(P(circ(-5, 0, 2.2), kDark));                  // gun ring
    barrel(v, -5, 0, 8, 1.2, kDark);
    v.push_back(P(box(9, -5, 11, -3), kWhite, 0));            // headlights
    v.push_back(P(box(9, 3, 11, 5), kWhite, 0));
    return v;
}

Parts apc(const St& s) {
    Parts v;
    tracks(v, -12, 12, 9, 4, s.frame);
    v.push_back(P({{-11, -7}, {8, -7}, {13, -3}, {13, 3}, {8, 7}, {-11, 7}}, kBody));
    v.push_back(P(box(-9, -4, 5, 4), kBody2));                // troop deck
    v.push_back(P(box(-7, -3, -3, 3), kDark, 0));            // hatches
    v.push_back(P(box(-1, -3, 3, 3), kDark, 0));
    v.push_back(P(circ(8, -3, 1.7), kDark, 0));              // periscope
    return v;
}

Parts light_tank(const St& s) {
    Parts v;
    tracks(v, -11, 11, 8, 4, s.frame);
    v.push_back(P({{-10, -6}, {9, -6}, {11, -4}, {11, 4}, {9, 6}, {-10, 6}}, kBody));
    v.push_back(P(circ(-1, 0, 4.8), kBody2));
    barrel(v, 3, 0, 10, 2);
    v.push_back(P(circ(-2, -1.5, 1.3), kDark, 0));
    return v;
}

Parts heavy_tank(const St& s) {
    Parts v;
    tracks(v, -13, 13, 11, 5, s.frame);
    v.push_back(P({{-12, -8}, {10, -8}, {13, -5}, {13, 5}, {10, 8}, {-12, 8}}, kBody));
    v.push_back(P(box(-11, -6, -7, 6), kBody2));             // engine deck
    v.push_back(P({{-6, -6}, {3, -6}, {6, -3}, {6, 3}, {3, 6}, {-6, 6}}, kBody2));  // turret
    barrel(v, 6, 0, 10, 3);
    v.push_back(P(box(14, -2, 16, 2), kMetal, 0));           // muzzle brake
    v.push_back(P(circ(-2, -2.5, 1.6), kDark, 0));
    return v;
}

Parts artillery(const St& s) {
    Parts v;
    tracks(v, -11, 9, 8, 4, s.frame);
    v.push_back(P(box(-10, -6, 8, 6), kBody));
    v.push_back(P(rounded_rect_poly(-8, -4.5, 9, 9, 2), kBody2));  // gun house
    barrel(v, 0, 0, 14, 1.8);
    v.push_back(P(box(-14, -3, -10, 3), kDark));             // spade
    v.push_back(P(box(3, -5, 7, -3), kDark, 0));
    return v;
}

Parts rocket_launcher(const St& s) {
    Parts v;
    wheels(v, {-8, -2, 7}, 8, s.frame);
    v.push_back(P(box(4, -6, 12, 6), kBody));                // cab
    v.push_back(P(box(8, -5, 11, 5), kGlass));
    v.push_back(P(box(-12, -6, 4, 6), kBody2));              // bed
    v.push_back(P(box(-11, -5, 2, 5), kBody));               // rocket pod
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v.push_back(P(circ(-9 + i * 4.2, -3.2 + j * 3.2, 1.2), kDark, 0));
    return v;
}

Parts anti_air(const St& s) {
    Parts v;
    tracks(v, -11, 11, 8, 4, s.frame);
    v.push_back(P(box(-10, -6, 10, 6), kBody));
    v.push_back(P(circ(-1, 0, 4.5), kBody2));
    barrel(v, 2, -2, 10, 1.2);
    barrel(v, 2, 2, 10, 1.2);
    // Radar dish that turns between the frames.
    v.push_back(P(ell(-8, 0, s.frame ? 1.5 : 2.5, 3.5), kWhite));
    return v;
}

Parts shield_generator(const St& s) {
    Parts v;
    wheels(v, {-7, 7}, 9, s.frame);
    v.push_back(P(rounded_rect_poly(-11, -7, 22, 14, 3), kBody));
    v.push_back(P(circ(-1, 0, 6), kBody2));
    v.push_back(P(circ(-1, 0, 4), kWhite));
    v.push_back(Part{circ(-1, 0, s.frame ? 2.5 : 1.8), Rgba(190, 230, 255), 0});
    for (int k = 0; k < 4; ++k) {  // emitter prongs
        double a = M_PI / 4 + k * M_PI / 2;
        v.push_back(P(circ(-1 + std::cos(a) * 6.5, std::sin(a) * 6.5, 1.3), kDark, 0));
    }
    return v;
}

Parts deployable_portal(const St& s) {
    Parts v;
    tracks(v, -12, 12, 9, 4, s.frame);
    v.push_back(P(box(-11, -7, 11, 7), kBody));
    // The folded portal ring.
    v.push_back(P(circ(-1, 0, 6.5), kMetal));
    v.push_back(Part{circ(-1, 0, 4.3), s.frame ? Rgba(170, 200, 255) : Rgba(140, 170, 240), 0});
    v.push_back(Part{circ(-1, 0, 2), kWhite, 0});
    v.push_back(P(box(8, -4, 11, 4), kGlass, 0));
    return v;
}

Parts warhead_launcher(const St& s) {
    Parts v;
    wheels(v, {-9, -3, 3, 9}, 9, s.frame);
    v.push_back(P(box(7, -6, 14, 6), kBody));                 // cab
    v.push_back(P(box(11, -5, 13, 5), kGlass));
    v.push_back(P(box(-13, -7, 7, 7), kBody2));               // carrier bed
    v.push_back(P(box(-12, -2, 6, 2), kDark));                // launch rail
    if (s.variant != 2) {
        // The warhead itself: long body, pointed nose and fins.
        v.push_back(P({{-12, -2.5}, {2, -2.5}, {6, 0}, {2, 2.5}, {-12, 2.5}}, kWhite));
        v.push_back(P({{-12, -2.5}, {-9, -2.5}, {-12, -5.5}}, kMetal, 0));
        v.push_back(P({{-12, 2.5}, {-9, 2.5}, {-12, 5.5}}, kMetal, 0));
        v.push_back(P(box(-4, -2.5, -3, 2.5), kDark, 0));
    } else {
        // Reloading: empty rail with a crane arm swung out.
        v.push_back(P(box(-6, -1, -4, 1), kMetal, 0));
        v.push_back(P({{-5, 0}, {-9, -8}, {-7.5, -8.5}, {-3.5, 0}}, kMetal));
        v.push_back(P(circ(-8.5, -8.5, 1.5), kDark, 0));
    }
    return v;
}

Parts t_copter(const St& s) {
    Parts v;
    v.push_back(P(box(-13, -1.2, -4, 1.2), kBody2));          // tail boom
    v.push_back(P(box(-13, -3.5, -11, 3.5), kBody2));         // tail fin
    v.push_back(P(rounded_rect_poly(-6, -4.5, 16, 9, 3.5), kBody));
    v.push_back(P(ell(7, 0, 2.5, 3), kGlass));
    v.push_back(P(box(-4, -3, 3, 3), kBody2, 0));             // cargo roof
    rotor(v, 2, 0, 12, s.frame, 2);
    rotor(v, -12, 0, 3.2, 1 - s.frame, 1);
    return v;
}

Parts gunship(const St& s) {
    Parts v;
    v.push_back(P({{-13, -1}, {-3, -1.5}, {-3, 1.5}, {-13, 1}}, kBody2));
    v.push_back(P(box(-14, -3, -12, 3), kBody2));
    v.push_back(P(box(-3, -7, 1, 7), kBody2));                // stub wings
    for (int sgn : {-1, 1}) v.push_back(P(box(-4, sgn * 6 - 1, 3, sgn * 6 + 1), kDark, 0));  // rocket pods
    v.push_back(P({{-5, -3}, {6, -2.5}, {10, 0}, {6, 2.5}, {-5, 3}}, kBody));
    v.push_back(P(ell(6, 0, 2.2, 1.8), kGlass));
    barrel(v, 9, 0, 4, 1, kDark);
    rotor(v, 0, 0, 11, s.frame, 2);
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
    Parts v;
    wake(v, -13, 7, s.frame);
    bow_wave(v, 13, 8, s.frame);
    v.push_back(P({{-13, -8}, {10, -8}, {13, -6}, {13, 6}, {10, 8}, {-13, 8}}, kBody));
    v.push_back(P(box(-7, -6, 9, 6), kBody2));               // open well deck
    v.push_back(P(box(10, -6, 13, 6), kMetal));              // bow ramp
    v.push_back(P(box(-13, -5, -8, 5), kWhite));             // wheelhouse
    v.push_back(P(box(-11, -3, -9, 3), kGlass, 0));
    return v;
}

Parts patrol_boat(const St& s) {
    Parts v;
    wake(v, -11, 4, s.frame);
    bow_wave(v, 13, 5, s.frame);
    v.push_back(P({{-11, -5}, {5, -5}, {13, 0}, {5, 5}, {-11, 5}}, kBody));
    v.push_back(P(box(-5, -3, 2, 3), kWhite));               // cabin
    v.push_back(P(box(0, -2.5, 2, 2.5), kGlass, 0));
    v.push_back(P(circ(6, 0, 1.8), kDark, 0));               // gun
    barrel(v, 6, 0, 5, 1, kDark);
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
    Parts v;
    wake(v, -14, 5, s.frame);
    bow_wave(v, 15, 6, s.frame);
    v.push_back(P({{-14, -5}, {6, -6}, {15, 0}, {6, 6}, {-14, 5}}, kBody));
    v.push_back(P(box(-6, -3.5, 3, 3.5), kWhite));           // superstructure
    v.push_back(P(circ(-3, 0, 1.6), kDark, 0));              // funnel
    v.push_back(P(circ(7, 0, 2.6), kBody2));                 // fore turret
    barrel(v, 8, 0, 5, 1.2);
    v.push_back(P(circ(-10, 0, 2.4), kBody2));               // aft turret
    barrel(v, -12, 0, -4, 1.2);
    return v;
}

Parts battleship(const St& s) {
    Parts v;
    wake(v, -15, 7, s.frame);
    bow_wave(v, 16, 8, s.frame);
    v.push_back(P({{-15, -7}, {7, -8}, {16, 0}, {7, 8}, {-15, 7}}, kBody));
    v.push_back(P(box(-6, -4.5, 2, 4.5), kWhite));           // bridge tower
    v.push_back(P(circ(-3, 0, 2.2), kDark, 0));              // funnel
    for (double x : {6.0, 11.0}) {                           // two fore turrets
        v.push_back(P(circ(x - 1, 0, 2.8), kBody2));
        barrel(v, x, -1, 5, 1);
        barrel(v, x, 1, 5, 1);
    }
    v.push_back(P(circ(-10, 0, 3), kBody2));                 // aft turret
    barrel(v, -11, -1, -5, 1);
    barrel(v, -11, 1, -5, 1);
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
    Image unit = render(type, s, 0, 3, 96, -M_PI / 5);
    // The portrait is not tinted by the game, so it gets a light coat of paint.
    Rgba paint = k == AIR ? Rgba(196, 206, 222) : (k == SEA ? Rgba(190, 196, 206) : Rgba(172, 178, 136));
    for (int y = 0; y < unit.h(); ++y)
        for (int x = 0; x < unit.w(); ++x) {
            Rgba c = unit.get(x, y);
            if (c.a > 0 && c.r > 120) unit.set(x, y, with_alpha(mix(c, paint, 0.45), c.a));
        }
    card.blit(unit, 2, 4);
    // Subtle vignette and a double frame.
    card.stroke_poly_aa(frame, 2, Rgba(30, 32, 36));
    card.stroke_poly_aa(rounded_rect_poly(3, 3, S - 6, S - 6, 6.5), 1, Rgba(255, 255, 255, 90));
    return card;
}

}  // namespace qvart
