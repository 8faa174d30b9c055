// What the unit handlers call of work that lands separately: attack targets
// and damage, the explosion queue, the pointer picture and network play's
// tick. Stand-ins are in pending_rules.cpp until that work replaces them.
#pragma once

#include <vector>

#include "core/structs.h"

struct _unit;

int attackable_unit_here(const _unit* attacker, int tx, int ty, bool ignore_teams);
std::vector<_loc> find_attackables(const _unit* u);
float total_damage(_unit* a, _unit* d);
void draw_attackables(const std::vector<_loc>& locations);
void draw_attackrange(const _unit* u);

bool check_explodes();
int do_explodes();

extern int mousetype;
void netplayer();
