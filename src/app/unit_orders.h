// The states in which a human player at this machine commands units with the
// mouse: idle, a unit selected, a unit moving; the Mechanic's takeover, the
// unloading and teleporting states and their helpers.
#pragma once

#include <vector>

struct _unit;

// The map tile under the pointer.
int pointer_tile_x();
int pointer_tile_y();
// Whether tile (x, y) lies in the map view.
bool in_map_view(int x, int y);

void nothing_happening();
void unit_selected();
void unit_moving();
void mechanic_capping();
void unit_unloading();
void unit_teleporting();
void start_teleport_animation(_unit* u, int tx, int ty);
void teleport_animation(_unit* initunit, int tx, int ty);

// What the handlers keep while a selection or a command's choice lasts (the
// targets, the unload tiles, the Mechanic's targets, the teleport's
// destination) is forgotten: the next tick of that state begins anew.
void forget_selection();
void forget_command_choices();

// u sets off along steps: the handlers' and network play's one way to start a move.
void start_move(_unit* u, const std::vector<int>& steps);
// Whether a move of u along steps ends where it may end: inside the map, on a
// free tile or on a unit of u's owner that can carry u or merge with it.
bool move_end_acceptable(const _unit* u, const std::vector<int>& steps);

// One tick of route choice for unit u of player plyr with the pointer on
// (tx, ty); (-1, -1) starts afresh and returns 0, else u is returned.
int do_moveselect(int plyr, int u, int tx, int ty);

void play_moving_sound(int utype);
void draw_shieldrange(const _unit* u);
void draw_net_icon(int x, int y);
void draw_wait_icon(int x, int y);
