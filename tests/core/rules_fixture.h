// A headless world for the rules: a few unit types, neutral armies, four
// players on teams of their own, and an open field of plain land.
#pragma once

#include <gtest/gtest.h>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/random.h"
#include "world_fixture.h"

namespace rules {

// Rebuilds the shared globals before each test, so that what an earlier test left in them does not
// decide a result. SetUp fills the unit type table first, then resets the armies, the map, the
// players, the game state and the random seed. Tests then edit that world through static helpers,
// which write straight to the map or create units through the player. The unit enumerators double
// as indexes into unitstats, and TYPES stands last so that it is their count.
enum { INFANTRY, TANK, ARTILLERY, APC, LANDER, COPTER, MECHANIC, CRUISER, TYPES };

// Tile values as set*100 + number.
enum { PLAIN = 0, ROUGH = 2, ROAD = 3, MOUNTAIN = 4, RIVER = 100, SEA = 200, SHOAL = 300, HQ = 400, DERRICK = 401,
       FACTORY = 402, AIRFIELD = 403, SHIPYARD = 404, TELEPORT = 600, WALL = 601 };

inline void set_type(int t, const char* name, int move, int movetype, int basetype, bool capture, int price) {
    unitprops& u = unitstats[t];
    // Starting from a fresh unitprops wipes what an earlier call set, so load values have to be
    // assigned after set_type, as SetUp does for the APC and the lander.
    u = unitprops();
    u.name = name;
    u._move = short(move);
    u.movetype = short(movetype);
    u.basetype = short(basetype);
    u.attacktype = -1;
    u.cancapture = capture;
    u._price = price;
    u._rangemin = u._rangemax = 1;
}

class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        NUM_UNITS = TYPES;
        set_type(INFANTRY, "Infantry", 3, 0, 0, true, 100);
        set_type(TANK, "Light Tank", 6, 1, 0, false, 700);
        set_type(ARTILLERY, "Artillery", 5, 2, 0, false, 600);
        set_type(APC, "APC", 6, 1, 0, false, 500);
        unitstats[APC].loadcapacity = 1;
        unitstats[APC].loadtype = 1;
        set_type(LANDER, "Lander", 6, 6, 2, false, 900);
        unitstats[LANDER].loadcapacity = 2;
        unitstats[LANDER].loadtype = 2;
        set_type(COPTER, "Gunship", 6, 3, 1, false, 900);
        set_type(MECHANIC, "Mechanic", 3, 4, 0, true, 300);
        set_type(CRUISER, "Cruiser", 6, 5, 2, false, 1200);
        world::neutral_armies();
        worldmap.reset();
        for (int p = 0; p < 4; ++p) {
            player[p].reset();
            // All four seats share army 0 but not a team; a test that needs another army changes
            // number.
            player[p].number = 0;
            player[p].team = p;
            player[p].playing = true;
        }
        game = gamestate::getinstance();
        game->loaded_from_file = false;
        game->reset();
        global.netgame = false;
        global.particles = 0;
        ai_unit_animating = false;
        movelist.clear();
        qv_srand(11);
    }

    static void terrain(int x, int y, int value, int owner = -1) {
        _tile& t = worldmap.tile[x][y];
        t.change_type(value / 100, value % 100);
        // Only set 4 keeps an owner: FACTORY, 402, is set 4 number 2, while SEA, 200, gets -1
        // whatever was passed.
        t.owner = short(value / 100 == 4 ? owner : -1);
    }
    static void size(int l, int h) {
        worldmap.l = l;
        worldmap.h = h;
    }
    // A unit of plyr on (x, y), ready and able to move; its slot's unit.
    static _unit* place(int plyr, int type, int x, int y) {
        const int s = player[plyr].create_unit(type, x, y, plyr);
        // A refused creation gives a null pointer, which callers can assert on before using it.
        if (s < 0) return nullptr;
        _unit* u = &player[plyr].unit[s];
        u->ready = 1;
        u->canmove = true;
        return u;
    }
    static int step(int x, int y) { return worldmap.tile[x][y].step; }
};

}  // namespace rules
