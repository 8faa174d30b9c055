#include "present/mouse.h"

#include "core/ostrel.h"
#include "platform/input.h"
#include "present/draw.h"

int mouse_type = 0;
bool clicked = false;
bool rclicked = false;
bool new_logic_frame = false;

namespace {

// A button counts as clicked on the check at which it is first seen up again.
bool released(bool held, bool& was_held) {
    if (held) {
        was_held = true;
        return false;
    }
    const bool click = was_held;
    was_held = false;
    return click;
}

}  // namespace

void reset_mouse_counter() { new_logic_frame = true; }

void check_mouse_stuff() {
    static bool mousedown = false, mouserdown = false;
    const int b = input::mouse_b();
    clicked = released((b & 1) != 0, mousedown);
    rclicked = released((b & 2) != 0, mouserdown);
}

bool mouse_clicked() { return clicked; }
bool mouse_rclicked() { return rclicked; }

void draw_mouse(int frame) { mouse.draw(frame, input::mouse_x(), input::mouse_y(), 0.9f); }
