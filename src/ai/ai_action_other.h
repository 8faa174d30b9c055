// Repair, guarding the HQ and clearing the own factories. The checks write
// into the action slots of ai_types.h.
#pragma once

struct _unit;

void check_low_health(_unit* u);
void check_HQ_park(_unit* u);
// Sturdy enough to guard the HQ: resists summing to more than 80.
bool is_good_parking_unit(_unit* u);
// No sturdier own unit that can still move gets to the HQ within two of its moves.
bool no_better_parking_alternatives(_unit* u);
void check_blocking_base(_unit* u);
