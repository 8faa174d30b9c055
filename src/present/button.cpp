/*
 * Implements a button as state that its owner polls. init() fixes position, style and caption
 * width; after that check() draws and plays the press sound, while clicked() and rclicked() each
 * step their own press-and-release state. Drawing, sound and clicks share mouseover(), so the
 * hexagon styles react only inside their outline. A click is recognised only if the owner polls
 * both while the mouse button is down over the button and after its release.
 */
#include "present/button.h"

#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/sound.h"

namespace {

const int kClickSound = 4;  // "05_click.wav"

// Captions are measured in window pixels; positions are logical ones.
bool in_big_hexagon(int x, int y, int mx, int my) {
    // The middle band is a full-height rectangle; only the bands to its left and right are cut by
    // slanted edges.
    if (mx > x + 60 && mx < x + 175) return y <= my && my <= y + 200;
    if (x <= mx && mx <= x + 60) {
        // The slope is 100 / 60. At mx = x + 30, d is 50, so the hexagon spans the rows between y
        // + 50 and y + 150.
        const double d = (mx - x) * 1.6666666666666667;
        if (y <= my && my < y + 100) return my - y > 100 - d;
        return y + 100 <= my && my <= y + 200 && my - y - 100 < d;
    }
    if (x + 175 <= mx && mx <= x + 230) {
        // The right side has its own offsets: at mx = x + 200 the upper edge lies about 44 below y
        // and the lower edge about 158.
        if (y <= my && my < y + 100) return my - y > (mx - x - 172) * 1.5873015873015872;
        return y + 100 <= my && my <= y + 200 && 100 - (mx - x - 175) * 1.6666666666666667 > my - y - 100;
    }
    return false;
}

bool in_small_hexagon(int x, int y, int mx, int my) {
    // The slope is 57 / 31. Ten pixels from the left, d is about 18.4, so rows y + 38 to y + 74
    // are inside.
    const double k = 1.8387096774193548;
    if (mx > x + 31 && mx < x + 100) return y <= my && my <= y + 115;
    if (x <= mx && mx <= x + 31) {
        const double d = (mx - x) * k;
        if (y <= my && my < y + 56) return my - y > 56 - d;
        return y + 56 <= my && my <= y + 113 && my - y - 56 < d;
    }
    if (x + 100 <= mx && mx <= x + 165) {
        const double d = (mx - x - 100) * k;
        if (y <= my && my < y + 56) return my - y > d;
        return y + 56 <= my && my <= y + 113 && 56 - d > my - y - 56;
    }
    return false;
}

}  // namespace

void _button::init(int ix, int iy, int iw, int ih, std::string itext, ol::Bitmap* ipicture, int itype,
                   int icolor) {
    x = int16_t(ix);
    y = int16_t(iy);
    w = int16_t(iw);
    h = int16_t(ih);
    type = itype;
    text = std::move(itext);
    picture = ipicture;
    color = icolor;
    // Fonts measure in window pixels, so dividing gives logical ones: at scale 1.6 a width of 80
    // becomes 50. The result is kept, so a change of resolution needs another init().
    const double f = window_scale();
    switch (type) {
    case 0:
        textw = int(normal.Width(text) / f);
        texta = 1.0f;
        break;
    case 1: {
        // This style ignores the width passed in; the mouse area follows the caption instead.
        const int width = big.Width(text);
        w = int16_t(width + 5);  // the window-pixel width, as the look was laid out
        textw = int(width / f);
        texta = 0.5f;
        break;
    }
    case 5:
        textw = int(med.Width(text) / f);
        texta = 1.0f;
        break;
    default: break;
    }
    // A repeated init() also drops any armed press and enables the button again.
    click = rclick = sound = false;
    clickable = true;
}

void _button::init(int ix, int iy, int iw, int ih, std::string itext, int itype, int icolor) {
    init(ix, iy, iw, ih, std::move(itext), nullptr, itype, icolor);
}

void _button::init(int ix, int iy, int iw, int ih, int itype) {
    init(ix, iy, iw, ih, "", nullptr, itype, makecol(0, 0, 0));
}

bool _button::mouseover() {
    const int mx = input::mouse_x(), my = input::mouse_y();
    // The hexagons have fixed sizes and ignore w and h; the other styles use the rectangle with
    // its edges included.
    if (type == 3) return in_big_hexagon(x, y, mx, my);
    if (type == 4) return in_small_hexagon(x, y, mx, my);
    return x <= mx && mx <= x + w && y <= my && my <= y + h;
}

bool _button::mousedown() { return (input::mouse_b() & 1) && mouseover(); }
bool _button::rmousedown() { return (input::mouse_b() & 2) && mouseover(); }

// A press armed over the button completes when released over it and is
// dropped when released elsewhere.
bool _button::completed(bool& armed, bool down, int bit) {
    if (!clickable) return false;
    if (armed) {
        const bool over = mouseover();
        // down already requires the mouse over the button, so not down while over means the mouse
        // button was let go here.
        if (!down && over) {
            armed = false;
            return true;
        }
        // Dragging away with the mouse button held keeps the press armed, so coming back and
        // releasing still completes it.
        if (!(input::mouse_b() & bit) && !over) armed = false;
        return false;
    }
    // Only the current state is tested, so dragging onto the button with the mouse button held
    // arms it too.
    if (down) armed = true;
    return false;
}

bool _button::clicked() { return completed(click, mousedown(), 1); }
bool _button::rclicked() { return completed(rclick, rmousedown(), 2); }

std::string _button::get_text() { return text; }

void _button::check() {
    draw();
    // The fade runs before the clickable test, so disabled text fades as well. Between 0.5 and 1.0
    // it takes about ten calls.
    if (type == 1) {
        const bool over = mouseover();
        if (over && texta < 1.0f) texta += 0.05f;
        if (!over && texta > 0.5f) texta -= 0.05f;
    }
    if (!clickable) return;
    if (mousedown() || rmousedown()) {
        // Played once per press; letting go or leaving the button rearms it, so sliding back while
        // still pressing plays it again.
        if (!sound) {
            play_sound(kClickSound);
            sound = true;
        }
    } else {
        sound = false;
    }
}

void _button::draw() {
    // A picture that is set but not valid falls through to the style's own look.
    if (picture && picture->IsValid()) {
        buffer_blit_clipped(picture, x, y, 0, 0, w, h, 1.0f);
        return;
    }
    const bool pressed = mousedown() || rmousedown();
    const int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
    switch (type) {
    case 0:
        // While pressed, the caption moves one pixel right and down.
        if (pressed) {
            buffer_rectrounded(x, y, x + w, y + h, white, 0.7f, 2.0f);
            buffer_textout_ex(normal, text, x + w / 2 - textw / 2 + 1, y + h / 2 - 4, black, 1.0f);
        } else {
            buffer_rectrounded(x, y, x + w, y + h, white, mouseover() ? 0.7f : 0.4f, 2.0f);
            buffer_textout_ex(normal, text, x + w / 2 - textw / 2, y + h / 2 - 5, black, 1.0f);
        }
        break;
    case 1: buffer_textout_ex(big, text, x, y, color, texta); break;
    case 2: buffer_rectfill(x, y, x + w, y + h, color, 1.0f); break;
    case 3:
    case 4:
        if (pressed || mouseover()) glb.draw(type == 3 ? 33 : 34, x, y, 1.0f);
        break;
    case 5:
        if (pressed) {
            buffer_rectrounded(x, y, x + w, y + h, white, 0.9f, 2.0f);
            buffer_textout_ex(med, text, x + w / 2 - textw / 2 + 1, y + h / 2 - 8, black, 1.0f);
        } else {
            buffer_rectrounded(x, y, x + w, y + h, mouseover() ? makecol(192, 192, 192) : white, 0.9f, 2.0f);
            buffer_textout_ex(med, text, x + w / 2 - textw / 2, y + h / 2 - 9, black, 1.0f);
        }
        break;
    case 6:
        if (pressed)
            buffer_rectfill(x, y, x + w, y + h, color, 0.5f);
        else if (mouseover())
            buffer_rectfill(x, y, x + w, y + h, color, 0.3f);
        break;
    default: break;
    }
}

void _button::draw_disabled() {
    if (picture && picture->IsValid()) {
        buffer_draw_tinted_sprite(picture, x, y, ol::Rgba(0.5f, 0.5f, 0.5f, 0.5f), 1.0f);
        return;
    }
    // Any style without a valid picture gets this grey box, whatever draw() shows for it.
    buffer_rectrounded(x, y, x + w, y + h, makecol(128, 128, 128), 0.4f, 2.0f);
    buffer_textout_ex(normal, text, x + w / 2 - textw / 2, y + h / 2 - 5, makecol(64, 64, 64), 1.0f);
}
