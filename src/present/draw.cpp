/*
 * Collects drawing requests and paints them later. The buffer_ functions append records to
 * drawqueue, and draw_all() replays them in the order they were queued, which is therefore the
 * layering, and then empties the queue. Records hold raw pointers to bitmaps, fonts and line
 * strips, so these must outlive the replay. Positions are logical; text alone is scaled to window
 * pixels here, while the other kinds are drawn with their coordinates as given. Code that paints
 * into a bitmap must afterwards put back both the screen canvas and the 800 by 600 projection.
 */
#include "present/draw.h"

#include <cmath>

#include "core/ostrel.h"
#include "core/player.h"
#include "platform/alleg.h"
#include "platform/color.h"

std::vector<drawthing> drawqueue;
bitmapdat land, river, sea, shoal, buildings, special, mouse, glb, statbmp, sidebarbmp, explode1, nukeboom, bigunits;
bitmapdat units[MAX_UNIT_TYPES];
ol::TextRenderer normal, med, big;

namespace {

// The reference is good only until the next push, since growing the vector may move the records.
drawthing& push(int type) {
    drawqueue.emplace_back();
    drawthing& d = drawqueue.back();
    d.type = int16_t(type);
    return d;
}

// Maps an opacity of 0 to 1 onto 0 to 255, cutting the fraction: 0.5 gives 127.
ol::Rgba converted(int color, float alpha) { return ol::Rgba(color, int(alpha * 255)); }

void sprite(int type, ol::Bitmap* b, int x, int y, float alpha) {
    drawthing& d = push(type);
    d.bmp = b;
    d.x = x;
    d.y = y;
    d.alpha = alpha;
}

void text(int type, ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha) {
    drawthing& d = push(type);
    // Only the font's address is kept, so a later size or colour change to the font affects text
    // already queued.
    d.fnt = &f;
    d.str = std::move(s);
    d.x = x;
    d.y = y;
    d.color = color;
    d.alpha = alpha;
}

void box(int type, int x1, int y1, int x2, int y2, int color, float alpha) {
    drawthing& d = push(type);
    d.x = x1;
    d.y = y1;
    // Corners become a size: 10 to 50 is 40 wide. Corners in reverse order give 0 rather than a
    // flipped box.
    d.w = x2 - x1 < 0 ? 0 : x2 - x1;
    d.h = y2 - y1 < 0 ? 0 : y2 - y1;
    d.color = color;
    d.alpha = alpha;
}

void shape(int type, int x, int y, int color, float alpha) {
    drawthing& d = push(type);
    d.x = x;
    d.y = y;
    d.color = color;
    d.alpha = alpha;
}


// Here 255 units make a full circle, so 64 is about 1.577, slightly over a quarter turn.
float radians(int angle) { return float(angle * 2 * M_PI / 255); }

// Scales the working copy in place; the queued record stays as it was.
void replay_text(drawthing& d) {
    // Each kind scales just the fields it uses. With a scale of 1.28, x 100 becomes 128.
    switch (d.type) {
    case DRAW_TEXT: case DRAW_TEXT_CENTRE: case DRAW_TEXT_RIGHT:
        d.x = to_window(d.x);
        d.y = to_window(d.y);
        break;
    case DRAW_TEXT_CLIPPED: case DRAW_TEXT_WRAPPED:
        d.x = to_window(d.x);
        d.y = to_window(d.y);
        d.w = to_window(d.w);
        break;
    case DRAW_TEXT_CLIPBOX:
        d.x = to_window(d.x);
        d.y = to_window(d.y);
        d.cx = to_window(d.cx);
        d.cy = to_window(d.cy);
        d.w = to_window(d.w);
        d.h = to_window(d.h);
        break;
    }
    ol::TextRenderer& f = *d.fnt;
    // The clip rectangle is as high as the text plus five pixels. It has to be set before printing
    // and lifted afterwards, or the records that follow would be cut as well.
    if (d.type == DRAW_TEXT_CLIPPED) ol::Canvas::SetClipping(d.x, d.y, d.w, f.Height(d.str) + 5);
    // The box has its own corner, apart from the text position, so text can be shifted inside a
    // fixed window.
    if (d.type == DRAW_TEXT_CLIPBOX) ol::Canvas::SetClipping(d.cx, d.cy, d.w, d.h);
    f.SetColor(converted(d.color, d.alpha));
    if (d.type == DRAW_TEXT_WRAPPED) {
        // The fixed sample has tall and descending letters, so the first line's height does not
        // depend on the text being wrapped.
        f.Print(d.str, d.x, d.y + f.Height("htpl") - 1, d.w, 0);
    } else {
        int x = d.x;
        // Aligned after scaling, because Width() is in window pixels; subtracting it from a
        // logical x would mix the units.
        if (d.type == DRAW_TEXT_CENTRE) x = d.x - f.Width(d.str) / 2;
        if (d.type == DRAW_TEXT_RIGHT) x = d.x - f.Width(d.str);
        f.Print(d.str, x, d.y + f.Height(d.str) - 1);
    }
    if (d.type == DRAW_TEXT_CLIPPED || d.type == DRAW_TEXT_CLIPBOX) ol::Canvas::DisableClipping();
}

void replay(drawthing& d) {
    const float acc = ol::Settings::GetCircleAccuracy();
    const ol::Rgba col = converted(d.color, d.alpha);
    // A record whose bitmap, font or strip pointer is null draws nothing.
    switch (d.type) {
    case DRAW_SPRITE: if (d.bmp) d.bmp->Blit(float(d.x), float(d.y), d.alpha); break;
    case DRAW_TINTED: if (d.bmp) d.bmp->Blit(float(d.x), float(d.y), ol::TintMode(d.colors[0]), d.alpha); break;
    case DRAW_ROTATED: if (d.bmp) d.bmp->BlitRotated(float(d.x), float(d.y), radians(d.angle), d.alpha); break;
    case DRAW_ROTATED_TINTED:
        if (d.bmp) d.bmp->BlitRotated(float(d.x), float(d.y), radians(d.angle), ol::TintMode(d.colors[0]), d.alpha);
        break;
    case DRAW_STRETCHED:
        if (d.bmp) d.bmp->BlitStretched(float(d.x), float(d.y), float(d.w), float(d.h), d.alpha);
        break;
    case DRAW_CLIPPED:
        // The picture is shifted back by the source corner: with x 100 and source column 20 it is
        // placed at 80, so that column 20 falls on 100.
        if (d.bmp)
            d.bmp->Blit(float(d.x - d.cx), float(d.y - d.cy), ol::ClippedMode(d.cx, d.cy, d.w, d.h), d.alpha);
        break;
    case DRAW_TEXT: case DRAW_TEXT_CENTRE: case DRAW_TEXT_CLIPPED: case DRAW_TEXT_WRAPPED: case DRAW_TEXT_RIGHT: case DRAW_TEXT_CLIPBOX:
        if (d.fnt) replay_text(d);
        break;
    case DRAW_CIRCLE: ol::Circle(ol::Vec2D(float(d.x), float(d.y)), d.r, 1.0f, acc).Draw(col); break;
    case DRAW_ADDITIVE_CIRCLE:
        // Ends with the alpha blender whatever was set before, so this record also ends an earlier
        // set_additive_blender().
        ol::Blenders::Set(ol::ADDITIVE_BLENDER);
        ol::Circle(ol::Vec2D(float(d.x), float(d.y)), d.r, 1.0f, acc).Draw(col);
        ol::Blenders::Set(ol::ALPHA_BLENDER);
        break;
    case DRAW_CIRCLE_GRADIENT:
        ol::Circle(ol::Vec2D(float(d.x), float(d.y)), d.r, 1.0f, acc).DrawDisk(d.colors[0], d.colors[1], 0.0f);
        break;
    case DRAW_RECT: ol::Rect(float(d.x), float(d.y), float(d.w), float(d.h), 1.0f, 0, acc).DrawOutline(col); break;
    case DRAW_RECTFILL: ol::Rect(float(d.x), float(d.y), float(d.w), float(d.h), 1.0f, 0, acc).Draw(col); break;
    case DRAW_RECT_GRADIENT: ol::Rect(float(d.x), float(d.y), float(d.w), float(d.h), 1.0f, 0, acc).Draw(d.colors); break;
    case DRAW_RECT_ROUNDED: ol::Rect(float(d.x), float(d.y), float(d.w), float(d.h), 1.0f, d.r, acc).Draw(col); break;
    case DRAW_MENUBACK:
        // The fill comes first, since it would cover both outlines; the second outline lies one
        // pixel inside the first.
        ol::Rect(float(d.x), float(d.y), float(d.w), float(d.h), 1.0f, 0, acc).Draw(d.colors[1]);
        ol::Rect(float(d.x), float(d.y), float(d.w), float(d.h), 1.0f, 0, acc).DrawOutline(d.colors[0]);
        ol::Rect(float(d.x + 1), float(d.y + 1), float(d.w - 2), float(d.h - 2), 1.0f, 0, acc)
            .DrawOutline(d.colors[2]);
        break;
    case DRAW_PIXEL: ol::Point(float(d.x), float(d.y)).Draw(col); break;
    case DRAW_MAPBLIP: {
        // The coloured point sits at (x + 2, y + 2) with white ones diagonally on either side, so
        // x and y name a corner and not the centre.
        ol::Rgba white(255, 255, 255, int(d.alpha * 255));
        ol::Point(float(d.x + 1), float(d.y + 1)).Draw(white);
        ol::Point(float(d.x + 3), float(d.y + 3)).Draw(white);
        ol::Point(float(d.x + 2), float(d.y + 2)).Draw(col);
        break;
    }
    case DRAW_HLINE: ol::Line(float(d.x), float(d.y), float(d.x + d.w), float(d.y), 1.0f).Draw(col); break;
    case DRAW_VLINE: ol::Line(float(d.x), float(d.y), float(d.x), float(d.y + d.h), 1.0f).Draw(col); break;
    // The strip is read now, not when it was queued, so points added or removed since then count.
    case DRAW_LINESTRIP: if (d.l) d.l->Draw(d.colors[0], d.colors[1]); break;
    case DRAW_CLEAR: ol::Canvas::Fill(col); break;
    case DRAW_NORMAL_BLENDER: ol::Blenders::Set(ol::ALPHA_BLENDER); break;
    case DRAW_ADDITIVE_BLENDER: ol::Blenders::Set(ol::ADDITIVE_BLENDER); break;
    default: break;  // kinds without a drawing
    }
}

}  // namespace

void buffer_draw_sprite(ol::Bitmap* b, int x, int y, float alpha) { sprite(DRAW_SPRITE, b, x, y, alpha); }

void buffer_draw_tinted_sprite(ol::Bitmap* b, int x, int y, ol::Rgba tint, float alpha) {
    sprite(DRAW_TINTED, b, x, y, alpha);
    // The record just pushed is still the last one, so back() reaches it; nothing else may be
    // pushed in between. The functions below rely on the same order.
    drawqueue.back().colors[0] = tint;
}

void buffer_rotate_sprite(ol::Bitmap* b, int x, int y, int angle, float alpha) {
    sprite(DRAW_ROTATED, b, x, y, alpha);
    drawqueue.back().angle = int16_t(angle);
}

void buffer_rotate_tinted_sprite(ol::Bitmap* b, int x, int y, int angle, ol::Rgba tint, float alpha) {
    sprite(DRAW_ROTATED_TINTED, b, x, y, alpha);
    drawqueue.back().angle = int16_t(angle);
    drawqueue.back().colors[0] = tint;
}

void buffer_stretch_sprite(ol::Bitmap* b, int x, int y, int w, int h, float alpha) {
    sprite(DRAW_STRETCHED, b, x, y, alpha);
    drawqueue.back().w = w;
    drawqueue.back().h = h;
}

void buffer_blit_clipped(ol::Bitmap* b, int x, int y, int sx, int sy, int w, int h, float alpha) {
    sprite(DRAW_CLIPPED, b, x, y, alpha);
    drawthing& d = drawqueue.back();
    // cx and cy hold the source corner here, whereas a clip box text keeps its clip corner in
    // them.
    d.cx = sx;
    d.cy = sy;
    d.w = w;
    d.h = h;
}

void buffer_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha) {
    text(DRAW_TEXT, f, std::move(s), x, y, color, alpha);
}

void buffer_textout_centre_ex(ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha) {
    text(DRAW_TEXT_CENTRE, f, std::move(s), x, y, color, alpha);
}

void buffer_textout_right_ex(ol::TextRenderer& f, std::string s, int x, int y, int color, float alpha) {
    text(DRAW_TEXT_RIGHT, f, std::move(s), x, y, color, alpha);
}

void clipped_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int clipw, int color, float alpha) {
    text(DRAW_TEXT_CLIPPED, f, std::move(s), x, y, color, alpha);
    // Only the width is stored; the clip height is taken from the font at replay.
    drawqueue.back().w = clipw;
}

void multiline_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int wrapw, int color, float alpha) {
    text(DRAW_TEXT_WRAPPED, f, std::move(s), x, y, color, alpha);
    drawqueue.back().w = wrapw;
}

void clipbox_textout_ex(ol::TextRenderer& f, std::string s, int x, int y, int clipx, int clipy, int clipw,
                        int cliph, int color, float alpha) {
    text(DRAW_TEXT_CLIPBOX, f, std::move(s), x, y, color, alpha);
    drawthing& d = drawqueue.back();
    d.cx = clipx;
    d.cy = clipy;
    d.w = clipw;
    d.h = cliph;
}

void buffer_circlefill(int x, int y, float radius, int color, float alpha) {
    shape(DRAW_CIRCLE, x, y, color, alpha);
    drawqueue.back().r = radius;
}

void buffer_additive_circlefill(int x, int y, float radius, int color, float alpha) {
    shape(DRAW_ADDITIVE_CIRCLE, x, y, color, alpha);
    drawqueue.back().r = radius;
}

void buffer_circlefill_gradient(int x, int y, float radius, ol::Rgba inner, ol::Rgba outer) {
    drawthing& d = push(DRAW_CIRCLE_GRADIENT);
    d.x = x;
    d.y = y;
    d.r = radius;
    // Both colours carry their own alpha, so the record's alpha is left unset.
    d.colors[0] = inner;
    d.colors[1] = outer;
}

void buffer_rect(int x1, int y1, int x2, int y2, int color, float alpha) { box(DRAW_RECT, x1, y1, x2, y2, color, alpha); }

void buffer_rectfill(int x1, int y1, int x2, int y2, int color, float alpha) {
    box(DRAW_RECTFILL, x1, y1, x2, y2, color, alpha);
}

void buffer_rectfill_gradient(int x1, int y1, int x2, int y2, int c1, int c2, int c3, int c4) {
    // Colour and alpha stay 0 because the replay of this kind reads only the four corner colours,
    // which are made opaque below.
    box(DRAW_RECT_GRADIENT, x1, y1, x2, y2, 0, 0);
    drawthing& d = drawqueue.back();
    d.colors[0] = ol::Rgba(c1, 255);
    d.colors[1] = ol::Rgba(c2, 255);
    d.colors[2] = ol::Rgba(c3, 255);
    d.colors[3] = ol::Rgba(c4, 255);
}

void buffer_rectrounded(int x1, int y1, int x2, int y2, int color, float alpha, float roundness) {
    box(DRAW_RECT_ROUNDED, x1, y1, x2, y2, color, alpha);
    drawqueue.back().r = roundness;
}

void buffer_menuback(int x1, int y1, int x2, int y2, int c1, int c2, int c3, float alpha) {
    box(DRAW_MENUBACK, x1, y1, x2, y2, 0, alpha);
    drawthing& d = drawqueue.back();
    // The opacity is folded into each colour here, since the replay draws with these three
    // directly.
    d.colors[0] = converted(c1, alpha);
    d.colors[1] = converted(c2, alpha);
    d.colors[2] = converted(c3, alpha);
}

void buffer_putpixel(int x, int y, int color, float alpha) { shape(DRAW_PIXEL, x, y, color, alpha); }

void buffer_mapblip(int x, int y, int color, float alpha) { shape(DRAW_MAPBLIP, x, y, color, alpha); }

void buffer_hline(int x1, int y, int x2, int color, float alpha) {
    // The ends may come in either order: 50 to 20 starts at 20 with a length of 30.
    shape(DRAW_HLINE, x1 < x2 ? x1 : x2, y, color, alpha);
    drawqueue.back().w = std::abs(x2 - x1);
}

void buffer_vline(int x, int y1, int y2, int color, float alpha) {
    shape(DRAW_VLINE, x, y1 < y2 ? y1 : y2, color, alpha);
    drawqueue.back().h = std::abs(y2 - y1);
}

void buffer_linestrip(ol::LineStrip* l, ol::Rgba start, ol::Rgba end) {
    drawthing& d = push(DRAW_LINESTRIP);
    // Only the address is stored; the caller's strip must neither move nor be destroyed before
    // draw_all().
    d.l = l;
    d.colors[0] = start;
    d.colors[1] = end;
}

void buffer_clear_to_color(int color) {
    // Queued like the rest: it paints over what came before it but removes no records.
    drawthing& d = push(DRAW_CLEAR);
    d.color = color;
    d.alpha = 1.0f;
}

// These take effect at their place in the queue and last until another record changes the blender.
void set_normal_blender() { push(DRAW_NORMAL_BLENDER); }
void set_additive_blender() { push(DRAW_ADDITIVE_BLENDER); }

// Window pixels per logical pixel: 800 by 600 becomes 1024 by 768 at 1.28 and 1280 by 960 at 1.6.
double window_scale() {
    if (global.current_resolution == 1) return 1.28;
    if (global.current_resolution == 2) return 1.6;
    return 1.0;
}

// Fractions are cut: 333 at 1.28 is 426.24 and gives 426.
int to_window(int logical) { return int(logical * window_scale()); }

void draw_all(bool refreshcanvas) {
    const size_t n = drawqueue.size();
    // The canvas is blackened even for an empty queue, so nothing of the previous frame remains.
    ol::Canvas::Fill(ol::Rgba(makecol(0, 0, 0), 255), 0);
    for (size_t i = 0; i < n; ++i) {
        drawthing d = drawqueue[i];
        replay(d);
    }
    // Replayed text leaves its colour in the font, so normal is set back to white; med and big
    // keep the last one used.
    normal.SetColor(ol::Rgba(255, 255, 255, 255));
    drawqueue.clear();
    if (refreshcanvas) ol::Canvas::Refresh();
}

void draw_all(ol::Bitmap* target) {
    // Drawn without a refresh, so the finished picture is still in the back buffer when it is
    // copied. The queue is empty afterwards.
    draw_all(false);
    copy_screen_to(target);
}

void copy_screen_to(ol::Bitmap* target) {
    // The screen is first taken at window size and then stretched to 800 by 600, so the target
    // looks the same at every resolution.
    ol::Bitmap* tmp = new ol::Bitmap(global.screen_width, global.screen_height);
    tmp->CopyFromScreen(0, 0);
    ol::Canvas::SetTo(*target);
    // The screen's projection must not apply while painting into the bitmap; it is set again
    // below, once the canvas is back on the screen.
    ol::Settings::RestoreOldProjection();
    ol::Canvas::Fill(ol::Rgba(makecol(0, 0, 0), 255), 0);
    tmp->BlitStretched(0, 0, 800, 600, 1.0f);
    ol::Canvas::Refresh();
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    ol::Settings::SetOrthographicProjection(800, 600);
    tmp->Destroy(false);
    delete tmp;
}

// ---------------------------------------------------------------------------
// Bitmap sets

void bitmapdat::load(const char* path) {
    // The names are replaced but the pictures are appended to b, so a filled set needs destroy()
    // before another load() or its indexes no longer match.
    filenames = alleg::list_files(path);
    size = int(filenames.size());
    // The place in the sorted list is the index that callers use, so this has to come before
    // loading; a file added in the middle shifts all later numbers.
    sort_by_name();
    for (const std::string& f : filenames) {
        b.push_back(new ol::Bitmap(f.c_str(), 0));
        ostdebug(f);
    }
}

void bitmapdat::sort_by_name() {
    // A selection sort on plain character order, where "10" comes before "9". Writing i + 1 <
    // size() keeps an empty list from wrapping around.
    for (size_t i = 0; i + 1 < filenames.size(); ++i) {
        size_t m = i;
        for (size_t j = i + 1; j < filenames.size(); ++j)
            if (filenames[j] < filenames[m]) m = j;
        if (m != i) std::swap(filenames[i], filenames[m]);
    }
}

namespace {
// Once per set and index: a missing picture is asked for on every tick.
void log_bad_index(std::set<int>& logged, int i, const std::string& name, int size, const char* tail) {
    // insert() reports whether the index was new, so a repeated one ends here.
    if (!logged.insert(i).second) return;
    ostdebug("DRAWING ERROR:");
    char line[256];
    std::snprintf(line, sizeof line, "ERROR! Tried to access bitmap %d of %s, but size is %d%s", i, name.c_str(),
                  size, tail);
    ostdebug(line);
}
}  // namespace

ol::Bitmap* bitmapdat::bmp(int i) {
    // A bad index still yields a usable bitmap, so callers can chain a call on the result.
    if (i < 0 || i >= size) {
        log_bad_index(logged_missing, i, name, size, ".  Using bitmap 0.");
        // An empty set has no picture 0: hand out a blank one that draws nothing.
        static ol::Bitmap blank;
        return size > 0 ? b[0] : &blank;
    }
    return b[size_t(i)];
}

void bitmapdat::draw(int i, int x, int y, float a) {
    // Unlike bmp(), a bad index draws nothing instead of picture 0.
    if (i < 0 || i >= size) {
        log_bad_index(logged_missing, i, name, size, "");
        return;
    }
    buffer_draw_sprite(b[size_t(i)], x, y, a);
}

void bitmapdat::destroy() {
    // The set owns its pictures. Queued records that point to them must be replayed before this
    // runs.
    for (ol::Bitmap* p : b) {
        p->Destroy(false);
        delete p;
    }
    b.clear();
    size = 0;
    // Forgetting the reported indexes lets a reloaded set log them once more.
    logged_missing.clear();
}

void create_sidebars() {
    // Emptied first, so a second call replaces the pictures instead of adding twelve more.
    sidebarbmp.destroy();
    ol::Settings::RestoreOldProjection();
    for (int p = 0; p < 4; ++p) {
        ol::Rgba tint(player[p].tintcolor, 80);
        // The third picture depends on the kind of game and the tint on the player, so the bars
        // must be made again when either changes.
        const int pictures[3] = {0, 1, global.netgame ? 2 : 13};
        const int sizes[3][2] = {{160, 600}, {160, 600}, {640, 24}};
        for (int k = 0; k < 3; ++k) {
            ol::Bitmap* b = new ol::Bitmap(sizes[k][0], sizes[k][1], ol::Rgba(0, 0, 0, 0));
            // Player p owns the indexes 3 * p to 3 * p + 2: player 2 has 6, 7 and 8.
            sidebarbmp.b.push_back(b);
            ol::Canvas::SetTo(*b);
            // The bitmap starts fully transparent, so alpha must be written along with the colour
            // for the picture to show.
            ol::Canvas::SetPixelWriteMode(ol::COLOR_AND_ALPHA);
            statbmp.bmp(pictures[k])->Blit(0, 0, ol::TintMode(tint), 1.0f);
            ol::Canvas::Refresh();
        }
        // b is filled without load(), so size is raised by hand; bmp() and draw() check against
        // it.
        sidebarbmp.size += 3;
    }
    // Later frames expect the screen canvas and the logical projection, so both are put back.
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    ol::Settings::SetOrthographicProjection(800, 600);
}

