// A small world for the tests: six unit types, neutral armies and scripted
// input. The world model only: drawn_world.h adds the pictures.
#pragma once

#include <gtest/gtest.h>

#include "core/battle.h"
#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "testdir.h"

namespace world {

// The values index unitstats, and TYPES, being last, is their count; a new type goes before it and
// needs its own set_type call in SetUp.
enum { INFANTRY, TANK, ARTILLERY, APC, SHIELDGEN, COPTER, TYPES };

// Starts from a blank record, so nothing a previous test changed in the type survives. Attack type
// 0 gets range 1 to 3, the others 1 to 1. The three attack values (50, 51, 52) and resist values
// (20, 21, 22) differ, so a mixed-up index shows.
inline void set_type(int t, const char* name, int move, int movetype, int attacktype, bool capture, int price) {
    unitprops& u = unitstats[t];
    u = unitprops();
    u.name = name;
    u._move = short(move);
    u.movetype = short(movetype);
    u.attacktype = short(attacktype);
    u.cancapture = capture;
    u._price = price;
    u._rangemin = 1;
    u._rangemax = attacktype == 0 ? 3 : 1;
    for (int k = 0; k < 3; ++k) {
        u._attack[k] = short(50 + k);
        u._resist[k] = short(20 + k);
    }
}

inline void neutral_armies() {
    for (_armystats& a : armystats) {
        a = _armystats();
        a.pricefraction = 100;
        for (int k = 0; k < 3; ++k) a.attackfraction[k] = a.resistfraction[k] = 100;
    }
}

// The world before each test, run in a folder of its own.
class World : public ::testing::Test {
protected:
    // Built before SetUp runs and destroyed after TearDown, so relative file names stay inside
    // this folder for the whole test.
    TempDir dir_;

    void SetUp() override {
        NUM_UNITS = TYPES;
        set_type(INFANTRY, "Infantry", 3, 0, 1, true, 100);
        set_type(TANK, "Light Tank", 6, 1, 1, false, 700);
        set_type(ARTILLERY, "Artillery", 5, 1, 0, false, 600);
        set_type(APC, "APC", 6, 1, -1, false, 500);
        set_type(SHIELDGEN, "Shield Generator", 4, 1, -1, false, 800);
        set_type(COPTER, "Gunship", 6, 3, 1, false, 900);
        unitstats[COPTER].healthdrawhack = true;
        unitstats[COPTER].basetype = 1;
        neutral_armies();
        worldmap.reset();
        for (int p = 0; p < 4; ++p) {
            player[p].reset();
            player[p].number = 0;
            // Each player is a side of its own; a test makes allies by giving two players the same
            // team.
            player[p].team = p;
            player[p].tintcolor = makecol(40 * (p + 1), 10, 200 - 40 * p);
            player[p].playing = true;
        }
        game = gamestate::getinstance();
        game->loaded_from_file = false;
        game->reset();
        global.particles = 1;
        global.scroll_divider = 4;
        global.AI_scroll_divider = 2;
        translucent_units = false;
        // Left true, this would make world_invariant excuse tiles that name a gone unit.
        ai_unit_animating = false;
        input::use_script(true);
        input::reset_script();
        input::set_mouse(799, 599, 0);
        // Seeds the looks stream only; a test that depends on rule rolls seeds qv_rule_srand
        // itself.
        qv_srand(7);
        boom.clear();
        core_hooks = _core_hooks();  // the rules alone: no presentation
    }

    // Undoes input and explosions only; units, map and game state stay until the next SetUp resets
    // them.
    void TearDown() override {
        input::reset_script();
        input::use_script(false);
        boom.clear();
    }
};

}  // namespace world
