// Whom a computer player's unit attacks and which building it captures.
// The checks write into the action slots of ai_types.h.
#pragma once

#include <vector>

#include "ai/ai_types.h"

struct _unit;

// u's targets this deliberation: for a direct attacker the units beside a tile
// it reaches, for a ranged one the units in its range from where it stands.
std::vector<_aitarget> list_targets(_unit* u);
// Of targets, the one that deals most and takes back less than it deals.
_aitarget best_target();
bool can_get_to_aitarget(_unit* a, const _aitarget& t);
// The building u can take this turn with the highest priority: HQ, then
// factories, airfields and shipyards, then derricks; nearer first.
_loc capturable_building(_unit* u);

void check_capturing(_unit* u);
void check_attackable_units(_unit* u);
// The best attack from l, where slot 0 leaves the unit.
void check_attackable_units(_unit* u, _loc l);
void check_closest_capturable(_unit* u);
void check_closest_attackable(_unit* u);
void check_enemy_bases(_unit* u);
