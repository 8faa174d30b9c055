// The push button. Its owner polls it once per tick: check() queues its look
// and plays the click, clicked()/rclicked() report a click that the release of
// the mouse button completed over it.
//
// Styles: 0 box with a caption in the normal font, 1 big-font text that
// brightens under the mouse, 2 filled rectangle, 3 large hexagon and 4 small
// hexagon (a highlight picture under the mouse), 5 box with a medium-font
// caption, 6 rectangle that shows only under the mouse.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ol.h"

struct _button {
private:
    bool click = false;   // a left press is armed over the button
    bool rclick = false;  // the same for the right button
    bool sound = false;   // the click was played for the current press
    int type = 0;
    int textw = 0;        // caption width in logical pixels (styles 0, 1, 5)
    float texta = 0.5f;   // caption opacity of style 1
    std::string text;

    bool completed(bool& armed, bool down, int bit);

public:
    bool clickable = false;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int color = 0;
    ol::Bitmap* picture = nullptr;  // drawn instead of the style when set; not owned

    void init(int ix, int iy, int iw, int ih, std::string itext, ol::Bitmap* ipicture, int itype, int icolor);
    void init(int ix, int iy, int iw, int ih, std::string itext, int itype, int icolor);
    void init(int ix, int iy, int iw, int ih, int itype);

    void check();
    void draw();
    void draw_disabled();

    bool mouseover();
    bool mousedown();
    bool rmousedown();
    bool clicked();
    bool rclicked();
    std::string get_text();
};
