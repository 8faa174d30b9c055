/*
 * Edits a line of text from the pending keys and draws it in its box. check empties the key
 * buffer, passing printable characters to type and handling the editing keys itself, and then
 * draws. Caret and offset are kept together: keys that move the caret also shift the text where
 * needed to keep the caret in view.
 */
#include "present/textline.h"

#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"

const char* const textline_nothing = "/NOTHING YET/";

namespace {
const int kStep = 40;  // sideways scroll, pixels
}

void _textline::init(int _x, int _y, int _w, int _h, bool _enter_clears, int charlimit) {
    reset();
    x = _x;
    y = _y;
    w = _w;
    h = _h;
    offset = 0;
    limit = charlimit;
    enter_clears = _enter_clears;
}

void _textline::reset() {
    edittext.clear();
    caret = 0;
    offset = 0;
    insert = true;
}

void _textline::set_text(std::string text) {
    edittext = std::move(text);
    caret = int(edittext.size());
}

int _textline::width_to_caret() const { return normal.Width(edittext.substr(0, size_t(caret) + 1)); }

void _textline::follow_caret_left() {
    if (width_to_caret() - offset <= 0) {
        // With offset 40 and a width of 35 up to the caret, the offset returns to 0.
        offset -= kStep;
        if (offset < 0) offset = 0;
    }
}

void _textline::follow_caret_right() {
    if (width_to_caret() - offset > w) offset += kStep;
}

// The limit is on the text's length: a character that would lengthen a full
// text is refused wherever the caret stands; overwriting one is not.
void _textline::type(char c) {
    const int len = int(edittext.size());
    // At the end of the text there is nothing to overwrite, so typing lengthens it in either mode.
    // With limit 5 and "hello", overwriting at caret 2 works but typing at caret 5 is refused.
    const bool lengthens = insert || caret >= len;
    if (limit > 0 && lengthens && len >= limit) return;
    if (lengthens)
        edittext.insert(size_t(caret), 1, c);
    else
        edittext[size_t(caret)] = c;
    ++caret;
    follow_caret_right();
}

std::string _textline::check(float bgalpha) {
    while (input::keypressed()) {
        const int k = input::readkey();
        // The low byte is the character and the next one the key. Being signed, bytes from 128 up
        // turn negative and are not typed.
        const signed char c = static_cast<signed char>(k & 0xff);
        if (c >= 32 && c <= 126) {
            type(char(c));
            continue;
        }
        const int len = int(edittext.size());
        switch ((k >> 8) & 0xff) {
        case KEY_BACKSPACE:
            if (caret > 0) {
                --caret;
                edittext.erase(size_t(caret), 1);
                follow_caret_left();
            }
            break;
        case KEY_ENTER:
            if (enter_clears) {
                // Copied first because reset clears the text. The field is not drawn on this tick.
                std::string line = edittext;
                reset();
                return line;  // later keys wait for the next tick
            }
            break;
        case KEY_INSERT: insert = !insert; break;
        case KEY_DEL:
            if (caret < len) edittext.erase(size_t(caret), 1);
            break;
        case KEY_HOME:
            caret = 0;
            offset = 0;
            break;
        case KEY_END:
            caret = len;
            // Brings the end of the text to the right edge: width 250 in a box of 100 gives 150,
            // not a multiple of the step.
            offset = normal.Width(edittext) - w;
            if (offset < 0) offset = 0;
            break;
        case KEY_LEFT:
            if (caret > 0) {
                --caret;
                follow_caret_left();
            }
            break;
        case KEY_RIGHT:
            if (caret < len) {
                ++caret;
                follow_caret_right();
            }
            break;
        default: break;
        }
    }
    draw(bgalpha);
    return textline_nothing;
}

void _textline::draw(float bgalpha) {
    const int white = makecol(255, 255, 255);
    const int cw = normal.Width(edittext.substr(0, size_t(caret)));
    buffer_rectfill(x, y, x + w, y + h, makecol(64, 64, 64), bgalpha);
    clipbox_textout_ex(normal, edittext, x - offset, y, x, y, w, h, white, 1.0f);
    // Insert mode shows a line before the character, overwrite mode a box around it. At the end of
    // the text that box has no width.
    if (insert)
        buffer_vline(x - offset + cw, y, y + h, white, 1.0f);
    else
        buffer_rect(x - offset + cw, y, x - offset + width_to_caret(), y + h, white, 1.0f);
}
