// Tracing a route with the mouse over the current path map.
#include <cstdlib>

#include "ai/ai_path.h"
#include "app/unit_orders.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "present/route_draw.h"

namespace {

int step_at(int x, int y) { return worldmap.in_bounds(x, y) ? worldmap.tile[x][y].step : UNREACHED; }

// The direction from (fx, fy) to its neighbour (tx, ty); the last test that holds wins.
int direction_to(int fx, int fy, int tx, int ty) {
    // The codes are 1 for x + 1, 2 for y + 1, 3 for y - 1 and 4 for x - 1, stored in movelist
    // alongside the dir values of best_aipath().
    int dir = 0;
    if (ty == fy + 1) dir = 2;
    if (fy == ty + 1) dir = 3;
    if (tx == fx + 1) dir = 1;
    if (fx == tx + 1) dir = 4;
    return dir;
}

}  // namespace

int do_moveselect(int plyr, int u, int tx, int ty) {
    static int first = 1, lastx = 0, lasty = 0;
    // The tile (-1, -1) drops the route; the next valid call then starts again from the unit's own
    // tile.
    if (tx == -1 && ty == -1) {
        movelist.clear();
        first = 1;
        return 0;
    }
    if (plyr < 0 || plyr > 3 || u < 0 || u > 49) return u;
    _unit* theunit = &player[plyr].unit[u];
    if (theunit->type < 0 || theunit->type >= NUM_UNITS) return u;
    const int mtype = unitstats[theunit->type].movetype;

    if (first == 1) {
        lastx = theunit->tilex;
        lasty = theunit->tiley;
        first = 0;
    } else if (tx != lastx || ty != lasty) {
        const int step = step_at(tx, ty);
        bool findpath = false;
        // Only a side neighbour that the unit can still pay for extends the route. With move 5, a
        // route of 4 and a tile costing 2, 4 + 2 exceeds 5, so a new path is searched.
        if (std::abs(tx - lastx) + std::abs(ty - lasty) != 1 ||
            theunit->move < list_distance(theunit) + moves_needed(mtype, tx, ty, plyr)) {
            findpath = true;
        } else if (theunit->move >= step) {
            movelist.push_back(direction_to(lastx, lasty, tx, ty));
            if (move_overlap(theunit)) findpath = true;
        }
        // Back on the unit's own tile the route is empty, whatever was decided above.
        if (tx == theunit->tilex && ty == theunit->tiley) {
            findpath = false;
            movelist.clear();
        }
        if (findpath && theunit->move >= step) {
            movelist.clear();
            for (const _aipath& p : best_aipath(plyr, mtype, theunit->tilex, theunit->tiley, tx, ty))
                if (p.dir != -1) movelist.push_back(p.dir);
        }
        // A tile out of reach changes neither the route nor the last tile, so the next step still
        // joins the route's end.
        if (theunit->move >= step) {
            lastx = tx;
            lasty = ty;
        }
    }
    show_movable_tiles(theunit, 0.66f);
    draw_path(theunit);
    theunit->draw(false);
    return u;
}
