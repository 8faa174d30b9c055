#include "menus/fileselect.h"

#include <cstring>

#include "core/ostrel.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"

namespace {

const char* const kCancelText = "_CANCEL_";

// Straight to the screen: the box covers part of the frame the kit still holds.
void draw_text_box(int x, int y, int w, int h, const char* text, const std::string& title) {
    const int tx = to_window(x), ty = to_window(y);
    const int title_offset = to_window(title.empty() ? 0 : 15);
    const ol::Rect box(float(x), float(y), float(w), float(h), 2.0f, 3.0f);
    box.Draw(ol::Rgba(makecol(0, 0, 0), 255));
    box.DrawOutline(ol::Rgba(makecol(64, 64, 64), 255));
    normal.SetColor(ol::Rgba::WHITE);
    if (!title.empty()) normal.Print(title, tx + 3, ty + 3 + normal.Height(title));
    normal.Print(text, tx + 3, ty + title_offset + normal.Height(text) + 4);
}

}  // namespace

textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces, std::string title) {
    if (leng < 0) leng = 0;
    int k = int(std::strlen(ret));
    bool cancelled = false;

    draw_text_box(x, y, w, h, ret, title);
    ol::Canvas::Refresh();
    // Keys typed before the box opened are not for it. A test script instead
    // holds the typing for the box, and closes it when it runs dry.
    if (!input::scripted()) input::clear_keybuf();

    for (bool done = false; !done;) {
        if (!input::keypressed()) {
            if (input::scripted()) {
                cancelled = true;
                std::strcpy(ret, kCancelText);
                break;
            }
            alleg::rest(1);
            continue;
        }
        const int key = input::readkey();
        const int scancode = (key >> 8) & 0xff;
        const int c = key & 0xff;
        bool finish = false;
        if (scancode == KEY_ENTER) {
            finish = true;
        } else if (scancode == KEY_BACKSPACE) {
            if (k > 0) ret[--k] = '\0';
        } else if (scancode == KEY_ESC) {
            std::strcpy(ret, kCancelText);
            cancelled = finish = true;
        } else if (c >= 32 && c <= 126 && (spaces || (c != ' ' && scancode != KEY_SPACE)) && k < leng) {
            ret[k++] = char(c);
            ret[k] = '\0';
        }
        if (finish && (cancelled || ret[0] != '\0')) done = true;
        draw_text_box(x, y, w, h, ret, title);
        if (!cancelled) ol::Canvas::Refresh();
        alleg::rest(1);
    }
    counter.store(0);
    return cancelled ? TEXTBOX_CANCELLED : TEXTBOX_ENTERED;
}

textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces) {
    return text_box(x, y, w, h, ret, leng, spaces, "");
}
