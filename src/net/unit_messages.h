// The bodies of the unit commands on the wire: every value one byte, its low
// eight bits, after the identifier byte.
#pragma once

#include <vector>

#include "corvel/lowlevel/CvBytes.h"

// NET_MOVEUNIT or NET_CLIENT_MOVEUNIT: the start tile, the step count, the steps.
void pack_moveunit(CvBytes& out, int id, int tx, int ty, const std::vector<int>& steps);
// NET_CLIENT_ATTACK: the attacker's tile, the defender's tile.
void pack_attack(CvBytes& out, int ax, int ay, int dx, int dy);
// A command of one unit named by its slot, with a tile: NET_MECHANIC_CAPTURE
// and NET_TELEPORT lead with the player, NET_CLIENT_MECHCAP and
// NET_CLIENT_TELEPORT leave it out (plyr -1).
void pack_slot_command(CvBytes& out, int id, int plyr, int slot, int tx, int ty);
// NET_UNLOAD or NET_CLIENT_UNLOAD: the carrier's tile, the cargo slot, the target tile.
void pack_unload(CvBytes& out, int id, int cx, int cy, int slot, int tx, int ty);
