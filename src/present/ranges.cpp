/*
 * Draws the attack overlays for the map view from the current world state. draw_attackables()
 * marks each listed tile according to whose unit stands there. draw_attackrange() picks one of two
 * ways to find the tiles in danger: by distance from where a ranged unit stands, or from the tiles
 * a direct attacker can reach, which it reads from the step values already in worldmap. Both
 * animate through static values that advance once per call, so the pace follows how often they are
 * called.
 */
#include "present/ranges.h"

#include <algorithm>

#include "core/attackables.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/color.h"
#include "present/draw.h"

namespace {

constexpr int SIGHT_PICTURE = 12;
constexpr int ATTACK_RANGED = 0, ATTACK_DIRECT = 1;
constexpr int REACHED = 98;  // path-map steps up to this were reached

int screen_x(int x) { return (x - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x; }
int screen_y(int y) { return (y - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y; }

// Four corner brackets, two pixels thick, around the tile at (sx, sy).
void brackets(int sx, int sy) {
    const int green = makecol(0, 255, 0);
    // These are the two outermost pixel lines on each side of a 32-pixel tile. Running 0 to 10 and
    // 21 to 31 leaves the middle of each side open.
    for (int edge : {0, 1, 30, 31}) {
        buffer_hline(sx, sy + edge, sx + 10, green, 0.9f);
        buffer_hline(sx + 21, sy + edge, sx + 31, green, 0.9f);
        buffer_vline(sx + edge, sy, sy + 10, green, 0.9f);
        buffer_vline(sx + edge, sy + 21, sy + 31, green, 0.9f);
    }
}

void red_square(int x, int y, float alpha) {
    const int sx = screen_x(x), sy = screen_y(y);
    buffer_rectfill(sx, sy, sx + 32, sy + 32, makecol(255, 0, 0), alpha);
}

bool allied(int ref) {
    // An empty tile gives -1 and must be ruled out before the division picks a player. The team is
    // compared with that of the player whose turn it is.
    return ref >= 0 && player[ref / 100].team == player[game->pturn].team;
}

// A direct attacker can hit the neighbours of every free tile it can reach.
void direct_range(const _unit* u, float alpha) {
    static bool mark[MAP_MAX_L][MAP_MAX_H];
    // The array is static and still holds the previous call's marks.
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) mark[x][y] = false;
    const int self = u->owner * 100 + u->number;
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) {
            const int here = any_unit_here(x, y);
            // The unit's own tile counts, since it can attack without moving. A tile held by any
            // other unit does not, as it could not stop there.
            if (worldmap.tile[x][y].step > REACHED || (here != -1 && here != self)) continue;
            const _loc next[4] = {{x + 1, y}, {x - 1, y}, {x, y - 1}, {x, y + 1}};
            for (const _loc& n : next)
                if (worldmap.in_bounds(n.x, n.y)) mark[n.x][n.y] = true;
        }
    // Painting waits until all marks are set: a tile next to several reachable ones would
    // otherwise be filled repeatedly and turn a deeper red.
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y)
            if (mark[x][y]) red_square(x, y, alpha);
}

void ranged_range(const _unit* u, float alpha) {
    // The upper ends are exclusive and cut at the edge of the view. A unit at column 5 with
    // rangemax 3 tries columns 2 to 8; the distance test then drops the corners and whatever is
    // nearer than rangemin.
    const int x1 = std::min(u->tilex + u->rangemax + 1, worldmap.scroll_x + XTILES);
    const int y1 = std::min(u->tiley + u->rangemax + 1, worldmap.scroll_y + YTILES);
    for (int x = std::max(0, u->tilex - u->rangemax); x < x1; ++x)
        for (int y = std::max(0, u->tiley - u->rangemax); y < y1; ++y) {
            const int dist = tile_distance(u->tilex, u->tiley, x, y);
            if (dist >= u->rangemin && dist <= u->rangemax) red_square(x, y, alpha);
        }
}

}  // namespace

void draw_attackables(const std::vector<_loc>& locations) {
    static int r = 0;
    r += 3;
    if (r > 256) r -= 256;
    for (const _loc& l : locations) {
        const int sx = screen_x(l.x), sy = screen_y(l.y);
        if (allied(any_unit_here(l.x, l.y)))
            brackets(sx, sy);
        else
            buffer_rotate_sprite(glb.bmp(SIGHT_PICTURE), sx + 16, sy + 16, r, 1.0f);
    }
}

void draw_attackrange(const _unit* u) {
    static float alpha = 0.3f;
    static float alphachange = 0.01f;
    const unitprops& t = unitstats[u->type];
    if (t.attacktype == ATTACK_RANGED)
        ranged_range(u, alpha);
    else if (t.attacktype == ATTACK_DIRECT || t.name == "Mechanic")
        direct_range(u, alpha);
    // The opacity swings between about 0.2 and 0.66, turning round at either end.
    alpha += alphachange;
    if (alpha >= 0.66f || alpha <= 0.2f) alphachange = -alphachange;
}
