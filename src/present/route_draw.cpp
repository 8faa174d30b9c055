/*
 * Lays translucent squares over map tiles for moving and unloading, all placed by the same
 * tile-to-screen conversion. The reachable tiles come from the step values in worldmap and the
 * route from movelist, so both must be filled in for the unit before these functions are called.
 */
#include "present/route_draw.h"

#include <algorithm>

#include "core/capture.h"
#include "core/map.h"
#include "core/pathmap.h"
#include "core/units.h"
#include "platform/color.h"
#include "present/draw.h"

namespace {

void mark_tile(int tx, int ty, int color, float alpha) {
    const int sx = tile_screen_x(tx), sy = tile_screen_y(ty);
    buffer_rectfill(sx, sy, sx + MAP_TILE_SIZE, sy + MAP_TILE_SIZE, color, alpha);
}

}  // namespace

// With scroll_x 3 and offset_x 4, tile 5 starts two tile widths plus 4 pixels from the left.
int tile_screen_x(int tx) { return (tx - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x; }
int tile_screen_y(int ty) { return (ty - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y; }

void show_movable_tiles(const _unit* u, float alpha) {
    const int white = makecol(255, 255, 255);
    for (int y = std::max(u->tiley - u->move, 0); y <= u->tiley + u->move && y < worldmap.h; ++y)
        for (int x = std::max(u->tilex - u->move, 0); x <= u->tilex + u->move && x < worldmap.l; ++x) {
            if (worldmap.tile[x][y].step > u->move) continue;
            const _unit* t = unit_of_reference(any_unit_here(x, y));
            // An occupied tile is a valid stop only if the unit there has the same owner and can
            // merge with u or take it aboard.
            if (!t || (t->owner == u->owner && (can_merge(u, t) || t->can_load_unit(u)))) mark_tile(x, y, white, alpha);
        }
}

void draw_path(const _unit* u) {
    const int yellow = makecol(255, 255, 0);
    int x = u->tilex, y = u->tiley;
    mark_tile(x, y, yellow, 0.66f);
    // movelist holds directions, not tiles, so the route is right only while u stands on its
    // starting tile.
    for (int dir : movelist) {
        step_direction(dir, x, y);
        mark_tile(x, y, yellow, 0.47f);
    }
}

void show_unload_locations(const std::vector<_loc>& locations) {
    for (const _loc& l : locations) mark_tile(l.x, l.y, makecol(255, 255, 255), 0.66f);
}
