/*
 * Builds a still picture of a map in an offscreen bitmap, so that a frame only has to queue that
 * bitmap and lay the changing parts over it. create() sizes and paints the bitmap through
 * paint_map_picture(), which takes its colours from mapcolor(). draw() adds the unit dots and the
 * view rectangle, both read from worldmap whichever map was painted. It also sets draw_called,
 * which check() reads and clears to keep the map up briefly after others stop drawing it.
 */
#include "present/minimap.h"

#include <algorithm>

#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "platform/color.h"
#include "platform/ol.h"
#include "present/draw.h"

_minimap minimap;

namespace {

int palette(int p) {
    switch (p) {
    case 0: return player_color(0, 0);
    case 1: return player_color(1, 0);
    case 2: return player_color(2, 0);
    default: return player_color(0, 2);
    }
}

int player_shade(int p, bool defaultcolors) { return defaultcolors ? palette(p) : player[p].tintcolor; }

}  // namespace

int mapcolor(int set, int num, int owner, bool defaultcolors) {
    switch (set) {
    case TILES_LAND:
        if (num == 2) return makecol(0, 100, 0);
        if (num == 3) return makecol(0, 255, 0);
        if (num == 4) return makecol(190, 180, 20);
        return makecol(64, 64, 64);
    case TILES_RIVER: return makecol(0, 0, 255);
    case TILES_SEA: return num == 1 ? makecol(200, 200, 250) : makecol(0, 0, 255);
    case TILES_SHOAL: return makecol(225, 220, 140);
    case TILES_BUILDINGS:
        // The range test comes before the owner is used as an index into player.
        if (owner >= 0 && owner <= 3) return player_shade(owner, defaultcolors);
        if (owner == -1) return makecol(192, 192, 192);
        break;
    case TILES_SPECIAL:
        if (num == 0) return makecol(128, 128, 255);
        if (num == 1) return makecol(0, 0, 0);
        break;
    }
    // Sets and numbers without a colour of their own end here and look like deep sea.
    return makecol(0, 0, 255);
}

void _minimap::create(bool defaultcolors) { create(worldmap, defaultcolors); }

void _minimap::create(const _map& from, bool defaultcolors) {
    // With time at 0 the unit dots show from the first draw. With a at 0, check() draws nothing
    // until someone else has called draw() again.
    time = 0;
    draw_called = false;
    a = 0;
    // A rebuild during a tick paints over the picture the draw queue may
    // already hold; only a map of another size needs a new one.
    if (!bmp || l != 3 * from.l || h != 3 * from.h) {
        destroy();
        l = 3 * from.l;
        h = 3 * from.h;
        bmp = new ol::Bitmap(l, h);
    }

    for (int y = 0; y < from.h; ++y)
        for (int x = 0; x < from.l; ++x) {
            // Tiles are stored row by row: on a map 50 wide, tile (3, 2) goes to 3 + 50 * 2 = 103.
            // Both arrays hold 2500 entries, so l * h must not exceed that.
            const int i = x + from.l * y;
            data_set[i] = static_cast<signed char>(from.tile[x][y].set);
            data_num[i] = static_cast<signed char>(from.tile[x][y].number);
        }
    paint_map_picture(*bmp, from.l, from.h, [&](int x, int y) {
        const _tile& t = from.tile[x][y];
        return map_picture_tile{t.set, t.number, t.owner};
    }, defaultcolors);
}

void paint_map_picture(ol::Bitmap& bmp, int l, int h, const std::function<map_picture_tile(int, int)>& at,
                       bool defaultcolors) {
    ol::Canvas::SetTo(bmp);
    ol::Canvas::SetPixelWriteMode(0);
    ol::Settings::RestoreOldProjection();
    ol::Rect(0, 0, float(3 * l), float(3 * h)).Draw(ol::Rgba(0, 0, 0, 255));
    const ol::Rgba white(255, 255, 255, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            const map_picture_tile t = at(x, y);
            ol::Rect(float(3 * x), float(3 * y), 3, 3).Draw(ol::Rgba(mapcolor(t.set, t.number, t.owner, defaultcolors), 255));
            if (t.set == TILES_BUILDINGS) {
                const ol::Rgba edge = t.number <= 0 ? white : ol::Rgba(128, 128, 128, 255);
                ol::Rect(float(3 * x), float(3 * y), 2, 2, 1.0f).DrawOutline(edge);
            }
            if (t.set == TILES_SPECIAL && t.number == 0) {
                ol::Point(float(3 * x + 1), float(3 * y)).Draw(white);
                ol::Point(float(3 * x), float(3 * y + 2)).Draw(white);
                ol::Point(float(3 * x + 2), float(3 * y + 3)).Draw(white);
            }
        }
    ol::Canvas::Refresh();
    // Drawing was redirected into the bitmap above. Without this return to the back buffer and its
    // 800x600 projection, whatever is drawn next would land in the map picture.
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    ol::Settings::SetOrthographicProjection(800, 600);
}

void _minimap::draw(bool mapeditor, int x, int y, bool outline, bool defaultcolors) {
    draw_called = true;
    buffer_rectfill(x, y, x + 150, y + 150, makecol(0, 0, 0), 1.0f);
    // Centres a smaller map in the box: 40x30 tiles make 120x90 pixels, so the picture is moved by
    // 15 and 30.
    const int ix = x + (150 - l) / 2, iy = y + (150 - h) / 2;
    if (bmp) buffer_draw_sprite(bmp, ix, iy, 1.0f);

    ++time;
    // The division is a whole-number one, so the dots show while time is 1 to 49 and stay hidden
    // from 50 until the reset below, which makes them blink.
    if (time / 50 == 0) {
        for (int y0 = 0; y0 < worldmap.h; ++y0)
            for (int x0 = 0; x0 < worldmap.l; ++x0) {
                const int u = worldmap.tile[x0][y0].unit;
                // A unit reference is owner * 100 + number: 205 belongs to player 2. Negative
                // means no unit.
                if (u < 0 || u / 100 > 3) continue;
                buffer_mapblip(ix + 3 * x0 - 2, iy + 3 * y0 - 2, player_shade(u / 100, defaultcolors), 1.0f);
            }
    }
    if (time > 100) time = 0;

    if (outline) {
        // The scroll position counts tiles, hence the factor 3. The 60 by 54 pixel frame stands
        // for 20 by 18 tiles.
        const int vx = ix + 3 * worldmap.scroll_x, vy = iy + 3 * worldmap.scroll_y;
        if (mapeditor)
            buffer_rect(vx + 1, vy + 1, vx + 60, vy + 54, makecol(0, 0, 0), 1.0f);
        else
            buffer_rect(vx + 1, vy, vx + 60, vy + 53, makecol(255, 255, 255), 1.0f);
    }
}

void _minimap::check() {
    if (draw_called) {
        draw_called = false;
        // Here a is a linger counter, not an opacity. It gains 0.03 a tick up to 0.7 and loses
        // 0.05, so a map shown long enough stays for about 14 more ticks.
        a = std::min(a + 0.03f, 0.7f);
    } else {
        a = std::max(a - 0.05f, 0.0f);
        if (a > 0) {
            draw(false, 1, 1, true, false);
            // draw() has just set the flag. Left set, it would count as someone else's drawing on
            // the next check, a would rise again and the map would never go away.
            draw_called = false;
        }
    }
}

void _minimap::destroy() {
    if (bmp) {
        bmp->Destroy(false);
        delete bmp;
        // The null pointer makes a second destroy() do nothing and tells create() to allocate
        // again.
        bmp = nullptr;
    }
}
