// How a computer player's units use transports and teleports. The checks
// write into the action slots of ai_types.h.
#pragma once

#include "core/structs.h"

struct _unit;

void check_APC_options(_unit* u);
void check_tcopter_options(_unit* u);
void check_lander_options(_unit* u);
// Unloads onto free tiles beside target into slots 1 and 2.
void check_unload(_unit* u, _loc target);
// The current path map reaches d or one of its neighbours.
bool reachable_within_one_tile(_loc d);
void check_convenient_APC(_unit* u);
void check_available_copter(_unit* u);
void check_available_lander(_unit* u);
void check_teleports(_unit* u);
// The teleport with the lowest step.
_loc closest_teleport(_unit* u);
