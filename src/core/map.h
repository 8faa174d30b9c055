// The world model's ground layer: tiles and the map.
#pragma once

#include <string>
#include <vector>

constexpr int MAP_TILE_SIZE = 32;
constexpr int XTILES = 20;
constexpr int YTILES = 18;
constexpr int MAP_MAX_L = 50;
constexpr int MAP_MAX_H = 50;

struct _tile {
    short unit;
    short set;
    short number;
    short step;
    short temp;
    short animated;
    short owner;
    short oldset;
    short oldnum;
    float animframe;
    float burnframe;
    bool burning;
    short turnsused;
    short burnedfor;
    short x;
    short y;

    void reset();
    short unit_here() const { return unit; }
    short get_owner() const { return owner; }
    short get_set() const { return set; }
    short get_number() const { return number; }
    short get_step() const { return step; }
    void set_step(short s) { step = s; }
    short get_temp() const { return temp; }
    void set_temp(short t) { temp = t; }
};

struct _map {
    std::string name;
    int pathmap_limit = 12;
    _tile tile[MAP_MAX_L][MAP_MAX_H];
    int l = 20, h = 18;
    int scroll_x = 0, scroll_y = 0, offset_x = 0, offset_y = 0;

    void reset();
    std::string get_name() const { return name; }
    void set_name(const std::string& n) { name = n; }
    bool in_bounds(int x, int y) const { return x >= 0 && x < l && y >= 0 && y < h; }
};

struct animtiles {
    short set, num, framenum;
    float frameinc;
};

extern _map worldmap;
extern std::vector<animtiles> animated_tiles;
