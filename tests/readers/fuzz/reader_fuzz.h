// What the fuzz targets over the game's file readers share: the input as a
// file in the work folder, the shipped unit types and armies, and the check
// that a world the reader let in is whole. Each target aborts on a broken
// world, so that libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/fire.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "platform/alleg.h"

namespace reader_fuzz {

inline std::string shipped(const std::string& relative) { return std::string(QV_SOURCE_DIR) + "/" + relative; }

inline std::string read_whole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_input(const char* path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// The unit types and armies of the shipped settings, read from memory so
// that nothing is ever written back.
inline void shipped_rules() {
    alleg::set_config_text(read_whole(shipped("data/ostrel.ini")));
    load_army_settings();
    load_unit_settings();
    if (NUM_UNITS == 0) std::abort();
}

// The log would grow by a few lines an input: it starts afresh now and then.
inline void between_inputs() {
    static unsigned n = 0;
    if (n++ % 4096 == 0) ostdebug("-CLEAR-");
    boom.clear();
}

// Every unit stands on the map on a tile that names it, with a type of the
// rules and a health the game can show; every tile names a unit that stands
// there, or nobody.
inline void check_world() {
    if (worldmap.l < 1 || worldmap.l > MAP_MAX_L || worldmap.h < 1 || worldmap.h > MAP_MAX_H) std::abort();
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s < 50; ++s) {
            const _unit& u = player[p].unit[s];
            if (u.exists != 1) continue;
            if (!worldmap.in_bounds(u.tilex, u.tiley) || worldmap.tile[u.tilex][u.tiley].unit != p * 100 + s ||
                u.type < 0 || u.type >= NUM_UNITS || !(u.health > 0 && u.health <= 10))
                std::abort();
        }
    for (int x = 0; x < MAP_MAX_L; ++x)
        for (int y = 0; y < MAP_MAX_H; ++y) {
            const int ref = worldmap.tile[x][y].unit;
            if (ref == -1) continue;
            const _unit* u = unit_of_reference(ref);
            if (!u || u->exists != 1 || u->tilex != x || u->tiley != y) std::abort();
        }
}

}  // namespace reader_fuzz
