// Resizing the map and copying blocks of tiles.
#include "menus/mapedit_parts.h"

#include <utility>
#include <vector>

#include "core/map.h"
#include "menus/mapedit.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/minimap.h"
#include "present/mouse.h"

namespace {

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }
int red() { return makecol(255, 0, 0); }

// The red marks of the chosen corners.
void mark_first_corner(const copy_mode& c) {
    // Worked out from the map position on each call, so the mark stays with its tile while the
    // view scrolls.
    const int x = (c.tx1 - worldmap.scroll_x) * MAP_TILE_SIZE, y = (c.ty1 - worldmap.scroll_y) * MAP_TILE_SIZE;
    buffer_vline(x, y, y + 40, red(), 1.0f);
    buffer_hline(x, y, x + 40, red(), 1.0f);
}

void mark_second_corner(const copy_mode& c) {
    // The 31 leads to the last pixel of a 32 pixel tile; the lines run up and left from there.
    const int x = (c.tx2 - worldmap.scroll_x) * MAP_TILE_SIZE + 31, y = (c.ty2 - worldmap.scroll_y) * MAP_TILE_SIZE + 31;
    buffer_vline(x, y, y - 41, red(), 1.0f);
    buffer_hline(x, y, x - 41, red(), 1.0f);
}

struct resize_dialog {
    // True when the dialog opens: the next call lays out its buttons and takes the size from the
    // map. Both ways of closing it set this again.
    bool first = true;
    _button up[2], down[2], ok, cancel;
    int x = 0, y = 0;  // the width and height being chosen
};
// Kept outside resize_map, which runs once a tick and must find the chosen size again.
resize_dialog resizing;

}  // namespace

// Enough by itself, as resize_map sets up the rest of the dialog when it finds this true.
void reset_tile_dialogs() { resizing.first = true; }

void copy_prompts(copy_mode& c) {
    if (input::mouse_b() & 2) {
        c.stage = COPY_OFF;
        return;
    }
    const int mx = input::mouse_x(), my = input::mouse_y();
    switch (c.stage) {
    case COPY_TOP_LEFT:
        buffer_textout_centre_ex(normal, "Select top-left corner to be copied    Right Mouse: Cancel", 320, 562,
                                 white(), 1.0f);
        buffer_vline(mx - 5, my - 5, my + 15, black(), 1.0f);
        buffer_hline(mx - 5, my - 5, mx + 15, black(), 1.0f);
        break;
    case COPY_BOTTOM_RIGHT:
        buffer_textout_centre_ex(normal, "Select bottom-right corner    Right Mouse: Cancel", 320, 562, white(), 1.0f);
        mark_first_corner(c);
        buffer_vline(mx + 20, my + 20, my, black(), 1.0f);
        buffer_hline(mx + 20, my + 20, mx, black(), 1.0f);
        break;
    // Covers COPY_RELEASE as well: the block is chosen, so both corners are marked while the
    // button is still down.
    default:
        buffer_textout_centre_ex(normal, "Select top-left corner of new location    Right Mouse: Cancel", 320, 562,
                                 white(), 1.0f);
        mark_first_corner(c);
        mark_second_corner(c);
        break;
    }
}

void copy_release(copy_mode& c) {
    // Without this stage, the press that chose the second corner would also count as the
    // destination on the next tick.
    if (c.stage == COPY_RELEASE && !(input::mouse_b() & 1)) c.stage = COPY_DESTINATION;
}

// Called on each tick with the left button down, not once a press, so each stage has to cope with
// the press that began it.
bool copy_press(copy_mode& c, int tx, int ty) {
    switch (c.stage) {
    case COPY_TOP_LEFT:
        c.tx1 = tx;
        c.ty1 = ty;
        c.stage = COPY_BOTTOM_RIGHT;
        return false;
    case COPY_BOTTOM_RIGHT:
        // The first press is still held on the next tick, and would close the block at once. The
        // same tile is therefore passed over, and a block has at least two tiles.
        if (tx == c.tx1 && ty == c.ty1) return false;
        c.tx2 = tx;
        c.ty2 = ty;
        c.stage = COPY_RELEASE;
        // The corners may be chosen in any order: (5, 2) and then (3, 6) become (3, 2) and (5, 6),
        // the order move_tiles asks for.
        if (c.tx2 < c.tx1) std::swap(c.tx1, c.tx2);
        if (c.ty2 < c.ty1) std::swap(c.ty1, c.ty2);
        return false;
    case COPY_DESTINATION:
        move_tiles(c.tx1, c.ty1, c.tx2, c.ty2, tx, ty);
        map_changed = true;
        c.stage = COPY_OFF;
        return true;
    default: return false;
    }
}

// Copies a block of ground; the source stays as it is, except that its HQs become land. A block
// with swapped corners or one reaching outside the tile array is ignored.
void move_tiles(int x1, int y1, int x2, int y2, int column, int row) {
    if (x2 < x1 || y2 < y1 || x1 < 0 || y1 < 0 || x2 >= MAP_MAX_L || y2 >= MAP_MAX_H) return;
    // Terrain and owner only: a tile's position and unit reference stay where they are.
    struct ground {
        short set, number, owner;
    };
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    // The whole block is read before a tile is written, so the destination may overlap the source.
    std::vector<ground> block;
    std::vector<_loc> hqs;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const _tile& t = worldmap.tile[x][y];
            block.push_back(ground{t.set, t.number, t.owner});
            if (t.is_HQ()) hqs.push_back(_loc{x, y});
        }
    // The HQs move with the block, so the old places go first: the block
    // pasted over them keeps its own.
    for (const _loc& l : hqs) worldmap.tile[l.x][l.y].change_type(TILES_LAND, 3);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            _tile* t = grid_tile(column + i, row + j);
            // The part of the block that falls off the grid is left out; the rest is still laid.
            if (!t) continue;
            // The block was stored row by row: with a width of 3, the tile at row 2, column 1 is
            // entry 2 * 3 + 1 = 7.
            const ground& g = block[size_t(j * w + i)];
            t->change_type(g.set, g.number);
            t->owner = g.owner;
        }
    minimap.create(false);
}

// One tick of the size dialog: 1 while it stays open, 0 once Resize or Cancel has closed it. The
// map is not touched before Resize.
int resize_map() {
    bool& first = resizing.first;
    _button(&up)[2] = resizing.up;
    _button(&down)[2] = resizing.down;
    _button &ok = resizing.ok, &cancel = resizing.cancel;
    int &x = resizing.x, &y = resizing.y;
    if (first) {
        up[0].init(270, 160, 40, 15, "+", 0, white());
        down[0].init(270, 190, 40, 15, "-", 0, white());
        up[1].init(330, 160, 40, 15, "+", 0, white());
        down[1].init(330, 190, 40, 15, "-", 0, white());
        ok.init(270, 215, 100, 20, "Resize", 0, white());
        cancel.init(270, 250, 100, 20, "Cancel", 0, white());
        x = worldmap.l;
        y = worldmap.h;
        first = false;
    }
    buffer_rectfill(260, 130, 380, 280, makecol(128, 128, 128), 1.0f);
    buffer_rect(260, 130, 380, 280, white(), 1.0f);
    buffer_textout_centre_ex(normal, "Size:", 320, 140, black(), 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(x), 290, 178, black(), 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(y), 350, 178, black(), 1.0f);
    // The places in this list are the numbers used for hit below: 0 and 1 make the map larger, 2
    // and 3 smaller, 4 accepts and 5 cancels.
    _button* order[] = {&up[0], &up[1], &down[0], &down[1], &ok, &cancel};
    bool hit[6];
    for (_button* b : order) b->check();
    for (int i = 0; i < 6; ++i) hit[i] = order[i]->clicked();
    if (hit[0] && x <= MAP_MAX_L - 1) ++x;
    if (hit[1] && y <= MAP_MAX_H - 1) ++y;
    // The map can't become smaller than the view. Scrolling and minimap_jump count on that when
    // they keep the view inside the map.
    if (hit[2] && x > XTILES) --x;
    if (hit[3] && y > YTILES) --y;
    if (hit[4]) {
        first = true;
        // Tiles that were outside the map come back fresh.
        for (int tx = 0; tx < MAP_MAX_L; ++tx)
            for (int ty = 0; ty < MAP_MAX_H; ++ty)
                if (tx >= worldmap.l || ty >= worldmap.h) worldmap.tile[tx][ty].reset();
        // Compared before the new size is stored; accepting the same size is no change.
        if (x != worldmap.l || y != worldmap.h) map_changed = true;
        // Units beyond a new, nearer edge are left in mapunit; drop_unloadable_units takes them
        // out on saving. The tiles cut off keep their contents until a later Resize resets them.
        worldmap.l = x;
        worldmap.h = y;
        minimap.create(false);
        return 0;
    }
    if (hit[5]) {
        first = true;
        return 0;
    }
    draw_mouse(0);
    return 1;
}
