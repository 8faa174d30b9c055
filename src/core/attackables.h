// Which tiles a unit may attack from where it stands.
#pragma once

#include <vector>

#include "core/structs.h"

struct _unit;

// Tiles apart along the grid: the measure of every range rule.
int tile_distance(int ax, int ay, int bx, int by);
// a may hit d's kind (land, air, sea) and is not reloading.
bool type_can_attack(const _unit* a, const _unit* d);
// The unit reference on (tx, ty) when attacker may attack it now, else -1.
// (tx, ty) lies on the map. With ignore_teams a team-mate is a target too.
int attackable_unit_here(const _unit* attacker, int tx, int ty, bool ignore_teams);
// The counter-attack's form: team-mates are never targets.
int attackable_unit_here(const _unit* attacker, int tx, int ty);
// The tiles u may attack now, team-mates included: a direct attacker's
// neighbours (+x, -x, -y, +y), a ranged attacker's ring row by row.
std::vector<_loc> find_attackables(const _unit* u);
// The first target in u's range, row by row; -1 when none.
int enemy_in_range(const _unit* u);
