// Capture, merge and the Mechanic's takeover: units changing what a player owns.
#pragma once

struct _unit;

// u takes the HQ, factory, airfield or shipyard under it.
void capture_building(_unit* u);
// plyr owns a unit-producing building that no unit of another team stands on.
bool secure_base(int plyr);
bool can_merge(const _unit* a, const _unit* b);
// The other unit of merger's owner on (tx, ty) joins merger.
void merge_units(_unit* merger, int tx, int ty);
// The Mechanic capper takes over the unit on (captx, capty) and vanishes;
// false, and nothing changes, unless that is a target of capper's player
// (mechanic_target) beside it.
bool mechanic_capture(_unit* capper, int captx, int capty);
// Whether the Mechanic of player plyr may take over the unit on (tx, ty):
// a unit of another team that is neither infantry nor airborne.
bool mechanic_target(int plyr, int tx, int ty);
