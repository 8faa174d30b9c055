// Fire on the map and the queue of explosions that killed units and dying
// derricks leave behind. The queue is played by the running game.
#pragma once

#include <vector>

struct _unit;

// One queued explosion: a killed unit, or a derrick that ran dry.
struct _unitexplosion {
    int tx = 0;
    int ty = 0;
    float frame = 0;
    int exists = 0;
    bool notaunit_oilderrick = false;
};

// Pending explosions, played in the order they were queued.
extern std::vector<_unitexplosion> boom;
// Counts the times the queue was emptied: whoever plays it can tell that the
// entry it was playing is gone.
extern unsigned boom_round;

void init_explode(int tx, int ty);
void init_deadoilderrick(int tx, int ty);
// Whether pending explosions should be played now; empties the queue once
// nothing is pending. Never inside a battle or a running explosion.
bool check_explodes();
// Any explosion still to be played.
bool explosion_pending();
// A unit's explosion still to be played on tile (tx, ty).
bool explosion_pending_at(int tx, int ty);
// Drops the queue without playing it. A tile that still names a unit killed
// there no longer does, so no tile outlives its unit.
void drop_explosions();

// One fire update: burning tiles hurt units on and beside them, spread to
// trees and burn out.
void update_burning();
void do_firedamage(_unit* u, int damage);
// A unit's health as the host set it; the unit dies below 0.01.
void set_unit_health(_unit* u, float health);
