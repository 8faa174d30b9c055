// The map view's marks for moving and unloading: reachable tiles, the route,
// the tiles where cargo may be set down.
#pragma once

#include <vector>

#include "core/structs.h"

struct _unit;

// The screen position of tile (tx, ty).
int tile_screen_x(int tx);
int tile_screen_y(int ty);
// A white square on every tile u can reach this turn and stop on.
void show_movable_tiles(const _unit* u, float alpha);
// The route in movelist, from u's tile.
void draw_path(const _unit* u);
void show_unload_locations(const std::vector<_loc>& locations);
