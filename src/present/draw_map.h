// The world model drawn: the tile and unit members of the core types are
// defined in draw_map.cpp; these are the free functions beside them.
#pragma once

// The animated tiles of the loaded tile sets: every picture 64 or more wide.
// Also tells the map reader how many pictures each tile set has.
void init_tile_animations();

// The editor's colour of a player (0..3; black for any other value).
int editor_color(int plyr);
// The editor's starting units in view, drawn from the view's top-left tile.
void draw_units(int scrollx, int scrolly);
void draw_unit(int num, int x, int y);
