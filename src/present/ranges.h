// The attack overlays of the map view: target markers and the range overlay.
#pragma once

#include <vector>

#include "core/structs.h"

struct _unit;

// A marker on every listed target: a spinning sight on an enemy, green
// brackets on a team-mate.
void draw_attackables(const std::vector<_loc>& locations);
// The red overlay of the tiles u could hit; a direct attacker's from every
// tile its limited path map (built by the caller) reaches.
void draw_attackrange(const _unit* u);
