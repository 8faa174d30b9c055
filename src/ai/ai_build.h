// The computer player buys units at the end of its turn, one per call, as
// the profile in force asks, at the building nearest the enemy.
#pragma once

#include <utility>
#include <vector>

#include "core/structs.h"

struct _tile;

// Where a purchase takes effect in a network game; the program fills this.
// Unset, the purchase is a local game's.
struct _ai_purchase_hooks {
    // This machine is a client: its purchases are paid here and asked of the host.
    bool (*client)() = nullptr;
    // A client asks the host for the unit it has paid for, and waits.
    void (*request)(int plyr, int type, int x, int y, int paid) = nullptr;
    // The host tells its clients of the unit it bought.
    void (*bought)(int plyr, int type, int x, int y) = nullptr;
};
extern _ai_purchase_hooks ai_purchase_hooks;

// Buys at most one unit; true when it should be called again.
bool make_new_units(int plyr);
// The unit the profile prefers most at building t, bought for t's owner.
bool build_best_unit(_tile* t);
// The player can pay for at least one unit type.
bool enough_cash(int plyr);
// The player's free unit-producing buildings with room around them, the one
// nearest an enemy first (ties in row order).
std::vector<_tile*> factories_nearest_enemy(int plyr);
std::vector<_tile*> sort_factories(std::vector<std::pair<_loc, int>> pairs);
// Manhattan distance to the nearest unit of another team within the square
// of half-side depth, 99 when there is none.
int closest_enemy_distance(int plyr, int x, int y, int depth);
// Drops the buildings now taken by a unit or without room around them.
void refresh_factory_list(std::vector<_tile*>& list);
std::vector<_tile*> without_factory_types(const std::vector<_tile*>& list, int kind);
// The first free tile around (x, y) that mtype can enter; (x, y) itself when
// there is none and it is free; else (-1, -1).
_loc empty_build_space(int x, int y, int mtype);
// Lower is more wanted; 10000 for a type not wanted at all.
float get_ratio(int weight, int limit, int owned);
