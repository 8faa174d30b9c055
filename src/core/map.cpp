#include "core/map.h"

_map worldmap;
std::vector<animtiles> animated_tiles;

void _tile::reset() {
    unit = -1;
    set = 0;
    number = 3;
    owner = -1;
    animated = -1;
    oldset = -1;
    oldnum = -1;
    step = 999;
    temp = 999;
    animframe = 0;
    burnframe = 0;
    burning = false;
    turnsused = 0;
    burnedfor = 0;
}

void _map::reset() {
    for (int x = 0; x < MAP_MAX_L; ++x)
        for (int y = 0; y < MAP_MAX_H; ++y) {
            tile[x][y].reset();
            tile[x][y].x = short(x);
            tile[x][y].y = short(y);
        }
    name.clear();
    pathmap_limit = 12;
    l = 20;
    h = 18;
    scroll_x = scroll_y = offset_x = offset_y = 0;
}
