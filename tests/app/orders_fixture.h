// The world fixture with a transport and a Mechanic, and a tick driver that
// moves the pointer and clicks through the input facade.
#pragma once

#include "app/unit_orders.h"
#include "core/pathmap.h"
#include "present/mouse.h"
#include "drawn_world.h"
#include "world_invariant.h"

namespace orders {

using namespace world;
enum { MECHANIC = TYPES, ORDER_TYPES };

class Orders : public DrawnWorld {
protected:
    void SetUp() override {
        DrawnWorld::SetUp();
        NUM_UNITS = ORDER_TYPES;
        set_type(MECHANIC, "Mechanic", 3, 4, -1, true, 300);
        fill_set(units[MECHANIC], "units", 50, 32, 32);
        unitstats[APC].loadcapacity = 1;
        unitstats[APC].loadtype = 1;
        for (int p = 0; p < 4; ++p) player[p].controller = 0;
        global.netgame = false;
        movelist.clear();
        release();
        do_moveselect(-1, -1, -1, -1);
    }
    void TearDown() override {
        release();
        DrawnWorld::TearDown();
    }
    static void release() {
        input::set_mouse(799, 599, 0);
        check_mouse_stuff();
    }
    static _unit* place(int plyr, int type, int x, int y) {
        const int s = player[plyr].create_unit(type, x, y, plyr);
        _unit* u = &player[plyr].unit[s];
        u->ready = 1;
        u->canmove = true;
        return u;
    }
    // The pointer rests on tile (x, y) for one tick of handler.
    template <typename Handler>
    static void hover(int x, int y, Handler handler, int buttons = 0) {
        input::set_mouse(x * 32 + 16, y * 32 + 16, buttons);
        check_mouse_stuff();
        drawqueue.clear();
        handler();
    }
    // A left click on tile (x, y): pressed one tick, released the next.
    template <typename Handler>
    static void click(int x, int y, Handler handler, int button = 1) {
        hover(x, y, handler, button);
        hover(x, y, handler, 0);
    }
    // The selected unit's route traced from its tile along the row, then the column.
    static void walk_to(int x, int y) {
        const _unit* u = game->unitselected;
        int cx = u->tilex, cy = u->tiley;
        release();
        unit_selected();
        while (cx != x) {
            cx += cx < x ? 1 : -1;
            hover(cx, cy, unit_selected);
        }
        while (cy != y) {
            cy += cy < y ? 1 : -1;
            hover(cx, cy, unit_selected);
        }
    }
    // Ticks of the moving state until it ends.
    static void run_move() {
        for (int i = 0; i < 1000 && game->state == UNIT_MOVING; ++i) unit_moving();
    }
};

}  // namespace orders
