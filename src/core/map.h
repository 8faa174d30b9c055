// The world model's ground layer: tiles and the map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MAP_TILE_SIZE = 32;
constexpr int XTILES = 20;
constexpr int YTILES = 18;
constexpr int MAP_MAX_L = 50;
constexpr int MAP_MAX_H = 50;

struct _unit;

// Tile sets: _tile::set, and the hundreds of a map file's tile value. There is no set 5.
enum tileset { TILES_LAND = 0, TILES_RIVER = 1, TILES_SEA = 2, TILES_SHOAL = 3, TILES_BUILDINGS = 4, TILES_SPECIAL = 6 };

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
    bool is_building() const { return set == TILES_BUILDINGS; }
    bool is_building(int type) const { return set == TILES_BUILDINGS && number == type; }
    int building_type() const { return set == TILES_BUILDINGS ? number : -1; }
    bool is_unit_producing() const { return set == TILES_BUILDINGS && number > 1; }
    bool is_HQ() const { return set == TILES_BUILDINGS && number == 0; }
    bool owned_by(int plyr) const { return set == TILES_BUILDINGS && owner == plyr; }
    bool same_type(int v) const { return set == v / 100 && number == v % 100; }
    bool same_type(int tset, int tnum) const { return set == tset && number == tnum; }
    void change_type(int tset, int tnum);
    void change_owner(int plyr);
    void change_to_city() { change_type(TILES_BUILDINGS, 1); }
    void set_unit(int plyr, int num);
    short unit_here() const { return unit; }
    short get_owner() const { return owner; }
    short get_set() const { return set; }
    short get_number() const { return number; }
    short get_step() const { return step; }
    void set_step(short s) { step = s; }
    short get_temp() const { return temp; }
    void set_temp(short t) { temp = t; }

    // Queue the ground, and the unit standing here, at screen position (x, y).
    // Drawing members are defined in present/draw_map.cpp.
    void draw(int x, int y);
    void draw_unit(int x, int y, _unit* = nullptr);
};

// The tiles a path map left below UNREACHED (as x * MAP_MAX_H + y); while
// known, every other tile of the array holds UNREACHED, so the next path map
// clears only these. Whoever writes steps otherwise sets known to false.
struct _steps_left {
    std::vector<uint16_t> tiles;
    bool known = false;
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
    // The one bounds rule: inside the map, which never exceeds the tile array.
    bool in_bounds(int x, int y) const {
        return x >= 0 && x < l && x < MAP_MAX_L && y >= 0 && y < h && y < MAP_MAX_H;
    }

    // Path maps: every tile's step becomes the least cost of reaching it from
    // the start tile for player plyr and move type mtype (999 out of reach).
    void create_pathmap(int plyr, int mtype, int startx, int starty);
    void create_limited_pathmap(int plyr, int mtype, int startx, int starty, int limit);
    void create_pathmap(int plyr, int mtype, int startx, int starty, bool limited);
    // The same result by depth-first relaxation, one tile at a time: slow, but
    // plain enough to check the fast search against.
    void create_pathmap_recursive(int plyr, int mtype, int startx, int starty, bool limited);
    void pathmap_recursive(int plyr, int mtype, int ox, int oy, int moves, bool limited);
    void backup_pathmap();
    void restore_pathmap();
    _steps_left steps_left;
    void drop_steps_on_map(bool clear);

    // The whole view, cleared first.
    void draw_tiles(bool showunits);
    // numx by numy view cells from view cell (gridx, gridy): all ground, then all units.
    void draw_tiles(int gridx, int gridy, int numx, int numy, bool showunits);
};

struct animtiles {
    short set, num, framenum;
    float frameinc;
};

extern _map worldmap;
extern std::vector<animtiles> animated_tiles;
extern int HQglow, HQglowdir;
// Player count of the map last loaded.
extern int numplayers;

// Tiles of the grid only: a position off the grid has no tile to name a unit.
_tile* grid_tile(int tx, int ty);
// The unit reference on tile (tx, ty), -1 when none or off the map.
int any_unit_here(int tx, int ty);

// What a map file holds, checked: size, player count, tiles and starting units.
struct _mapfile {
    struct record {
        int x, y, type, player;
    };
    int l = 0, h = 0, players = 0;
    int value[MAP_MAX_L][MAP_MAX_H] = {};  // set*100 + number
    int owner[MAP_MAX_L][MAP_MAX_H] = {};
    std::vector<record> units;
};

// A tile kind as files and peers give it, set*100 + number: a set the game
// knows and, for buildings, one of the five kinds.
bool valid_tile_value(int v);

// How many pictures tile set `set` has, told by the drawing once it has loaded
// them; -1 (the start) for not known. Map files are checked against the known counts.
void set_tile_picture_count(int set, int count);

// Reads and checks a map file, taking at most max_units unit records, -1 for
// 50 per player of the map (the list may also end at "-1" or at the end of
// the file). False with the reason in why when the file can't be opened or
// holds anything out of range; out is then unchanged.
bool read_map_file(const char* path, int max_units, _mapfile& out, std::string& why);

// Loads a map file into the world model and the players. A file that can't be
// opened leaves the map reset; a malformed one is refused and changes nothing.
// True when the map was loaded.
bool load_map(const std::string& mapname, const char* path, bool reset_players);
