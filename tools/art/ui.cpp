// Screens, panels and icons: the miscellaneous set, the side panel set and
// the army emblems. The layouts follow the positions where the game draws
// its own buttons and texts over these pictures.
#include "ui.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "fx.h"
#include "parts.h"
#include "text.h"
#include "tiles.h"
#include "units.h"

namespace qvart {
namespace {

// kShadow has an alpha of 170, about two thirds opaque, so the background still shows through the
// shadow that heading draws. kInk is the dark text colour for captions on light plates and kWhite
// the usual one on dark plates.
const Rgba kInk(24, 26, 32), kWhite(250, 250, 246), kAmber(255, 196, 72), kSteel(54, 62, 74), kSteelD(30, 36, 46),
    kSteelL(96, 108, 124), kShadow(0, 0, 0, 170);

// Sets each pixel outright instead of blending, so callers run it first on a fresh image; a later
// call would wipe the drawing. Dividing by h - 1 makes the last row reach bot exactly: in a 600
// row image, row 599 gives 599 / 599 = 1. The std::max keeps a one row image from dividing by
// zero.
void vgrad(Image& img, Rgba top, Rgba bot) {
    for (int y = 0; y < img.h(); ++y) {
        Rgba c = mix(top, bot, static_cast<double>(y) / std::max(1, img.h() - 1));
        for (int x = 0; x < img.w(); ++x) img.set(x, y, c);
    }
}

// Faint flat-topped hexagon lattice.
void hex_lattice(Image& img, double r, Rgba c, double ox = 0, double oy = 0) {
    // Flat-topped hexagons of radius r interlock when columns stand 1.5 r apart and rows sqrt(3) r
    // apart. For r = 26 that is 39 and about 45 pixels. Changing one factor without the other
    // opens gaps or makes the cells overlap.
    double w = 1.5 * r, h = std::sqrt(3.0) * r;
    for (int col = -1; col * w < img.w() + r; ++col)
        for (int row = -1; row * h < img.h() + h; ++row) {
            // Odd columns drop by half a cell, which is what makes the hexagons interlock. The
            // test also holds for column -1, where the loop starts so that cells cut by the left
            // edge are drawn. Neighbours share an edge, so inner edges are stroked twice and a
            // translucent colour looks stronger there than its alpha suggests.
            double cx = ox + col * w, cy = oy + row * h + ((col & 1) ? h / 2 : 0);
            img.stroke_poly_aa(regular_poly(cx, cy, r, 6, 0), 1.0, c);
        }
}

// Changes the brightness of what is already in the image, so it belongs after the drawing it
// should roughen. Taking 0.5 off the noise lets it both lighten and darken. The old alpha is put
// back, so transparency is left as it was.
void grain(Image& img, double amount, uint32_t seed) {
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x) {
            Rgba c = img.get(x, y);
            double n = fbm(x, y, 64, 3, seed, 0) - 0.5;
            img.set(x, y, with_alpha(shade(c, n * amount), c.a));
        }
}

// Darkens by distance from the centre, measured in half widths and half heights, so the falloff is
// an ellipse that fits any image shape. The middle of an edge has d = 1 and a corner about 1.41.
// Up to 0.55 nothing changes; with amount 0.6 a corner gets a shade of about -0.6 * 0.86 = -0.52.
void vignette(Image& img, double amount) {
    double cx = img.w() / 2.0, cy = img.h() / 2.0;
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x) {
            double d = std::hypot((x - cx) / cx, (y - cy) / cy);
            Rgba c = img.get(x, y);
            img.set(x, y, with_alpha(shade(c, -amount * std::max(0.0, d - 0.55)), c.a));
        }
}

// Draws from back to front: shadow, body, border, then a thin light line inside the border. The
// shadow reaches 3 pixels right and 4 pixels below the given box, so an image as large as the
// panel cuts it off. With a translucent fill the shadow also shows through the body. The inner
// radius shrinks by 2 to follow the border, but not below 1.
void panel(Image& img, double x, double y, double w, double h, Rgba fill, Rgba border, double r = 6) {
    img.fill_poly_aa(rounded_rect_poly(x + 3, y + 4, w, h, r), Rgba(0, 0, 0, 90));
    img.fill_poly_aa(rounded_rect_poly(x, y, w, h, r), fill);
    img.stroke_poly_aa(rounded_rect_poly(x + 0.5, y + 0.5, w - 1, h - 1, r), 1.5, border);
    img.stroke_poly_aa(rounded_rect_poly(x + 2.5, y + 2.5, w - 5, h - 5, std::max(1.0, r - 2)), 1, Rgba(255, 255, 255, 40));
}

// Draws the text twice, the shadow first and 2 pixels down and right, so that the coloured copy
// lies on top. The last argument grows with the size: 24 pixel text passes 1.0 and 12 pixel text
// 0.5.
void heading(Image& img, const Font& f, int x, int y, const std::string& s, int px, Rgba c, Align al = Align::Left) {
    f.draw(img, x + 2, y + 2, s, px, kShadow, al, px / 24.0);
    f.draw(img, x, y, s, px, c, al, px / 24.0);
}

// A distant range of hills: y of the ridge for each x, from 1D noise.
void ridge(Image& img, double base, double amp, double scale, uint32_t seed, const std::function<Rgba(int, int)>& col) {
    for (int x = 0; x < img.w(); ++x) {
        // Noise lifts the ridge above base by up to about amp. With base 430 and amp 110, a noise
        // value of 1 puts the top at 320, and 0 leaves it at 430. The second coordinate stays 0,
        // so the height depends on x alone.
        double top = base - amp * fbm(x, 0, scale, 4, seed, 0);
        // Each column is filled from the ridge to the bottom of the image, so later ranges cover
        // the feet of earlier ones and callers must go from far to near. The clamp to 0 keeps a
        // ridge taller than the image from starting at a negative row.
        for (int y = std::max(0, static_cast<int>(top)); y < img.h(); ++y) img.blend(x, y, col(x, y));
    }
}

// Silhouette of a tank facing left or right, for the scenery.
void tank_silhouette(Image& img, double x, double y, double s, bool right, Rgba c) {
    // Only the horizontal offsets are multiplied by d, which mirrors the shape about x. The y
    // passed in is the ground line under the tracks, and the parts rise from it with negative
    // offsets. At scale 2.2 and x = 120, facing right, the barrel ends at 120 + 34 * 2.2 = 194.8.
    double d = right ? 1 : -1;
    auto P = [&](double px, double py) { return Vec{x + d * px * s, y + py * s}; };
    img.fill_poly_aa({P(-20, 0), P(20, 0), P(24, -6), P(-24, -6)}, c);        // tracks
    img.fill_poly_aa({P(-22, -6), P(22, -6), P(18, -13), P(-20, -13)}, c);    // hull
    img.fill_poly_aa({P(-10, -13), P(8, -13), P(6, -20), P(-8, -20)}, c);     // turret
    img.fill_poly_aa({P(6, -17.5), P(34, -18.5), P(34, -16), P(6, -15)}, c);  // barrel
}

// The outline is given in offsets from (x, y), scaled by s, with the nose at +22. There is no
// mirroring here as there is for the tank, so the plane faces right. The parts overlap, so a
// translucent colour comes out denser near the wing roots.
void plane_silhouette(Image& img, double x, double y, double s, Rgba c) {
    auto P = [&](double px, double py) { return Vec{x + px * s, y + py * s}; };
    img.fill_poly_aa({P(-18, 0), P(16, -1), P(22, 0), P(16, 1.5), P(-18, 2)}, c);
    img.fill_poly_aa({P(-2, 0), P(-10, 12), P(-6, 12), P(6, 1)}, c);
    img.fill_poly_aa({P(-2, 0), P(-8, -6), P(-5, -6), P(6, 0)}, c);
    img.fill_poly_aa({P(-16, 0), P(-20, -6), P(-17, -6), P(-12, 0)}, c);
}

// Dusk battlefield: the title screen and the credits backdrop.
Image battlefield(uint32_t seed, bool bright) {
    // Painted strictly from back to front: sky, glow, sun, stars, ranges of hills, vehicles,
    // beams. Grain and vignette come last so that they affect the finished scene. The seed drives
    // the stars, hills and grain, so the same arguments give the same picture again.
    Image img(800, 600);
    vgrad(img, Rgba(14, 18, 42), bright ? Rgba(180, 96, 60) : Rgba(120, 64, 56));
    // Glow of the setting sun low on the horizon.
    img.fill_fn([&](int x, int y) {
        // Dividing the horizontal distance by 1.6 stretches the glow sideways. It fades
        // exponentially: at d = 140 the bright version has k = 0.9 / e, about 0.33, which becomes
        // an alpha of 84.
        double d = std::hypot((x - 250) / 1.6, y - 470);
        double k = std::exp(-d / 140) * (bright ? 0.9 : 0.6);
        return Rgba(255, 170, 90, static_cast<int>(255 * std::min(1.0, k)));
    });
    img.fill_poly_aa(ellipse_poly(250, 460, 34, 34, 48), Rgba(255, 214, 150, 230));
    // Stars in the upper sky.
    for (int i = 0; i < 140; ++i) {
        // The second argument of hnoise separates the three values of one star: 0 for x, 1 for y
        // and 2 for its brightness. Reusing a number would tie two of them together and line the
        // stars up in a pattern.
        int x = static_cast<int>(hnoise(i, 0, seed) * 800), y = static_cast<int>(hnoise(i, 1, seed) * 300);
        // Stars fade towards the horizon. At the top the alpha lies between 60 and 200; near y =
        // 300 the factor approaches 0 and it settles at about 60.
        img.blend(x, y, Rgba(255, 255, 255, static_cast<int>(60 + 140 * hnoise(i, 2, seed) * (1 - y / 300.0))));
    }
    // The ranges are drawn from the farthest to the nearest, each lower, flatter and darker than
    // the one before. Each has its own seed offset, since a shared seed would make their outlines
    // move together. The colour ramp starts at y = 320, the height the peaks reach when the noise
    // is 1.
    ridge(img, 430, 110, 220, seed + 1, [](int, int y) { return mix(Rgba(70, 46, 70), Rgba(54, 36, 56), (y - 320) / 200.0); });
    ridge(img, 480, 70, 140, seed + 2, [](int, int) { return Rgba(38, 28, 42); });
    ridge(img, 540, 40, 90, seed + 3, [](int, int) { return Rgba(20, 16, 24); });
    tank_silhouette(img, 120, 560, 2.2, true, Rgba(10, 8, 12));
    tank_silhouette(img, 300, 548, 1.3, true, Rgba(14, 11, 16));
    plane_silhouette(img, 470, 180, 2.0, Rgba(16, 14, 26, 230));
    plane_silhouette(img, 530, 150, 1.3, Rgba(16, 14, 26, 200));
    plane_silhouette(img, 420, 130, 1.0, Rgba(16, 14, 26, 180));
    // Searchlight beams.
    for (int k = 0; k < 2; ++k) {
        // The beams start on the bottom edge at x = 60 and x = 620. Negative angles point upwards
        // because y grows downwards. A length of 900 puts the far end outside the 800 x 600 image
        // in both cases, so the blunt end of the triangle is not seen.
        double bx = 60 + k * 560, by = 600;
        double a = -1.25 + k * 0.55;
        Poly beam = {{bx, by}, {bx + std::cos(a - 0.05) * 900, by + std::sin(a - 0.05) * 900},
                     {bx + std::cos(a + 0.05) * 900, by + std::sin(a + 0.05) * 900}};
        img.fill_poly_aa(beam, Rgba(220, 230, 255, 22));
    }
    grain(img, 0.12, seed + 9);
    vignette(img, 0.6);
    return img;
}

// The gradient overwrites the image and so must come first. The lattice goes on before grain and
// vignette, which then break up and darken its lines together with the plate. Callers add their
// text and panels to the result, so those stay crisp.
Image steel_background(uint32_t seed, Rgba top, Rgba bot) {
    Image img(800, 600);
    vgrad(img, top, bot);
    hex_lattice(img, 26, Rgba(255, 255, 255, 14));
    grain(img, 0.18, seed);
    vignette(img, 0.7);
    return img;
}

// A small picture for the slots that misc_pictures does not fill, so that they hold an image with
// a real size.
Image placeholder() { return Image(8, 8); }

// --- hexagons of the title menu -----------------------------------------

Poly big_hex(double x, double y) {
    // The right corner is cut into a short upright edge between y + 92.06 and y + 108.3, so the
    // outline has seven points and is not regular. title_foreground and highlight_hex both take
    // their shape from here, which keeps the highlight congruent with the button.
    return {{x, y + 100}, {x + 60, y}, {x + 172, y}, {x + 230, y + 92.06}, {x + 230, y + 108.3}, {x + 175, y + 200}, {x + 60, y + 200}};
}

Poly small_hex(double x, double y) {
    return {{x, y + 56}, {x + 31, y}, {x + 100, y}, {x + 130.4, y + 56}, {x + 100, y + 112}, {x + 31, y + 113}};
}

// cx and cy place the caption only; the hexagon itself comes from p, so both must be moved
// together. The steps are shadow, body, rim, inner gold line and text, each covering part of the
// one before.
void menu_hex(Image& img, const Font& f, const Poly& p, double cx, double cy, const std::string& label, int px) {
    Poly sh = p;
    for (Vec& v : sh) v = {v.x + 4, v.y + 5};
    img.fill_poly_aa(sh, Rgba(0, 0, 0, 110));
    // The extreme start values make the first corner replace both limits. The gradient then runs
    // over the real height of the polygon, whichever hexagon is passed. The polygon must have some
    // height, since the difference y1 - y0 is a divisor.
    double y0 = 1e9, y1 = -1e9;
    for (const Vec& v : p) {
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    img.fill_poly_fn(p, [&](int, int y) {
        double t = (y - y0) / (y1 - y0);
        return with_alpha(mix(Rgba(70, 84, 104), Rgba(26, 32, 44), t), 225);
    }, true);
    img.stroke_poly_aa(p, 3, Rgba(20, 24, 30, 230));
    Poly inner;
    double mx = 0, my = 0;
    for (const Vec& v : p) {
        mx += v.x / p.size();
        my += v.y / p.size();
    }
    // Pulls each corner 8 percent towards the average of the corners, which gives a smaller copy
    // with the same shape. The average depends on how the corners are spread, so it need not be
    // the exact middle of the box.
    for (const Vec& v : p) inner.push_back({mx + (v.x - mx) * 0.92, my + (v.y - my) * 0.92});
    img.stroke_poly_aa(inner, 1.5, Rgba(255, 200, 90, 150));
    // The text's y is lifted by 0.6 of its size to centre it on cy by eye. For Hotseat that is 196
    // - 22 * 0.6 = 182.8, cut to 182.
    heading(img, f, static_cast<int>(cx), static_cast<int>(cy - px * 0.6), label, px, kWhite, Align::Centre);
}

// Builds the hexagon at the origin of its own image with the same outline functions as the title
// menu. The fill and the soft inner ring use the true corners; only the bright rim, drawn last,
// uses corners moved inwards.
Image highlight_hex(bool big) {
    Image img(big ? 230 : 165, big ? 200 : 113);
    Poly p = big ? big_hex(0, 0) : small_hex(0, 0);
    img.fill_poly_aa(p, Rgba(255, 214, 120, 70));
    Poly inner;
    double mx = 0, my = 0;
    for (const Vec& v : p) {
        mx += v.x / p.size();
        my += v.y / p.size();
    }
    for (const Vec& v : p) inner.push_back({mx + (v.x - mx) * 0.9, my + (v.y - my) * 0.9});
    img.stroke_poly_aa(inner, 4, Rgba(255, 220, 130, 120));
    // The rim is 3 pixels wide and centred on its path, so a corner on the image edge would lose
    // half of it. Keeping the corners 1.5 pixels inside avoids this: in the large picture the
    // point (230, 92.06) moves to (228.5, 92.06). The inner ring must be computed before this
    // step, as p is changed in place.
    for (Vec& v : p) v = {std::clamp(v.x, 1.5, img.w() - 1.5), std::clamp(v.y, 1.5, img.h() - 1.5)};
    img.stroke_poly_aa(p, 3, Rgba(255, 236, 170, 255));
    return img;
}

Image title_foreground(const Font& f) {
    Image img(800, 600);
    // Logo.
    heading(img, f, 40, 80, "QUORVANE", 52, Rgba(255, 226, 150));
    f.draw(img, 44, 146, "TACTICAL WARFARE ON LAND, SEA AND AIR", 14, Rgba(255, 255, 255, 210), Align::Left, 0.5);
    img.fill_rect(44, 172, 300, 2, Rgba(255, 196, 72, 200));
    // Each button's position appears twice, once for the outline and once for the caption. The
    // offsets to the caption's centre are (116, 100) for large hexagons and (65, 56) for small
    // ones. Change both when moving a button, and the text size when a longer label needs to fit.
    menu_hex(img, f, big_hex(381, 96), 381 + 116, 96 + 100, "Hotseat", 22);
    menu_hex(img, f, big_hex(556, 199), 556 + 116, 199 + 100, "Options", 22);
    menu_hex(img, f, big_hex(380, 299), 380 + 116, 299 + 100, "Network Game", 20);
    menu_hex(img, f, small_hex(583, 81), 583 + 65, 81 + 56, "Load Game", 15);
    menu_hex(img, f, small_hex(581, 402), 581 + 65, 402 + 56, "Quit", 16);
    menu_hex(img, f, small_hex(305, 240), 305 + 65, 240 + 56, "Map Editor", 15);
    return img;
}

Image floating_icon() {
    Image img(40, 40);
    img.fill_fn([](int x, int y) {
        // Adding 0.5 measures from pixel centres, which keeps the glow symmetric in an image of
        // even size. The alpha falls with the square of the remaining distance and reaches 0 at
        // radius 20: at half the radius it is 120 * 0.25 = 30.
        double d = std::hypot(x + 0.5 - 20, y + 0.5 - 20) / 20;
        return Rgba(255, 220, 150, static_cast<int>(120 * std::max(0.0, 1 - d) * std::max(0.0, 1 - d)));
    });
    img.stroke_poly_aa(regular_poly(20, 20, 11, 6, 0), 1.5, Rgba(255, 236, 190, 200));
    img.fill_poly_aa(regular_poly(20, 20, 5, 5, -M_PI / 2), Rgba(255, 250, 230, 230));
    return img;
}

// --- army emblems, team pictures, marks ----------------------------------

Poly shield_poly(double x, double y, double w, double h) {
    // Walks round the outline in one direction: top edge, right side down to 55 percent of the
    // height, right curve to the tip, left curve back up. For the emblem's 52 x 64 shield at (14,
    // 8) the sides end at y = 43.2 and the tip is (40, 72).
    Poly p = {{x, y}, {x + w, y}, {x + w, y + h * 0.55}};
    for (int i = 1; i < 12; ++i) {
        double t = i / 12.0;
        p.push_back({x + w - w / 2 * t, y + h * 0.55 + h * 0.45 * std::sin(t * M_PI / 2)});
    }
    p.push_back({x + w / 2, y + h});
    // Counts down so that the points continue from the tip towards the left side. Counting up
    // would jump to the far end of the curve and make the outline cross itself. Both loops leave
    // out t = 0 and t = 1, because the side ends and the tip are added separately.
    for (int i = 11; i >= 1; --i) {
        double t = i / 12.0;
        p.push_back({x + w / 2 * t, y + h * 0.55 + h * 0.45 * std::sin(t * M_PI / 2)});
    }
    p.push_back({x, y + h * 0.55});
    return p;
}

}  // namespace

// army must be 0, 1 or 2, because it indexes the colour tables directly. The background, lattice
// and shield are common to the three; only the colours and the mark in the middle depend on the
// army.
Image army_emblem(int army) {
    Image img(80, 80);
    static const Rgba bg[3][2] = {{Rgba(110, 20, 24), Rgba(60, 10, 14)}, {Rgba(24, 50, 120), Rgba(12, 26, 66)},
                                  {Rgba(26, 86, 40), Rgba(12, 46, 22)}};
    static const Rgba fg[3] = {Rgba(230, 60, 50), Rgba(70, 130, 230), Rgba(70, 170, 80)};
    img.fill_poly_fn(rect_poly(0, 0, 80, 80), [&](int, int y) { return mix(bg[army][0], bg[army][1], y / 80.0); }, false);
    hex_lattice(img, 10, Rgba(255, 255, 255, 18));
    Poly sh = shield_poly(14, 8, 52, 64);
    Poly shs = sh;
    for (Vec& v : shs) v = {v.x + 3, v.y + 3};
    img.fill_poly_aa(shs, Rgba(0, 0, 0, 120));
    // Lights the shield from the upper left. The shade is 0 where x + y = 80, positive before and
    // negative after: the corner (14, 8) gets about +0.18 and the point (66, 44) about -0.09.
    img.fill_poly_fn(sh, [&](int x, int y) { return shade(fg[army], 0.25 - (x + y) / 320.0); }, true);
    img.stroke_poly_aa(sh, 3, Rgba(250, 236, 200));
    Rgba mark(255, 246, 226);
    if (army == 0) {
        // Crimson: a flame over crossed blades.
        img.line_aa(26, 56, 54, 22, 3, Rgba(60, 14, 14));
        img.line_aa(54, 56, 26, 22, 3, Rgba(60, 14, 14));
        img.fill_poly_aa({{40, 16}, {47, 30}, {50, 42}, {44, 54}, {40, 57}, {36, 54}, {30, 42}, {33, 30}}, mark);
        img.fill_poly_aa({{40, 30}, {44, 42}, {40, 52}, {36, 42}}, Rgba(255, 170, 60));
    } else if (army == 1) {
        // Cobalt: a winged bolt.
        img.fill_poly_aa({{44, 14}, {30, 40}, {40, 40}, {34, 62}, {52, 32}, {42, 32}, {50, 14}}, mark);
        img.fill_poly_aa({{18, 28}, {32, 34}, {30, 38}, {20, 34}}, Rgba(200, 220, 255));
        img.fill_poly_aa({{62, 28}, {50, 34}, {52, 38}, {60, 34}}, Rgba(200, 220, 255));
    } else {
        // Pine: a pine tree.
        img.fill_poly_aa({{40, 14}, {52, 32}, {46, 32}, {56, 46}, {48, 46}, {58, 58}, {22, 58}, {32, 46}, {24, 46}, {34, 32}, {28, 32}}, mark);
        img.fill_rect(37, 58, 6, 6, Rgba(120, 80, 40));
    }
    img.stroke_poly_aa(rect_poly(1, 1, 78, 78), 2, Rgba(0, 0, 0, 160));
    return img;
}

namespace {

// team counts from 0 to 3 and indexes the colour table, while the number shown is one higher, so
// team 0 reads as 1. The hexagon's rim uses a lighter shade of the same colour, so a new team
// needs only one table entry.
Image team_picture(const Font& f, int team) {
    Image img(40, 40);
    static const Rgba col[4] = {Rgba(220, 70, 60), Rgba(70, 120, 220), Rgba(80, 170, 80), Rgba(220, 180, 50)};
    img.fill_poly_aa(rounded_rect_poly(1, 1, 38, 38, 6), Rgba(32, 36, 44));
    img.fill_poly_aa(regular_poly(20, 21, 16, 6, 0), shade(col[team], -0.1));
    img.stroke_poly_aa(regular_poly(20, 21, 16, 6, 0), 2, shade(col[team], 0.5));
    heading(img, f, 20, 9, std::to_string(team + 1), 20, kWhite, Align::Centre);
    img.stroke_poly_aa(rounded_rect_poly(1, 1, 38, 38, 6), 1.5, Rgba(200, 200, 200));
    return img;
}

Image defeated_mark(const Font& f) {
    Image img(80, 80);
    img.fill_rect(0, 0, 80, 80, Rgba(20, 20, 24, 150));
    // Both dark bars are drawn before both red ones. The difference between 9 and 5 leaves a dark
    // rim of 2 pixels on each side, and in this order no dark rim cuts across the red where the
    // bars meet.
    img.line_aa(10, 10, 70, 70, 9, Rgba(120, 0, 0, 230));
    img.line_aa(70, 10, 10, 70, 9, Rgba(120, 0, 0, 230));
    img.line_aa(10, 10, 70, 70, 5, Rgba(230, 40, 30));
    img.line_aa(70, 10, 10, 70, 5, Rgba(230, 40, 30));
    img.fill_poly_aa(rect_poly(4, 31, 72, 18), Rgba(0, 0, 0, 200));
    f.draw(img, 40, 33, "DEFEATED", 12, kWhite, Align::Centre, 0.6);
    return img;
}

Image ready_mark() {
    Image img(40, 40);
    img.fill_poly_aa(ellipse_poly(20, 20, 17, 17, 32), Rgba(30, 120, 50));
    img.stroke_poly_aa(ellipse_poly(20, 20, 17, 17, 32), 2, Rgba(200, 255, 200));
    // The final false leaves the line open. Closed, the tick would gain a third stroke from its
    // end back to its start and become a triangle.
    img.stroke_poly_aa({{11, 21}, {18, 28}, {30, 13}}, 4.5, kWhite, false);
    return img;
}

Image random_army(const Font& f) {
    Image img(80, 80);
    img.fill_poly_fn(rect_poly(0, 0, 80, 80), [](int x, int y) { return mix(Rgba(70, 70, 78), Rgba(36, 36, 44), (x + y) / 160.0); }, false);
    hex_lattice(img, 10, Rgba(255, 255, 255, 18));
    Poly sh = shield_poly(14, 8, 52, 64);
    // The shield split into the three army colours.
    img.fill_poly_aa(sh, Rgba(120, 120, 128));
    // Neighbouring slices share their slanted edges, from (32, 8) to (26, 74) and from (50, 8) to
    // (54, 74), so a change to one slice must be made in the next as well. The shield's rim is
    // stroked afterwards and covers the joints along the top.
    img.fill_poly_aa({{14, 8}, {32, 8}, {26, 74}, {14, 44}}, Rgba(200, 60, 50, 200));
    img.fill_poly_aa({{32, 8}, {50, 8}, {54, 74}, {26, 74}}, Rgba(60, 110, 210, 200));
    img.fill_poly_aa({{50, 8}, {66, 8}, {66, 44}, {54, 74}}, Rgba(60, 160, 70, 200));
    img.stroke_poly_aa(sh, 3, Rgba(250, 236, 200));
    heading(img, f, 40, 18, "?", 38, kWhite, Align::Centre);
    img.stroke_poly_aa(rect_poly(1, 1, 78, 78), 2, Rgba(0, 0, 0, 160));
    return img;
}

Image net_icon(const Font& f) {
    Image img(80, 32);
    img.fill_poly_aa(rounded_rect_poly(1, 1, 78, 30, 6), Rgba(20, 30, 50, 210));
    img.stroke_poly_aa(rounded_rect_poly(1, 1, 78, 30, 6), 1.5, Rgba(120, 190, 255));
    // Two linked nodes.
    img.line_aa(12, 20, 28, 10, 2, Rgba(160, 220, 255));
    img.fill_poly_aa(ellipse_poly(12, 20, 4, 4), Rgba(200, 240, 255));
    img.fill_poly_aa(ellipse_poly(28, 10, 4, 4), Rgba(200, 240, 255));
    f.draw(img, 38, 8, "WAIT", 12, kWhite, Align::Left, 0.5);
    return img;
}

Image wait_icon() {
    Image img(40, 48);
    std::vector<Part> p = {
        {rect_poly(6, 2, 28, 5), Rgba(190, 150, 90)},
        {rect_poly(6, 41, 28, 5), Rgba(190, 150, 90)},
        {{{9, 7}, {31, 7}, {22, 24}, {31, 41}, {9, 41}, {18, 24}}, Rgba(200, 226, 240)},
        {{{13, 12}, {27, 12}, {20, 22}}, Rgba(236, 200, 120), 0},
        {{{20, 30}, {28, 39}, {12, 39}}, Rgba(236, 200, 120), 0},
    };
    draw_parts(img, p);
    img.outline(Rgba(24, 24, 30));
    return img;
}

Image ai_badge(const Font& f) {
    Image img(40, 40);
    img.fill_poly_aa(rounded_rect_poly(6, 6, 28, 28, 4), Rgba(40, 46, 58));
    for (int i = 0; i < 4; ++i) {
        // The pins stand 6.5 pixels apart and are cut to whole pixels: 10, 16, 23 and 29. One
        // value serves the four sides, as a column for the top and bottom pins and as a row for
        // the left and right ones.
        double p = 10 + i * 6.5;
        img.fill_rect(static_cast<int>(p), 2, 2, 4, Rgba(200, 200, 200));
        img.fill_rect(static_cast<int>(p), 34, 2, 4, Rgba(200, 200, 200));
        img.fill_rect(2, static_cast<int>(p), 4, 2, Rgba(200, 200, 200));
        img.fill_rect(34, static_cast<int>(p), 4, 2, Rgba(200, 200, 200));
    }
    img.stroke_poly_aa(rounded_rect_poly(6, 6, 28, 28, 4), 1.5, Rgba(140, 220, 255));
    heading(img, f, 20, 12, "AI", 13, Rgba(160, 230, 255), Align::Centre);
    return img;
}

Image lobby_arrow(bool up) {
    Image img(50, 84);
    img.fill_poly_aa(rounded_rect_poly(1, 1, 48, 82, 8), Rgba(40, 48, 62, 230));
    img.stroke_poly_aa(rounded_rect_poly(1, 1, 48, 82, 8), 2, Rgba(150, 170, 200));
    // The two outlines mirror each other about y = 42, the middle of the 84 pixel plate, so
    // matching heights add up to 84: 16 and 68, 40 and 44, 66 and 18. Keep that sum when reshaping
    // the arrow.
    Poly a = up ? Poly{{25, 16}, {42, 40}, {32, 40}, {32, 66}, {18, 66}, {18, 40}, {8, 40}}
                : Poly{{25, 68}, {42, 44}, {32, 44}, {32, 18}, {18, 18}, {18, 44}, {8, 44}};
    img.fill_poly_aa(a, Rgba(255, 214, 120));
    img.stroke_poly_aa(a, 1.5, Rgba(60, 40, 10));
    return img;
}

// --- full screens -------------------------------------------------------

Image intro_picture(const Font& f) {
    Image img = battlefield(301, true);
    // A translucent black layer mutes the bright scene before the title goes on, so that the light
    // text stands out. Drawn later, it would dim the text too.
    img.fill_rect(0, 0, 800, 600, Rgba(0, 0, 0, 70));
    heading(img, f, 400, 200, "QUORVANE", 88, Rgba(255, 226, 150), Align::Centre);
    img.fill_rect(200, 310, 400, 2, Rgba(255, 196, 72, 220));
    f.draw(img, 400, 326, "A turn-based war of armies, tanks, ships and planes", 16, kWhite, Align::Centre, 0.3);
    f.draw(img, 400, 560, "Made by the Quorvane team", 12, Rgba(255, 255, 255, 180), Align::Centre);
    return img;
}

Image options_background(const Font& f) {
    Image img = steel_background(311, Rgba(30, 40, 58), Rgba(12, 16, 26));
    // Above the Back button at (10, 575), which would cover the foot of the letters.
    heading(img, f, 20, 536, "Options", 26, Rgba(255, 226, 150));
    // Bands behind the groups of settings.
    for (int y : {0, 105, 190, 230, 280, 345}) img.fill_rect(0, y, 800, 1, Rgba(255, 255, 255, 26));
    return img;
}

Image load_background(const Font& f) {
    Image img = steel_background(321, Rgba(44, 38, 30), Rgba(16, 14, 12));
    // A campaign map lying on the table, drawn in faded ink.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Drawing only where smooth noise passes close to 0.5 gives thin winding curves like
            // the height lines of a map. The limit 0.006 sets their thickness: lines are thin
            // where the noise is steep and broader where it is flat.
            double n = fbm(x, y, 120, 4, 322, 0);
            if (std::fabs(n - 0.5) < 0.006) img.blend(x, y, Rgba(220, 200, 160, 60));
        }
    heading(img, f, 20, 536, "Load Game", 26, Rgba(255, 226, 150));
    return img;
}

Image load_layer(const Font& f) {
    Image img(800, 600);
    panel(img, 240, 24, 290, 416, Rgba(28, 30, 36, 215), Rgba(200, 170, 110));
    f.draw(img, 385, 40, "Saved Games", 18, kWhite, Align::Centre, 0.6);
    // Nine rows, 40 pixels apart. The last starts at 76 + 320 = 396 and is 33 high, so it ends at
    // 429, inside the panel's lower edge at 440. A tenth would end at 469 and need a taller panel.
    for (int i = 0; i < 9; ++i) {
        int y = 76 + 40 * i;
        img.fill_poly_aa(rounded_rect_poly(252, y, 266, 33, 4), Rgba(255, 255, 255, 22));
        f.draw(img, 247, y + 9, std::to_string(i + 1), 11, Rgba(255, 220, 150), Align::Right);
    }
    return img;
}

Image editor_background(const Font& f) {
    Image img(800, 600);
    vgrad(img, Rgba(24, 54, 96), Rgba(14, 32, 62));
    // Grid lines lie 16 pixels apart, and each fourth one, where the position divides by 64, is
    // stronger with an alpha of 40 instead of 18. The gradient has to be in place before the
    // lines, as it sets the pixels outright.
    for (int x = 0; x < 800; x += 16) img.fill_rect(x, 0, 1, 600, Rgba(160, 200, 255, (x % 64) ? 18 : 40));
    for (int y = 0; y < 600; y += 16) img.fill_rect(0, y, 800, 1, Rgba(160, 200, 255, (y % 64) ? 18 : 40));
    heading(img, f, 420, 360, "MAP EDITOR", 34, Rgba(220, 236, 255));
    f.draw_wrapped(img, 422, 410, 340,
                   "New Map starts an empty map. Load Map opens a saved one: left mouse selects it, right mouse "
                   "deletes it. Continue Map returns to the map you were working on.",
                   12, Rgba(200, 220, 250), 2);
    return img;
}

Image setup_background(const Font& f) {
    Image img = steel_background(331, Rgba(40, 46, 58), Rgba(16, 18, 24));
    for (int i = 0; i < 4; ++i) {
        // The players' panels repeat every 116 pixels and are 114 high, which leaves a gap of 2. A
        // panel's shadow reaches further down than that, and the next panel, drawn later, covers
        // the rest of it. The fourth panel runs from 362 to 476.
        int y0 = 116 * i;
        panel(img, 26, y0 + 14, 306, 114, Rgba(60, 68, 82, 210), Rgba(150, 160, 180));
        f.draw(img, 38, y0 + 18, "PLAYER " + std::to_string(i + 1), 12, Rgba(255, 220, 150), Align::Left, 0.5);
        f.draw(img, 277, y0 + 17, "Colour", 10, Rgba(220, 220, 220), Align::Left);
    }
    // The plate behind the game's "Start!" (695, 570, 100 x 25, dark text and two
    // black outlines): light, so that the caption reads as well as the other buttons'.
    img.fill_poly_fn(rect_poly(692, 567, 106, 31), [](int, int y) {
        // The plate is 3 pixels larger than the button on each side: 695 - 3 = 692 and 100 + 6 =
        // 106. The 567 and 31 in the gradient repeat the plate's top and height and must change
        // with them.
        return mix(Rgba(255, 252, 240), Rgba(242, 232, 206), (y - 567) / 31.0);
    }, false);
    return img;
}

Image hotseat_overlay(const Font& f) {
    Image img(452, 542);
    // The panel is exactly as large as the image, so its shadow to the right and below falls
    // outside. The frames added later stay within this box; the right one ends at 346 + 196 = 542,
    // the last row.
    panel(img, 0, 0, 452, 542, Rgba(26, 30, 38, 200), Rgba(200, 170, 110));
    heading(img, f, 226, 12, "Hotseat Battle", 24, Rgba(255, 226, 150), Align::Centre);
    f.draw_wrapped(img, 24, 56, 404,
                   "Everyone plays at this computer, taking turns. For each player choose an army (click the "
                   "emblem), a team, a colour, and whether a human or the computer plays it. Left click moves a "
                   "choice forward, right click moves it back.\n\nPlayers on the same team win together. Pick a map "
                   "and the game options below, then press Start.",
                   12, Rgba(225, 225, 225), 3);
    // Frames behind the option buttons and the map preview.
    panel(img, 4, 354, 200, 186, Rgba(0, 0, 0, 70), Rgba(120, 120, 130), 4);
    panel(img, 272, 346, 170, 196, Rgba(0, 0, 0, 70), Rgba(120, 120, 130), 4);
    img.fill_poly_aa(rounded_rect_poly(274, 352, 166, 30, 3), Rgba(236, 232, 220, 230));
    return img;
}

Image network_background(const Font& f) {
    Image img = steel_background(341, Rgba(20, 34, 52), Rgba(8, 12, 20));
    // Network of linked nodes in the background.
    std::vector<Vec> nodes;
    // Positions come from the node's index and a fixed seed, so the network looks the same each
    // time it is built.
    for (int i = 0; i < 30; ++i) nodes.push_back({hnoise(i, 0, 342) * 800, hnoise(i, 1, 342) * 600});
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j)
            if (std::hypot(nodes[i].x - nodes[j].x, nodes[i].y - nodes[j].y) < 150)
                img.line_aa(nodes[i].x, nodes[i].y, nodes[j].x, nodes[j].y, 1, Rgba(120, 190, 255, 40));
    // The dots are drawn after the links so that they cover the line ends. In the loops above, the
    // inner index starts at i + 1, which links a pair once; a second pass over the same pair would
    // make its translucent line stronger.
    for (const Vec& n : nodes) img.fill_poly_aa(ellipse_poly(n.x, n.y, 3, 3), Rgba(150, 210, 255, 90));
    (void)f;
    return img;
}

// Help page frame: title, page number and the page-turn button.
Image help_frame(const Font& f, int page, const std::string& title, bool last) {
    // Adding the page number to the seed gives each help page its own grain. page counts from 1,
    // and the 4 in the page text is fixed, so it must be changed when misc_pictures builds another
    // number of pages.
    Image img = steel_background(351 + page, Rgba(32, 40, 54), Rgba(12, 14, 20));
    heading(img, f, 30, 18, title, 28, Rgba(255, 226, 150));
    f.draw(img, 770, 28, "How to Play  " + std::to_string(page) + " / 4", 12, Rgba(220, 220, 220), Align::Right);
    img.fill_rect(30, 60, 740, 2, Rgba(255, 196, 72, 160));
    // The page button the game places at (689, 551), 101 x 39.
    img.fill_poly_aa(rounded_rect_poly(691, 554, 101, 39, 7), Rgba(0, 0, 0, 120));
    img.fill_poly_fn(rounded_rect_poly(689, 551, 101, 39, 7), [](int, int y) {
        return mix(Rgba(255, 214, 120), Rgba(200, 140, 50), (y - 551) / 39.0);
    }, true);
    img.stroke_poly_aa(rounded_rect_poly(689.5, 551.5, 100, 38, 7), 1.5, Rgba(60, 40, 10));
    f.draw(img, 739, 562, last ? "Done" : "Next Page", 14, kInk, Align::Centre, 0.5);
    return img;
}

// A small piece of map for the help pages, scaled 2x: rows of land tile numbers.
Image mini_map(const std::vector<std::vector<int>>& rows, const std::vector<Image>& land) {
    // rows must not be empty, and each row needs at least as many entries as the first, whose
    // length sets the width. The entries index land directly. The map is built at 32 pixels a
    // tile; the doubling happens later, through the scale given to frame_pic.
    int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    Image m(w * 32, h * 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.blit(land[static_cast<size_t>(rows[y][x])].crop(0, 0, 32, 32), x * 32, y * 32);
    return m;
}

// x and y are the corner of the picture itself; the dark mat and the frame extend about 4 pixels
// beyond it. A 5 x 4 mini map is 160 x 128, so at scale 2 and (430, 90) it covers 320 x 256 and
// ends at (750, 346), just above its caption at y = 364.
void frame_pic(Image& img, const Image& pic, int x, int y, int scale) {
    Image s = pic.scaled_nearest(scale);
    img.fill_rect(x - 4, y - 4, s.w() + 8, s.h() + 8, Rgba(0, 0, 0, 140));
    img.blit(s, x, y);
    img.stroke_poly_aa(rect_poly(x - 2.5, y - 2.5, s.w() + 5, s.h() + 5), 2, Rgba(200, 190, 160));
}

Image tinted(const Image& src, Rgba tint, double a) {
    // Works on a copy, so the shared pictures in HelpArt can be tinted again in another colour.
    // Fully transparent pixels are skipped and the others keep their alpha, which leaves the
    // outline unchanged. a is the share of the tint, from 0 to 1.
    Image o = src;
    for (int y = 0; y < o.h(); ++y)
        for (int x = 0; x < o.w(); ++x) {
            Rgba c = o.get(x, y);
            if (c.a) o.set(x, y, with_alpha(mix(c, tint, a), c.a));
        }
    return o;
}

// Source pictures that misc_pictures builds once and lends to the help pages. units is indexed by
// unit type, then by frame. The fields are filled by position in a braced list, so changing their
// order here means changing that list too.
struct HelpArt {
    std::vector<Image> land, build, special;
    std::vector<std::vector<Image>> units;
};

// Pages 1 to 3 each return from their own branch, and other values fall through to the last page.
// On each page the small scene is finished at its natural size first, and only then does frame_pic
// enlarge it, so coordinates in m are half of those seen on the screen.
Image help_page(const Font& f, int page, const HelpArt& art) {
    const Rgba red(255, 0, 0), blue(0, 0, 255);
    auto unit = [&](int type, int frame, Rgba tint) { return tinted(art.units[static_cast<size_t>(type)][static_cast<size_t>(frame)], tint, 100 / 255.0); };
    const int tx = 30, tw = 360, px = 12;
    Rgba body(232, 232, 228);
    if (page == 1) {
        Image img = help_frame(f, 1, "The Battlefield", false);
        int y = f.draw_wrapped(img, tx, 80, tw,
            "Two to four players command their armies on a map of land, rivers, beaches and sea. Players take "
            "turns; in your turn every one of your units may act once.\n\n"
            "Your goal: be the last team standing. Capturing an enemy HQ defeats that player at once. A player "
            "with no units left is also out, unless they still own a factory, airfield or shipyard where they "
            "could build.\n\n"
            "Moving: click one of your units to select it. The tiles it can reach light up. Point at a tile to "
            "draw the route and click to move there. Roads and plains are quick and forests slow vehicles "
            "down; rivers and mountains can be crossed only on foot or by air. Right click cancels a selection.\n\n"
            "Hold the right mouse button over any unit to see how far it can move and shoot. The side panel "
            "shows the selected unit's attack and armour against bullets, fire and explosions.",
            px, body, 3);
        (void)y;
        Image m = mini_map({{3, 3, 2, 2, 4}, {0, 0, 0, 9, 4}, {3, 2, 3, 1, 3}, {3, 3, 3, 1, 2}}, art.land);
        // Lights the tiles within two steps of the tank at column 1, row 2, counting columns plus
        // rows. The tile (3, 2) is 2 steps away and lit, (3, 1) is 3 steps away and not. This is a
        // plain count for the picture; terrain does not enter into it.
        for (int yy = 0; yy < 4; ++yy)
            for (int xx = 0; xx < 5; ++xx)
                if (std::abs(xx - 1) + std::abs(yy - 2) <= 2 && !(xx == 4 && yy < 2)) m.fill_rect(xx * 32, yy * 32, 32, 32, Rgba(80, 140, 255, 80));
        m.blit(unit(5, 0, red), 32, 64);
        // The route joins tile centres: (48, 80) is the middle of the tank's tile at (32, 64),
        // then one tile up and one to the right. It is drawn after the lit tiles and the tank, so
        // it lies over both.
        m.stroke_poly_aa({{48, 80}, {48, 48}, {80, 48}}, 3, Rgba(255, 255, 255, 220), false);
        m.fill_poly_aa({{80, 42}, {88, 48}, {80, 54}}, Rgba(255, 255, 255, 230));
        frame_pic(img, m, 430, 90, 2);
        f.draw(img, 590, 364, "A tank's reach and its route", 12, Rgba(220, 220, 220), Align::Centre);
        return img;
    }
    if (page == 2) {
        Image img = help_frame(f, 2, "Attacking", false);
        f.draw_wrapped(img, tx, 80, tw,
            "With a unit selected, enemies it can hit are marked with a target. Click one to attack. The "
            "defender shoots back if it can reach the attacker.\n\n"
            "Direct units such as tanks, infantry and gunships attack neighbouring tiles, and may move first. "
            "Ranged units such as artillery and rocket launchers fire over a distance, but not in a turn in "
            "which they have moved, and cannot hit what stands right next to them.\n\n"
            "Damage depends on the attacker's strength and health against the defender's armour. A damaged "
            "unit shows its health as a number and hits less hard. Two damaged units of the same type can "
            "merge into one.\n\n"
            "Flamers set forests ablaze. Fire burns for a few turns, hurts units in and beside it and spreads "
            "to nearby trees. Shield Generators protect friendly units around them. The side panel shows which "
            "targets a unit can hit: land, air or sea.",
            px, body, 3);
        Image m = mini_map({{3, 3, 3, 3, 3}, {3, 2, 3, 21, 3}, {0, 0, 0, 0, 0}, {3, 3, 2, 3, 3}}, art.land);
        m.blit(unit(5, 0, red), 32, 64);
        m.blit(unit(6, 6, blue), 64, 64);
        m.blit(unit(7, 0, red), 0, 0);
        m.blit(unit(0, 46, blue), 128, 32);
        // The markers use the same positions as the two blue units and must come after them, or
        // the units would hide them. Move a unit and its marker together.
        Image tm = target_marker();
        m.blit(tm, 64, 64);
        m.blit(tm, 128, 32);
        frame_pic(img, m, 430, 90, 2);
        f.draw(img, 590, 364, "Targets in reach are marked", 12, Rgba(220, 220, 220), Align::Centre);
        return img;
    }
    if (page == 3) {
        Image img = help_frame(f, 3, "Buildings and Money", false);
        f.draw_wrapped(img, tx, 80, tw,
            "At the start of your turn you earn funds for your HQ and every derrick you hold.\n\n"
            "Infantry and Flamers capture: move one onto an enemy or neutral factory, airfield, shipyard or HQ "
            "to take it. A derrick is yours only while one of them stands on it, and it runs dry after a number "
            "of turns set for the game.\n\n"
            "To build, click an empty factory (land units), airfield (aircraft) or shipyard (ships) of yours. "
            "Pick a unit from the list, check its price, choose a free tile around the building and buy it. "
            "New units can act from your next turn.\n\n"
            "A Mechanic can take over an enemy vehicle or ship beside it with Capture Unit.",
            px, body, 3);
        // The names follow the order of the pictures from building_tiles, because one index picks
        // both. Reordering that set would put the wrong caption under a building.
        const char* names[5] = {"HQ", "Derrick", "Factory", "Airfield", "Shipyard"};
        for (int i = 0; i < 5; ++i) {
            Image t(32, 32);
            t.blit(art.land[3], 0, 0);
            // The building goes over a land tile that is already in place, so its transparent
            // parts show ground. Index 0, the HQ, is tinted red and the rest blue, with a stronger
            // share than for units: 150 / 255, about 0.59, against 0.39.
            t.blit(tinted(art.build[static_cast<size_t>(i)], i == 0 ? red : blue, 150 / 255.0), 0, 0);
            // Three pictures to a row, found by remainder and quotient. The last, i = 4, lands in
            // column 1 of row 1, at x = 550 and y = 226. Each is 96 pixels wide after scaling by
            // 3, hence the caption centred at x + 48.
            int x = 440 + (i % 3) * 110, y = 96 + (i / 3) * 130;
            frame_pic(img, t, x, y, 3);
            f.draw(img, x + 48, y + 102, names[i], 12, body, Align::Centre, 0.4);
        }
        return img;
    }
    Image img = help_frame(f, 4, "Transports and Ending a Turn", true);
    f.draw_wrapped(img, tx, 80, tw,
        "Transports carry other units: the APC and the T Copter take foot soldiers, the Lander carries any "
        "land unit across the sea. Move a unit onto your transport to load it. Select the transport and use Unload in "
        "the side panel, then click a tile beside it to let the cargo out.\n\n"
        "A land unit standing on a teleport pad can Teleport to another pad. The Deployable Portal builds a new "
        "pad where it stands (Deploy).\n\n"
        "When every unit has acted, or whenever you are done, press End Turn in the side panel, or press Space "
        "twice. Standby ends one unit's turn early. Esc or Options opens the game menu, where you can save.\n\n"
        "Good luck, commander!",
        px, body, 3);
    Image m = mini_map({{3, 3, 0, 0}, {2, 3, 3, 3}, {3, 3, 2, 3}}, art.land);
    m.blit(unit(4, 0, red), 32, 32);
    m.blit(unit(0, 40, red), 0, 32);
    // The arrow crosses the border between the soldier's tile and the transport's tile at x = 32,
    // with its tip at 36. It is drawn after both units so that neither hides it.
    m.stroke_poly_aa({{18, 48}, {30, 48}}, 3, Rgba(255, 255, 255, 220), false);
    m.fill_poly_aa({{30, 43}, {36, 48}, {30, 53}}, Rgba(255, 255, 255, 230));
    frame_pic(img, m, 440, 90, 2);
    Image pad = art.special[0].crop(0, 0, 32, 32);
    frame_pic(img, pad, 440, 330, 2);
    f.draw(img, 590, 300, "Loading infantry into an APC", 12, Rgba(220, 220, 220), Align::Centre);
    f.draw(img, 522, 356, "A teleport pad", 12, Rgba(220, 220, 220), Align::Left);
    return img;
}

Image ingame_help(const Font& f) {
    Image img(800, 600);
    img.fill_rect(0, 0, 800, 600, Rgba(0, 0, 0, 150));
    panel(img, 120, 70, 560, 440, Rgba(26, 30, 40, 235), Rgba(200, 170, 110));
    heading(img, f, 400, 86, "Controls", 26, Rgba(255, 226, 150), Align::Centre);
    struct Row {
        const char *key, *what;
    } rows[] = {
        {"Left click a unit", "select it; click a lit tile to move, a target to attack"},
        {"Right click", "cancel the selection"},
        {"Hold right button", "show a unit's move and attack range"},
        {"Left click a factory", "open the build menu (airfields and shipyards too)"},
        {"Arrow keys", "scroll the map"},
        {"Minimap", "click or drag to jump there"},
        {"Space, Space", "end the turn (or the End Turn button)"},
        {"Esc", "open the game menu: save, options, surrender"},
        {"Side panel", "Standby, Unload, Teleport, Deploy, Capture Unit"},
    };
    // The nine rows step down by 34, so the last is written at 140 + 8 * 34 = 412. One more would
    // come at 446 and still clear the closing line at 478; a second would run into it.
    int y = 140;
    for (const Row& r : rows) {
        f.draw(img, 150, y, r.key, 13, Rgba(255, 220, 150), Align::Left, 0.4);
        f.draw(img, 330, y, r.what, 12, Rgba(230, 230, 230));
        y += 34;
    }
    f.draw(img, 400, 478, "Click anywhere to go back to the battle", 12, Rgba(200, 200, 200), Align::Centre);
    return img;
}

Image build_panel(const Font& f) {
    // Drawn at (160, 70); the game places the list at (190, 148 + 20 j), the
    // grid at (240, 80), the close button at (168, 80) and the details on the right.
    Image img(300, 380);
    // Positions inside this image are screen positions less (160, 70). The close button at (168,
    // 80) on the screen is therefore drawn at (8, 10), and the grid at (240, 80) becomes (80, 10).
    img.fill_poly_fn(rounded_rect_poly(0, 0, 300, 380, 8), [](int, int y) {
        return mix(Rgba(236, 232, 222), Rgba(204, 198, 184), y / 380.0);
    }, true);
    img.stroke_poly_aa(rounded_rect_poly(0.5, 0.5, 299, 379, 8), 2, Rgba(60, 56, 48));
    // Close button.
    img.fill_poly_aa(rounded_rect_poly(8, 10, 22, 22, 4), Rgba(170, 50, 40));
    img.line_aa(13, 15, 25, 27, 2.5, kWhite);
    img.line_aa(25, 15, 13, 27, 2.5, kWhite);
    // Placement grid well.
    img.fill_poly_aa(rounded_rect_poly(77, 7, 63, 63, 3), Rgba(90, 86, 78));
    // Cells of 18 pixels with a gap of 1 give a step of 19, so the columns start at 80, 99 and
    // 118. The last ends at 136, inside the well that runs from 77 to 140.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) img.fill_rect(80 + 19 * c, 10 + 19 * r, 18, 18, Rgba(130, 126, 116));
    f.draw(img, 150, 18, "Place at", 10, Rgba(80, 76, 66));
    // The unit list column and the detail column.
    img.fill_poly_aa(rounded_rect_poly(26, 74, 108, 290, 4), Rgba(80, 76, 66, 60));
    img.fill_poly_aa(rounded_rect_poly(172, 92, 106, 106, 4), Rgba(80, 76, 66, 90));
    img.fill_rect(156, 206, 134, 1, Rgba(120, 114, 100));
    return img;
}

}  // namespace

// The position in the returned vector is the picture's number, so an entry cannot move without
// changing what a user of that number gets. Slots not assigned below keep the placeholder. A
// picture numbered above 57 needs a larger vector first.
std::vector<Image> misc_pictures(const Font& f) {
    std::vector<Image> v(58);
    for (Image& i : v) i = placeholder();
    HelpArt art{land_tiles(), building_tiles(), special_tiles(), {}};
    // Appends in ascending type order, so that the index in units equals the unit type. help_page
    // relies on this when it asks for a type by number, and it must be complete before the pages
    // are built.
    for (int t = 0; t < kUnitTypes; ++t) art.units.push_back(unit_sprites(t));
    v[7] = options_background(f);
    v[8] = load_background(f);
    v[9] = load_layer(f);
    v[12] = target_marker();
    v[13] = editor_background(f);
    for (int t = 0; t < 4; ++t) v[static_cast<size_t>(14 + t)] = team_picture(f, t);
    v[19] = defeated_mark(f);
    v[28] = ready_mark();
    for (int k = 0; k < 3; ++k) v[static_cast<size_t>(29 + k)] = fire_frame(k);
    v[32] = battlefield(361, false);
    v[33] = highlight_hex(true);
    v[34] = highlight_hex(false);
    v[35] = build_panel(f);
    v[36] = setup_background(f);
    v[37] = missile_body();
    v[38] = heal_mark();
    v[39] = title_foreground(f);
    v[40] = floating_icon();
    v[41] = net_icon(f);
    v[42] = unit_marker(false);
    v[43] = unit_marker(true);
    v[44] = intro_picture(f);
    // The slots count from 45 and the pages from 1, so slot 45 holds page 1 and slot 48 holds page
    // 4, the one with the Done button.
    for (int p = 0; p < 4; ++p) v[static_cast<size_t>(45 + p)] = help_page(f, p + 1, art);
    v[50] = wait_icon();
    v[51] = random_army(f);
    v[52] = hotseat_overlay(f);
    v[53] = ingame_help(f);
    v[54] = network_background(f);
    v[55] = ai_badge(f);
    v[56] = lobby_arrow(true);
    v[57] = lobby_arrow(false);
    return v;
}

// --- side panel -------------------------------------------------------------

namespace {

// Light neutral base (tinted by the game in the player's colour).
// Brushed steel: crisp streaks along the rows, each row with its own grain,
// no soft blotches (the game tints these plates in the player's colour).
Rgba brushed(int x, int y, Rgba base, uint32_t seed) {
    // The row term ignores x and so is constant along a whole row. The integer division x / 9
    // keeps the streak constant over nine pixels, which draws it out sideways. The fleck lights
    // roughly 1.5 percent of single pixels. Separate seeds keep the three patterns from
    // coinciding.
    double row = hnoise(0, y, seed) - 0.5;
    double streak = hnoise(x / 9, y, seed + 1) - 0.5;
    double fleck = hnoise(x, y, seed + 2) > 0.985 ? 0.08 : 0;
    return shade(base, row * 0.07 + streak * 0.05 + fleck);
}

// A seam across a plate: a dark groove with a lit lip below it.
void seam(Image& img, int y, int x0, int x1) {
    // Uses two rows, y and y + 1, so the last usable y is one less than the image's last row. x1
    // is the end of the line and is not drawn itself.
    img.fill_rect(x0, y, x1 - x0, 1, Rgba(50, 52, 58, 200));
    img.fill_rect(x0, y + 1, x1 - x0, 1, Rgba(255, 255, 255, 110));
}

void rivet(Image& img, double x, double y) {
    img.fill_poly_aa(ellipse_poly(x + 0.6, y + 0.6, 1.8, 1.8), Rgba(40, 42, 46, 150));
    img.fill_poly_aa(ellipse_poly(x, y, 1.6, 1.6), Rgba(150, 152, 158));
    // A single bright pixel, up and to the left of the centre, gives the head its shine. It lies
    // opposite the shadow, so the two agree on where the light comes from.
    img.fill_rect(static_cast<int>(x) - 1, static_cast<int>(y) - 1, 1, 1, Rgba(240, 240, 244));
}

// The side panel's plate; tab 0 (statistics) shows a gauge grid in the unit
// area, tab 1 (description) a ruled sheet, so the two read differently.
Image panel_base(bool tab1) {
    Image img(160, 600);
    // The brushed metal is set pixel by pixel and replaces what was there, so it must come before
    // the seams, field and rivets.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 160; ++x) img.set(x, y, brushed(x, y, Rgba(196, 198, 202), 371));
    img.fill_rect(0, 0, 3, 600, Rgba(60, 62, 66));
    img.fill_rect(3, 0, 1, 600, Rgba(255, 255, 255, 120));
    for (int y : {163, 382, 494, 574}) seam(img, y, 4, 160);
    // Recessed field behind the unit area.
    img.fill_rect(8, 168, 130, 210, tab1 ? Rgba(232, 230, 222) : Rgba(150, 154, 160));
    // Dark lines at the top and left and light ones at the bottom and right make the field look
    // sunken. The four repeat the edges of the field at (8, 168), 130 x 210: 168 + 210 - 1 = 377
    // for the bottom and 8 + 130 - 1 = 137 for the right.
    img.fill_rect(8, 168, 130, 1, Rgba(40, 42, 46, 220));
    img.fill_rect(8, 168, 1, 210, Rgba(40, 42, 46, 220));
    img.fill_rect(8, 377, 130, 1, Rgba(255, 255, 255, 160));
    img.fill_rect(137, 168, 1, 210, Rgba(255, 255, 255, 160));
    if (tab1) {
        for (int y = 186; y < 372; y += 12) img.fill_rect(12, y, 122, 1, Rgba(120, 140, 170, 90));  // ruled lines
        img.fill_rect(22, 170, 1, 206, Rgba(190, 90, 90, 110));                                     // margin
    } else {
        for (int x = 18; x < 138; x += 12) img.fill_rect(x, 170, 1, 206, Rgba(255, 255, 255, 40));  // gauge grid
        for (int y = 178; y < 378; y += 12) img.fill_rect(9, y, 128, 1, Rgba(255, 255, 255, 40));
    }
    // Ten pairs, from y = 20 to y = 560. They come last so that they sit on top of the field's
    // left edge where the two meet.
    for (int y = 20; y < 600; y += 60) {
        rivet(img, 8, y);
        rivet(img, 152, y);
    }
    return img;
}

// The bottom bar; in a network game it carries the chat slot at the right.
Image bar_base(bool net) {
    Image img(640, 24);
    // Besides the steel pattern, each row is a little darker than the one above: the shade goes
    // from 0 at the top to -23 / 120, about -0.19, at the bottom, which rounds the bar.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 640; ++x) img.set(x, y, shade(brushed(x, y, Rgba(190, 192, 196), 372), -y / 120.0));
    img.fill_rect(0, 0, 640, 1, Rgba(255, 255, 255, 140));
    img.fill_rect(0, 23, 640, 1, Rgba(40, 40, 44));
    // The dividers stand in the gaps between the fields and the button that bar_overlay draws. The
    // one at 90 lies between the field ending at 88 and the next starting at 94, so both functions
    // have to change together.
    for (int x : {90, 212, 276, 414}) {
        img.fill_rect(x, 2, 1, 20, Rgba(50, 52, 58, 180));
        img.fill_rect(x + 1, 2, 1, 20, Rgba(255, 255, 255, 100));
    }
    if (net) {
        // Chat slot with link marks.
        img.fill_rect(430, 5, 144, 14, Rgba(120, 124, 132));
        img.fill_rect(430, 5, 144, 1, Rgba(40, 42, 46, 220));
        img.fill_rect(430, 18, 144, 1, Rgba(255, 255, 255, 140));
        // The marks are 24 pixels apart and the last ends at 442 + 120 = 562, within the slot that
        // ends at 574. The decimal points are needed: a computed int inside these braces would be
        // a narrowing conversion to double, which does not compile.
        for (int k = 0; k < 6; ++k) img.fill_poly_aa({{436.0 + k * 24, 8}, {442.0 + k * 24, 12}, {436.0 + k * 24, 16}}, Rgba(70, 74, 82));
    } else {
        // Hotseat: four seat studs.
        for (int k = 0; k < 4; ++k) rivet(img, 450 + k * 30, 12);
    }
    return img;
}

void icon_land(Image& img, int x, int y) {
    tank_silhouette(img, x + 11, y + 17, 0.42, true, Rgba(40, 44, 40));
}
void icon_air(Image& img, int x, int y) {
    plane_silhouette(img, x + 12, y + 11, 0.55, Rgba(30, 40, 60));
}
// x and y are the upper left corner of a 24 x 24 icon, as for the two icons above. The mast, cabin
// and hull are stacked without gaps: 4 to 8, 8 to 13 and 13 to 19, with the water line below.
void icon_sea(Image& img, int x, int y) {
    img.fill_poly_aa({{x + 1.0, y + 13.0}, {x + 23.0, y + 13.0}, {x + 19.0, y + 19.0}, {x + 4.0, y + 19.0}}, Rgba(30, 40, 60));
    img.fill_poly_aa(rect_poly(x + 8, y + 8, 8, 5), Rgba(30, 40, 60));
    img.fill_rect(x + 11, y + 4, 2, 4, Rgba(30, 40, 60));
    img.line_aa(x + 1, y + 21.5, x + 23, y + 21.5, 1.2, Rgba(40, 110, 200));
}

// kind is 0 for land, 1 for air and 2 for sea; another value gives the bare plate. stats_pictures
// stores the three in this order.
Image hit_icon(int kind) {
    Image img(24, 24);
    img.fill_poly_aa(rounded_rect_poly(0.5, 0.5, 23, 23, 4), Rgba(236, 236, 230));
    img.stroke_poly_aa(rounded_rect_poly(0.5, 0.5, 23, 23, 4), 1.2, Rgba(60, 60, 64));
    if (kind == 0) icon_land(img, 0, 0);
    if (kind == 1) icon_air(img, 0, 0);
    if (kind == 2) icon_sea(img, 0, 0);
    return img;
}

// Small icons of the three attack kinds.
void kind_icon(Image& img, int kind, double cx, double cy) {
    // The kinds are numbered bullet, flame, blast, and values above 1 count as blast. cx and cy
    // are the middle of the icon, so the same shapes serve for attack and armour.
    if (kind == 0) {  // bullet
        img.fill_poly_aa({{cx - 4, cy - 2}, {cx + 2, cy - 2}, {cx + 5, cy}, {cx + 2, cy + 2}, {cx - 4, cy + 2}}, Rgba(220, 190, 90));
        img.stroke_poly_aa({{cx - 4, cy - 2}, {cx + 2, cy - 2}, {cx + 5, cy}, {cx + 2, cy + 2}, {cx - 4, cy + 2}}, 1, Rgba(60, 40, 10));
    } else if (kind == 1) {  // flame
        Poly p = {{cx, cy - 6}, {cx + 4, cy}, {cx + 3, cy + 4}, {cx, cy + 5}, {cx - 3, cy + 4}, {cx - 4, cy}};
        img.fill_poly_aa(p, Rgba(240, 110, 40));
        img.fill_poly_aa({{cx, cy - 1}, {cx + 2, cy + 3}, {cx, cy + 4}, {cx - 2, cy + 3}}, Rgba(255, 220, 90));
        img.stroke_poly_aa(p, 1, Rgba(90, 30, 10));
    } else {  // blast
        Poly p;
        // Sixteen points at steps of 22.5 degrees, alternately at radius 5.5 and 2.4, make a star
        // with eight spikes. The count must stay even, or two long points would meet where the
        // outline closes.
        for (int i = 0; i < 16; ++i) {
            double a = i * M_PI / 8, r = (i % 2) ? 2.4 : 5.5;
            p.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
        }
        img.fill_poly_aa(p, Rgba(255, 190, 60));
        img.stroke_poly_aa(p, 1, Rgba(110, 40, 10));
    }
}

Image panel_overlay(const Font& f, int tab) {
    Image img(160, 600);
    // Minimap well at (5, 8), 150 x 150.
    img.fill_poly_aa(rect_poly(2, 5, 156, 156), Rgba(30, 32, 36, 255));
    img.stroke_poly_aa(rect_poly(2.5, 5.5, 155, 155), 1, Rgba(255, 255, 255, 120));
    // Unit area frame.
    panel(img, 6, 166, 132, 212, Rgba(0, 0, 0, 40), Rgba(60, 62, 70), 5);
    // Tab handles at (140, 170) and (140, 270), each 18 x 80.
    const char* labels[2] = {"STATS", "INFO"};
    // Both handles are drawn for either tab, and only the active one gets the light plate and dark
    // letters. Its index matches the tab argument, so labels must stay in tab order.
    for (int t = 0; t < 2; ++t) {
        int y = 170 + 100 * t;
        bool on = t == tab;
        img.fill_poly_aa(rounded_rect_poly(140, y, 18, 80, 4), on ? Rgba(250, 248, 240) : Rgba(110, 112, 120));
        img.stroke_poly_aa(rounded_rect_poly(140.5, y + 0.5, 17, 79, 4), 1, Rgba(40, 42, 46));
        // Writes the label downwards, one letter at a time, each centred at x = 149. With 13
        // pixels a letter, the fifth of STATS starts at y + 60, which still fits the handle's
        // height of 80.
        for (size_t k = 0; k < std::string(labels[t]).size(); ++k)
            f.draw(img, 149, y + 8 + static_cast<int>(k) * 13, std::string(1, labels[t][k]), 10, on ? kInk : Rgba(230, 230, 230), Align::Centre, 0.4);
    }
    if (tab == 0) {
        // Name plate (name drawn by the game in black, centred on 69 at 193).
        img.fill_poly_aa(rounded_rect_poly(10, 188, 118, 20, 3), Rgba(246, 244, 236));
        img.stroke_poly_aa(rounded_rect_poly(10.5, 188.5, 117, 19, 3), 1, Rgba(60, 60, 64));
        // Number strip: attack at x 20, 40, 60 and armour at 80, 100, 120, y 217.
        img.fill_poly_aa(rounded_rect_poly(10, 212, 118, 34, 3), Rgba(40, 44, 52, 230));
        img.fill_rect(69, 214, 1, 30, Rgba(255, 255, 255, 90));
        // The two groups repeat the same kinds in the same order, 60 pixels apart, so each armour
        // number has the icon of its attack number. The divider at x = 69 falls between the
        // groups, after the icon at 60 and before the one at 80.
        for (int k = 0; k < 3; ++k) {
            kind_icon(img, k, 20 + 20 * k, 238);
            kind_icon(img, k, 80 + 20 * k, 238);
        }
        // Frame of the big picture at (30, 251), 100 x 100, and the hit icon column.
        img.stroke_poly_aa(rect_poly(29.5, 250.5, 101, 101), 1.5, Rgba(40, 42, 46));
    } else {
        // Label plate under the description the game writes into (651..767, 180..371).
        img.fill_poly_aa(rounded_rect_poly(34, 372.5, 76, 13, 3), Rgba(40, 44, 52, 235));
        f.draw(img, 72, 373, "Description", 11, kWhite, Align::Centre, 0.3);
    }
    // Command area at y 390..485.
    img.fill_poly_aa(rounded_rect_poly(3, 386, 154, 104, 4), Rgba(40, 44, 52, 90));
    // Emblem space and the footer with End Turn and Options.
    heading(img, f, 80, 520, "QUORVANE", 16, Rgba(250, 248, 240), Align::Centre);
    img.fill_rect(20, 546, 120, 1, Rgba(40, 42, 46, 160));
    // The footer starts at y = 578, below the seam that panel_base places at 574 and 575, and runs
    // to the bottom of the image at 600.
    img.fill_poly_aa(rect_poly(0, 578, 160, 22), Rgba(40, 44, 52, 200));
    return img;
}

Image bar_overlay(const Font& f, bool net) {
    Image img(640, 24);
    // Recessed fields behind the game's texts: player, funds, income.
    img.fill_poly_aa(rounded_rect_poly(8, 4, 80, 17, 3), Rgba(30, 34, 40, 170));
    img.fill_poly_aa(rounded_rect_poly(94, 4, 116, 17, 3), Rgba(30, 34, 40, 170));
    img.fill_poly_aa(rounded_rect_poly(280, 4, 130, 17, 3), Rgba(30, 34, 40, 170));
    // Buttons drawn into the bar: Stats at 215, Talk at 580 (network games).
    auto button = [&](int x, const char* label) {
        // x is the left edge of a button slot 60 pixels wide: the plate is inset by 2 on each side
        // and the label centred at x + 30. Stats at 215 covers 217 to 273, which fits between the
        // dividers of bar_base at 212 and 276.
        img.fill_poly_fn(rounded_rect_poly(x + 2, 3, 56, 19, 4), [](int, int y) {
            return mix(Rgba(250, 246, 236), Rgba(200, 196, 186), y / 24.0);
        }, true);
        img.stroke_poly_aa(rounded_rect_poly(x + 2.5, 3.5, 55, 18, 4), 1, Rgba(50, 50, 54));
        f.draw(img, x + 30, 6, label, 11, kInk, Align::Centre, 0.4);
    };
    button(215, "Stats");
    // Talk exists only in the network bar. Its slot starts at 580, just after the chat slot of
    // bar_base, which ends at 574, so both functions should be given the same value of net.
    if (net) button(580, "Talk");
    return img;
}

Image player_table(const Font& f, int army) {
    // Drawn at (65, 376); rows at y 431 + 25 i, columns centred at 140, 260 and 380.
    static const Rgba head[3] = {Rgba(150, 30, 30), Rgba(30, 60, 150), Rgba(30, 110, 50)};
    static const char* names[3] = {"Crimson Command", "Cobalt Command", "Pine Command"};
    Image img(392, 164);
    // The image is 2 pixels wider and 4 higher than the panel to leave room for its shadow. army
    // indexes both tables and must be 0 to 2. The border takes a lighter shade of the heading's
    // colour.
    panel(img, 0, 0, 390, 160, Rgba(20, 22, 28, 225), shade(head[army], 0.4));
    img.fill_poly_aa(rounded_rect_poly(4, 4, 382, 24, 4), head[army]);
    heading(img, f, 195, 8, names[army], 14, kWhite, Align::Centre);
    f.draw(img, 75, 36, "Player", 11, Rgba(210, 210, 210), Align::Centre, 0.4);
    f.draw(img, 195, 36, "Funds", 11, Rgba(210, 210, 210), Align::Centre, 0.4);
    f.draw(img, 315, 36, "Income", 11, Rgba(210, 210, 210), Align::Centre, 0.4);
    // A row's band starts 2 pixels above its text: 376 + 53 = 429 on the screen, against 431 for
    // the first row. The alternating alpha of 22 and 10 helps the eye follow a line across the
    // columns.
    for (int i = 0; i < 4; ++i) img.fill_rect(10, 53 + 25 * i, 370, 22, Rgba(255, 255, 255, i % 2 ? 10 : 22));
    return img;
}

}  // namespace

// The order of the calls fixes the picture numbers, so new pictures belong at the end; one put in
// the middle would shift those after it. The bars form pairs by game type: base 2 with overlay 11
// for network play, base 13 with overlay 12 for hotseat.
std::vector<Image> stats_pictures(const Font& f) {
    std::vector<Image> v;
    v.push_back(panel_base(false));   // 0
    v.push_back(panel_base(true));    // 1
    v.push_back(bar_base(true));      // 2 network game
    for (int k = 0; k < 3; ++k) v.push_back(hit_icon(k));  // 3, 4, 5
    for (int a = 0; a < 3; ++a) v.push_back(player_table(f, a));  // 6, 7, 8
    v.push_back(panel_overlay(f, 0));  // 9
    v.push_back(panel_overlay(f, 1));  // 10
    v.push_back(bar_overlay(f, true));   // 11
    v.push_back(bar_overlay(f, false));  // 12
    v.push_back(bar_base(false));        // 13 hotseat game
    return v;
}

}  // namespace qvart
