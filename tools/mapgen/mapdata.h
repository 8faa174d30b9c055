// Maps and AI profiles: the files the game reads, and the checks that every
// shipped map and profile must pass.
#pragma once

#include <string>
#include <vector>

#include "rules.h"

namespace mapgen {

constexpr int kMaxUnitsPerPlayer = 50;

struct StartUnit {
    int x = 0, y = 0, type = 0, player = 0;
};

struct MapData {
    std::string name;
    int l = 0, h = 0, players = 0;
    std::vector<Tile> tiles;  // row by row, l * h
    std::vector<StartUnit> units;

    void resize(int width, int height);
    bool in_bounds(int x, int y) const { return x >= 0 && y >= 0 && x < l && y < h; }
    Tile& at(int x, int y) { return tiles[static_cast<size_t>(y * l + x)]; }
    const Tile& at(int x, int y) const { return tiles[static_cast<size_t>(y * l + x)]; }
};

struct Profile {
    std::vector<int> weight, limit;
};

// The map file as the editor writes it: width, height and player count on
// lines of their own, the rows of "value owner " pairs, the units one number
// a line, and the closing "-1".
std::string write_map(const MapData& map);
bool read_map(const std::string& text, MapData& map, Problems& problems);

// One weight and one limit per unit type, each on its own line.
std::string write_profile(const Profile& profile);
bool read_profile(const std::string& text, int types, Profile& profile, Problems& problems);

// The count the editor's writer derives from the HQs.
int player_count_by_hqs(const MapData& map);
// The editor's map check: its messages, none for a good map.
Problems editor_check(const MapData& map);

Problems check_map(const MapData& map, const Rules& rules);
// needs[b]: the profile must want some type of base type b.
Problems check_profile(const Profile& profile, const Rules& rules, const std::string& who, const bool needs[3]);
// That the shipped maps together hold everything the game's rules act on.
Problems check_collection(const std::vector<MapData>& maps, const Rules& rules);

}  // namespace mapgen
