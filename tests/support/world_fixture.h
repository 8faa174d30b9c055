// A small world for the tests: six unit types, neutral armies, pictures made
// in memory, the recording backend and scripted input.
#pragma once

#include <gtest/gtest.h>

#include "ai/ai_types.h"
#include "core/battle.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/particle.h"
#include "testdir.h"

namespace world {

enum { INFANTRY, TANK, ARTILLERY, APC, SHIELDGEN, COPTER, TYPES };

inline void fill_set(bitmapdat& set, const char* name, int count, int w, int h) {
    set.destroy();
    set.name = name;
    for (int i = 0; i < count; ++i) set.b.push_back(new ol::Bitmap(w, h, ol::Rgba(i % 256, 0, 0, 255)));
    set.size = count;
}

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

// Pictures, fonts and the screen once per program, released at its end.
class Pictures : public ::testing::Environment {
public:
    void SetUp() override {
        ol::Setup::UseRecordingBackend(true);
        ol::Setup::SetupScreen(800, 600, false);
        const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        ASSERT_TRUE(normal.Load(font, 12, 12));
        ASSERT_TRUE(big.Load(font, 18, 18));
        fill_set(land, "land", 24, 32, 32);
        fill_set(river, "river", 16, 32, 32);
        fill_set(sea, "sea", 8, 32, 32);
        fill_set(shoal, "shoal", 30, 32, 32);
        fill_set(buildings, "buildings", 5, 32, 48);  // taller than a tile
        fill_set(special, "special", 2, 32, 32);
        fill_set(glb, "glb", 58, 32, 32);
        fill_set(nukeboom, "nukeboom", 27, 64, 64);
        for (int t = 0; t < TYPES; ++t) fill_set(units[t], "units", 50, 32, 32);
    }
    void TearDown() override {
        for (bitmapdat* set : {&land, &river, &sea, &shoal, &buildings, &special, &glb, &nukeboom}) set->destroy();
        for (bitmapdat& set : units) set.destroy();
    }
};
inline ::testing::Environment* const pictures = ::testing::AddGlobalTestEnvironment(new Pictures);

// The world before each test, run in a folder of its own.
class World : public ::testing::Test {
protected:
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
        ai_unit_animating = false;
        input::use_script(true);
        input::reset_script();
        input::set_mouse(799, 599, 0);
        qv_srand(7);
        drawqueue.clear();
        clear_particles();
        boom.clear();
        ol::Recorder::Clear();
    }

    void TearDown() override {
        input::reset_script();
        input::use_script(false);
        drawqueue.clear();
        clear_particles();
        boom.clear();
    }

    // The drawing records of one kind.
    static std::vector<drawthing> queued(int type) {
        std::vector<drawthing> out;
        for (const drawthing& d : drawqueue)
            if (d.type == type) out.push_back(d);
        return out;
    }
    // Which picture of a set a record shows, -1 when none of it.
    static int picture_of(const bitmapdat& set, const ol::Bitmap* b) {
        for (size_t i = 0; i < set.b.size(); ++i)
            if (set.b[i] == b) return int(i);
        return -1;
    }
};

// drawthing kinds of the draw queue.
enum { Q_SPRITE = 0, Q_TINTED = 1, Q_ROTATED_TINTED = 4, Q_CLIPPED = 8, Q_TEXT = 9, Q_CIRCLE = 13,
       Q_ADD_CIRCLE = 14, Q_GRADIENT = 15, Q_RECT = 16, Q_RECTFILL = 17, Q_PIXEL = 21, Q_BLIP = 22 };

}  // namespace world
