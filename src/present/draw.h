// The draw queue: screens only append records; the queue is replayed through
// the drawing kit once per presented frame. And the numbered bitmap sets, the
// game's picture sets and fonts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/structs.h"
#include "platform/ol.h"

// Kinds of draw queue records, one per buffer_ call.
enum drawkind : int16_t {
    DRAW_SPRITE = 0,
    DRAW_TINTED = 1,
    DRAW_ROTATED = 3,
    DRAW_ROTATED_TINTED = 4,
    DRAW_STRETCHED = 6,
    DRAW_CLIPPED = 8,
    DRAW_TEXT = 9,
    DRAW_TEXT_CENTRE = 10,
    DRAW_TEXT_CLIPPED = 11,
    DRAW_TEXT_WRAPPED = 12,
    DRAW_CIRCLE = 13,
    DRAW_ADDITIVE_CIRCLE = 14,
    DRAW_CIRCLE_GRADIENT = 15,
    DRAW_RECT = 16,
    DRAW_RECTFILL = 17,
    DRAW_RECT_GRADIENT = 18,
    DRAW_RECT_ROUNDED = 19,
    DRAW_MENUBACK = 20,
    DRAW_PIXEL = 21,
    DRAW_MAPBLIP = 22,
    DRAW_HLINE = 23,
    DRAW_VLINE = 24,
    DRAW_LINESTRIP = 25,
    DRAW_CLEAR = 26,
    DRAW_NORMAL_BLENDER = 28,
    DRAW_ADDITIVE_BLENDER = 29,
    DRAW_TEXT_RIGHT = 30,
    DRAW_TEXT_CLIPBOX = 31,
};

struct drawthing {
    int16_t type = 0;  // a drawkind
    int16_t angle = 0;
    int32_t x = 0, y = 0;
    int32_t w = 0, h = 0;
    int32_t color = 0;
    int32_t cx = 0, cy = 0;
    float alpha = 0;
    float r = 0;
    ol::Rgba colors[4];
    std::string str;
    ol::Bitmap* bmp = nullptr;
    ol::TextRenderer* fnt = nullptr;
    ol::LineStrip* l = nullptr;
};

extern std::vector<drawthing> drawqueue;

void buffer_draw_sprite(ol::Bitmap* b, int x, int y, float alpha);
void buffer_draw_tinted_sprite(ol::Bitmap* b, int x, int y, ol::Rgba tint, float alpha);
void buffer_rotate_sprite(ol::Bitmap* b, int x, int y, int angle, float alpha);
void buffer_rotate_tinted_sprite(ol::Bitmap* b, int x, int y, int angle, ol::Rgba tint, float alpha);
void buffer_stretch_sprite(ol::Bitmap* b, int x, int y, int w, int h, float alpha);
void buffer_blit_clipped(ol::Bitmap* b, int x, int y, int sx, int sy, int w, int h, float alpha);
void buffer_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha);
void buffer_textout_centre_ex(ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha);
void buffer_textout_right_ex(ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha);
void clipped_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int clipw, int color, float alpha);
void multiline_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int wrapw, int color, float alpha);
void clipbox_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int clipx, int clipy, int clipw,
                        int cliph, int color, float alpha);
void buffer_circlefill(int x, int y, float radius, int color, float alpha);
void buffer_additive_circlefill(int x, int y, float radius, int color, float alpha);
void buffer_circlefill_gradient(int x, int y, float radius, ol::Rgba inner, ol::Rgba outer);
void buffer_rect(int x1, int y1, int x2, int y2, int color, float alpha);
void buffer_rectfill(int x1, int y1, int x2, int y2, int color, float alpha);
void buffer_rectfill_gradient(int x1, int y1, int x2, int y2, int c1, int c2, int c3, int c4);
void buffer_rectrounded(int x1, int y1, int x2, int y2, int color, float alpha, float roundness);
void buffer_menuback(int x1, int y1, int x2, int y2, int c1, int c2, int c3, float alpha);
void buffer_putpixel(int x, int y, int color, float alpha);
void buffer_mapblip(int x, int y, int color, float alpha);
void buffer_hline(int x1, int y, int x2, int color, float alpha);
void buffer_vline(int x, int y1, int y2, int color, float alpha);
void buffer_linestrip(ol::LineStrip* l, ol::Rgba start, ol::Rgba end);
void buffer_clear_to_color(int color);
void set_normal_blender();
void set_additive_blender();

// Text is placed in window pixels: logical positions times 1.28 (1024x768) or
// 1.6 (1280x960), truncated toward zero.
double window_scale();
int to_window(int logical);

void draw_all(bool refreshcanvas);
void draw_all(ol::Bitmap* target);
void copy_screen_to(ol::Bitmap* target);

// A numbered set of pictures loaded from one folder, in file-name order.
class bitmapdat {
public:
    std::vector<ol::Bitmap*> b;
    std::vector<std::string> filenames;
    std::string name;
    int size = 0;
    std::set<int> logged_missing;  // indexes already logged, so a missing picture is logged once

    bitmapdat() = default;
    void load(const char* path);
    ol::Bitmap* bmp(int i);
    void draw(int i, int x, int y, float a);
    void sort_by_name();
    void destroy();
};

extern bitmapdat land, river, sea, shoal, buildings, special, mouse, glb, statbmp, sidebarbmp, explode1, nukeboom,
    bigunits;
extern bitmapdat units[MAX_UNIT_TYPES];  // unit sprites, by unit type
extern ol::TextRenderer normal, med, big;

// The players' side panels: three pictures per player, tinted in their colour.
void create_sidebars();
