// The shots of a battle: fading trails of bullets, shells, missiles and beams.
// They only animate; the battle's outcome is decided before they fly.
#pragma once

#include <vector>

#include "core/structs.h"
#include "platform/ol.h"

struct _unit;

struct _battleshot {
    bool exists = false;
    bool playedsound = false;
    short type = 0;
    short delay = 0;
    short time = 0;
    short striplen = 0;  // the trail keeps at most striplen + 1 points
    int sound = -1;
    float x = 0, y = 0;    // world pixels
    float xv = 0, yv = 0;
    float xa = 0, ya = 0;
    float dx = 0, dy = 0;  // the target point
    ol::LineStrip strip{1.0f};  // newest point first, screen pixels
    ol::Rgba start, end;
};

// The live shots of the firing phase.
extern std::vector<_battleshot> bshot;

// Muzzle points of a within its tile, by the way it last moved.
std::vector<_loc> bulletpoints(_unit* a, _unit* d);
// A shot of `type` from (ox, oy) to (tx, ty), world pixels, after `delay` ticks.
void create_battleshot(int type, int ox, int oy, int tx, int ty, int delay, int sound);
// One tick of every live shot; true when none was alive (the list is then emptied).
bool do_battleshots();
// a's volley at d: one shot per displayed health point (one missile), 3 ticks apart.
void create_attack_shots(_unit* a, _unit* d, int btype);
// Hands the battle its view: scrolling and shots.
void install_battle_presentation();
