// Unloading cargo and teleporting.
#pragma once

struct _unit;

// The health a unit shows: whole points, rounded half up, and never 0 while alive.
int rounded_health(float h);

// The slot of the first existing unit of plyr on (tx, ty) other than slot
// ignore_n; -1 when there is none.
int unit_here_thorough(int plyr, int tx, int ty, int ignore_n);

// A teleport tile on the map: special set, number 0.
bool is_teleport_tile(int x, int y);
// Whether units of that type go through teleports: land units only.
bool type_can_teleport(int type);

// The one rule of every teleport, whoever orders it (a player, a computer
// player of this machine, a client's request to the host) and on whichever
// machine: an existing land unit that may still act this turn, standing on a
// teleport tile, goes to another teleport tile on the map. Whatever stands
// there is destroyed when it arrives.
enum teleport_verdict { TELEPORT_ALLOWED, TELEPORT_UNIT_NOT_READY, TELEPORT_NOT_TELEPORTER, TELEPORT_NOT_LAND_UNIT };
teleport_verdict teleport_rule(const _unit* u, int tx, int ty);
bool unit_can_teleport(const _unit* u, int tx, int ty);
// The same rule before a destination is chosen: may u teleport anywhere.
bool unit_can_start_teleport(const _unit* u);
