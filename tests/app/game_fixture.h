// A running game for the tests: the drawn world of the world tests, two players,
// logic() driven tick by tick the way the main loop drives it, and the
// tile/unit invariant checked after every tick.
#pragma once

#include <string>

#include "app/logic.h"
#include "core/fire.h"
#include "core/logic.h"
#include "core/surrender.h"
#include "core/turnstart.h"
#include "net/networking.h"
#include "present/mouse.h"
#include "drawn_world.h"
#include "world_invariant.h"

namespace game_test {

using namespace world;

// The explosion and pointer pictures, which the world tests don't need.
class ExplosionPictures : public ::testing::Environment {
public:
    void SetUp() override {
        fill_set(explode1, "explode1", 30, 32, 32);
        fill_set(mouse, "mouse", 2, 16, 16);
    }
    void TearDown() override {
        explode1.destroy();
        mouse.destroy();
    }
};
inline ::testing::Environment* const explosion_pictures = ::testing::AddGlobalTestEnvironment(new ExplosionPictures);

enum { HQ = 0, DERRICK = 1, FACTORY = 2, AIRFIELD = 3, SHIPYARD = 4 };
constexpr int MECHANIC = APC;  // an unarmed type that heals its neighbours

class Game : public DrawnWorld {
protected:
    int ticks_ = 0;

    void SetUp() override {
        DrawnWorld::SetUp();
        install_game_hooks();  // as the program's start-up does
        unitstats[MECHANIC].name = "Mechanic";
        player[2].playing = player[3].playing = false;
        player[0].everplaying = player[1].everplaying = true;
        gameoptions.reset();
        gameoptions.funding = 1000;
        gameoptions.time = NO_TIME_LIMIT;
        global.netgame = false;
        net = _netstuff();
        game->cashturns = 0;
        game->game_just_started = true;
        loaded_time = 0;
        qv_script_rand({});
    }

    void TearDown() override {
        qv_script_rand({});
        global.netgame = false;
        DrawnWorld::TearDown();
    }

    static void building(int x, int y, int kind, int owner) {
        worldmap.tile[x][y].change_type(TILES_BUILDINGS, kind);
        worldmap.tile[x][y].change_owner(owner);
    }
    static void ground(int x, int y, int number) { worldmap.tile[x][y].change_type(TILES_LAND, number); }
    static _unit& unit(int p, int type, int x, int y) { return player[p].unit[player[p].create_unit(type, x, y, p)]; }

    // One tick as the main loop runs it; the invariant must hold after it.
    int tick() {
        reset_mouse_counter();
        check_mouse_stuff();
        drawqueue.clear();
        const int screen = logic();
        EXPECT_TRUE(world_invariant()) << "after tick " << ticks_;
        ++ticks_;
        return screen;
    }
    static bool explosion_pending() {
        for (const _unitexplosion& e : boom)
            if (e.exists == 1) return true;
        return false;
    }
    // Ticks until nothing is happening, nothing is left to explode and no turn start is due.
    void settle(int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (game->state == NOTHING_HAPPENING && !game->new_turn && !explosion_pending()) return;
            tick();
        }
        ADD_FAILURE() << "still in state " << game->state << " after " << limit << " ticks";
    }
    // End Turn, and the next player's turn start.
    void end_turn() {
        game->next_turn();
        settle();
    }

    static bool queued_text(const std::string& s) {
        for (const drawthing& d : drawqueue)
            if ((d.type == DRAW_TEXT || d.type == DRAW_TEXT_CENTRE) && d.str == s) return true;
        return false;
    }
    static bool banner_shown(const std::string& s) {
        for (const _particle& p : p_effects)
            if (p.type == PARTICLE_SCREEN_TEXT && p.text == s) return true;
        return false;
    }
};

}  // namespace game_test
