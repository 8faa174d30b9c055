// Battles: the damage rules, the battle played out, and its outcome on the
// wire. The explosions they leave behind are in core/fire.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/fire.h"
#include "core/structs.h"

struct _unit;

// ---------------------------------------------------------------------------
// One attack's outcome, decided before anything of it is shown.

struct battleparams {
    // [0] new healths of the units the attack hit, by tile; [1] the same for
    // the counter-attack. At most one entry per tile in each list.
    std::vector<std::pair<_loc, float>> healths[2];
    // Trees the battle sets alight, each tile once.
    std::vector<_loc> treesburned;
    bool counter = false;
    uint32_t d_attackdelay = 0;
    uint32_t a_attackdelay = 0;
    _loc aloc;
    _loc dloc;

    // Index of the entry of healths[n] for tile l, -1 when none.
    int in_healths(int n, _loc l) const;
    // Its health, 0 when none.
    float get_health(int n, _loc l) const;
};

// A battle's tree list travels with a one-byte count.
constexpr size_t MAX_TREES_BURNED = 255;

// Raw damage of a on b, in tenths of a health point.
int basic_damage(_unit* a, _unit* b);
// Terrain defence of tile (tx, ty).
int defbonus(int tx, int ty);
// Expected damage of a on d, without the random spread.
float total_damage(_unit* a, _unit* d);
// Records a's direct hit on d in p (healths[1] for a counter-attack).
void do_damage(_unit* a, _unit* d, battleparams* p, bool is_counterattack);
// Records a's blast around tile (tx, ty) in p.
void radial_damage(_unit* a, int tx, int ty, battleparams* p, bool is_counterattack);
// Fills p with the whole outcome of a attacking d; the attack is allowed.
void get_battlestats(_unit* a, _unit* d, battleparams* p);

// ---------------------------------------------------------------------------
// The battle played out, one tick at a time. Its view, shots and network
// side come through the hook table (core/hooks.h); left empty (no screen, no
// network) a battle still runs: the view is already in place, a firing phase
// ends on its first tick and this machine decides its battles.

// The outcome last received from the host.
extern battleparams netparams;

// 1 while the battle of a on d runs, 0 on the tick it ends.
int do_battle(_unit* a, _unit* d);
// Turns the two units one step toward each other; true when both face their mark.
bool rotate_units(_unit* a, _unit* d, int rotationspeed);
// One tick of a firing at d; true on the tick its shots are all gone.
bool battle_attack(_unit* a, _unit* d);
// A battle has begun and not yet ended (the battle state's or the computer player's).
bool battle_under_way();
// Forgets the battle in progress: the next do_battle starts a new one.
void forget_battle();
// Applies one list of new healths; kills count for player c.
void apply_healths(const std::vector<std::pair<_loc, float>>& list, int c);
