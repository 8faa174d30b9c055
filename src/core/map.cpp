/*
 * Keeps the world map and its tiles, and reads map files into it. A file is first parsed and
 * checked in full into a separate _mapfile; only then does load_map empty the world and copy in
 * size, tiles, owners and units, in that order. Tiles name units by one number, player * 100 +
 * slot, with -1 for none. The grid has a fixed size, of which the current map uses the l by h
 * corner at the origin.
 */
#include "core/map.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/ostrel.h"
#include "core/player.h"

_map worldmap;
std::vector<animtiles> animated_tiles;
int HQglow = 0, HQglowdir = 4;
int numplayers = 0;

// Leaves x and y alone; _map::reset() fills those in.
void _tile::reset() {
    unit = -1;
    set = TILES_LAND;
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

void _tile::change_type(int tset, int tnum) {
    set = short(tset);
    number = short(tnum);
}

// Does nothing on a tile that is not a building, so the type must be set before the owner. Any
// owner outside -1..3 becomes -1.
void _tile::change_owner(int plyr) {
    if (set != TILES_BUILDINGS) return;
    owner = short(plyr >= -1 && plyr <= 3 ? plyr : -1);
}

// Unit 7 of player 2 is stored as 207. A -1 in either argument empties the tile.
void _tile::set_unit(int plyr, int num) { unit = short(plyr == -1 || num == -1 ? -1 : plyr * 100 + num); }

// Covers the whole grid, including tiles beyond the current map; any_unit_here() stops at the
// map's own bounds.
_tile* grid_tile(int tx, int ty) {
    if (tx < 0 || ty < 0 || tx >= MAP_MAX_L || ty >= MAP_MAX_H) return nullptr;
    return &worldmap.tile[tx][ty];
}

int any_unit_here(int tx, int ty) {
    if (!worldmap.in_bounds(tx, ty)) return -1;
    return worldmap.tile[tx][ty].unit;
}

void _map::reset() {
    for (int x = 0; x < MAP_MAX_L; ++x)
        for (int y = 0; y < MAP_MAX_H; ++y) {
            tile[x][y].reset();
            tile[x][y].x = short(x);
            tile[x][y].y = short(y);
        }
    steps_left.tiles.clear();
    // This holds only because the loop above has just reset every tile.
    steps_left.known = true;  // every step is UNREACHED now
    name.clear();
    pathmap_limit = 12;
    l = 20;
    h = 18;
    scroll_x = scroll_y = offset_x = offset_y = 0;
}

// ---------------------------------------------------------------------------
// Map files

bool valid_tile_value(int v) {
    if (v < 0 || v >= 700) return false;
    // The hundreds are the tile set and the rest is the number in it: 312 is number 12 of set 3.
    // The range test above keeps the set within 0..6, which read_map_file relies on to index
    // picture_count.
    const int set = v / 100, number = v % 100;
    if (set != TILES_LAND && set != TILES_RIVER && set != TILES_SEA && set != TILES_SHOAL &&
        set != TILES_BUILDINGS && set != TILES_SPECIAL)
        return false;
    if (set == TILES_BUILDINGS) return number <= 4;
    return true;
}

namespace {
// By tile set; set 5 and beyond 6 stay unknown.
int picture_count[7] = {-1, -1, -1, -1, -1, -1, -1};
}  // namespace

void set_tile_picture_count(int set, int count) {
    // Any negative count means unknown, and read_map_file then skips its picture check for that
    // set.
    if (set >= 0 && set < 7) picture_count[set] = count < 0 ? -1 : count;
}

bool read_map_file(const char* path, int max_units, _mapfile& out, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "can't be opened";
        return false;
    }
    // Filled apart from out, so a refused file leaves the caller's data untouched and only why is
    // set.
    auto owned = std::make_unique<_mapfile>();
    _mapfile& m = *owned;
    if (!(in >> m.l >> m.h >> m.players)) {
        why = "the header is incomplete";
        return false;
    }
    if (m.l < XTILES || m.l > MAP_MAX_L || m.h < YTILES || m.h > MAP_MAX_H) {
        why = "its size " + std::to_string(m.l) + "x" + std::to_string(m.h) + " is outside 20x18..50x50";
        return false;
    }
    if (m.players < 2 || m.players > 4) {
        why = "its player count " + std::to_string(m.players) + " is outside 2..4";
        return false;
    }
    // The file lists tiles row by row, each as a value and an owner.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.l; ++x) {
            int v, o;
            if (!(in >> v >> o)) {
                why = "the tiles end early";
                return false;
            }
            if (!valid_tile_value(v) || o < -1 || o > 3) {
                why = "tile " + std::to_string(x) + "," + std::to_string(y) + " holds " + std::to_string(v) + " " +
                      std::to_string(o);
                return false;
            }
            // A tile without a picture would be logged as missing on every draw.
            const int known = picture_count[v / 100];
            // Numbers start at 0, so a set with 12 pictures accepts 0 to 11.
            if (known >= 0 && v % 100 >= known) {
                why = "tile " + std::to_string(x) + "," + std::to_string(y) + " holds " + std::to_string(v) +
                      ", but set " + std::to_string(v / 100) + " has " + std::to_string(known) + " pictures";
                return false;
            }
            m.value[x][y] = v;
            m.owner[x][y] = o;
        }

    // A negative limit stands for the most units the players can own: 100 records for two players.
    if (max_units < 0) max_units = m.players * 50;
    bool taken[MAP_MAX_L][MAP_MAX_H] = {};
    int per_player[4] = {0, 0, 0, 0};
    for (int n = 0; n < max_units; ++n) {
        _mapfile::record r;
        if (!(in >> r.x)) {
            // Running out of input ends the list normally, while text that is not a number is an
            // error.
            if (in.eof()) break;  // a full list has no end line
            why = "unit record " + std::to_string(n) + " is not a number";
            return false;
        }
        if (r.x == -1) break;
        if (!(in >> r.y >> r.type >> r.player)) {
            why = "unit record " + std::to_string(n) + " is incomplete";
            return false;
        }
        if (r.x < 0 || r.x >= m.l || r.y < 0 || r.y >= m.h) {
            why = "unit record " + std::to_string(n) + " lies off the map";
            return false;
        }
        if (r.type < 0 || r.type >= NUM_UNITS) {
            why = "unit record " + std::to_string(n) + " has unknown type " + std::to_string(r.type);
            return false;
        }
        if (r.player < 0 || r.player > 3) {
            why = "unit record " + std::to_string(n) + " has player " + std::to_string(r.player);
            return false;
        }
        if (taken[r.x][r.y]) {
            why = "two units stand on tile " + std::to_string(r.x) + "," + std::to_string(r.y);
            return false;
        }
        // A player has 50 unit slots. Counting here refuses the file before load_map creates any
        // unit.
        if (++per_player[r.player] > 50) {
            why = "player " + std::to_string(r.player) + " has more than 50 units";
            return false;
        }
        taken[r.x][r.y] = true;
        m.units.push_back(r);
    }
    out = m;
    return true;
}

namespace {

// The map emptied for a new one, and the seats as a map load leaves them.
void clear_world(const std::string& mapname, bool reset_players) {
    // Resetting the map also clears its name and restores the default size, so set_name() comes
    // after it, and load_map sets the size only after this function returns.
    worldmap.reset();
    for (_player& p : player) {
        if (reset_players) {
            p.reset();
        } else {
            // Without a full reset, only the units and statistics are cleared here; load_map still
            // sets the playing flags afterwards.
            p.clear_units();
            p.stats.reset();
        }
    }
    worldmap.set_name(mapname);
}

}  // namespace

bool load_map(const std::string& mapname, const char* path, bool reset_players) {
    auto m = std::make_unique<_mapfile>();
    std::string why;
    if (!read_map_file(path, -1, *m, why)) {
        // Opening the file again tells a missing file from a bad one. A missing file still leaves
        // an emptied world under the new name.
        if (!std::ifstream(path)) {
            clear_world(mapname, reset_players);
            char line[600];
            std::snprintf(line, sizeof line, "Couldn't load map file: %s", path);
            ostdebug(line);
        } else {
            // Checked in full before anything changes, so a bad file leaves the game as it was.
            ostdebug(std::string("Refused map file ") + path + ": " + why);
        }
        return false;
    }

    clear_world(mapname, reset_players);
    worldmap.l = m->l;
    worldmap.h = m->h;
    numplayers = m->players;
    // Seats are filled from 0: a map for three players has seats 0 to 2 playing and seat 3 out.
    for (int p = 0; p < 4; ++p) player[p].playing = player[p].everplaying = p < numplayers;
    for (int y = 0; y < m->h; ++y)
        for (int x = 0; x < m->l; ++x) {
            _tile& t = worldmap.tile[x][y];
            // The type goes first because change_owner() ignores tiles that are not buildings.
            t.change_type(m->value[x][y] / 100, m->value[x][y] % 100);
            t.change_owner(m->owner[x][y]);
        }
    // Units come last, when the map already has its final size and tiles.
    for (const _mapfile::record& r : m->units) player[r.player].create_unit(r.type, r.x, r.y, r.player);
    return true;
}
