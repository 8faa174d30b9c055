// The rules data of data/ostrel.ini (armies and unit types) and the terrain
// rules that decide where a unit may stand.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ini.h"

namespace mapgen {

constexpr int kMaxUnitTypes = 30;   // what the game reads at most
constexpr int kProfileRows = 22;    // what the AI-profile screen can show
constexpr int kBuildMenuRows = 14;  // what one build menu can list
constexpr int kSoundEffects = 22;
constexpr int kShotTypes = 9;

struct UnitType {
    std::string section;  // as in "unitnames"
    std::string name;     // underscores shown as blanks
    std::string description;
    int move = 0, movetype = 0, attacktype = 0, basetype = 0;
    int rangemin = 0, rangemax = 0, price = 0;
    int loadcapacity = 0, loadtype = 0, canhit = 0;
    int attackparticle = 0, attacksound = 0, movesound = 0, moveparticle = 0;
    int cancapture = 0, techlevel = 0, attacksburn = 0, healthdepdraw = 0;
    int blastradius = 0, attackdelay = 0;
    std::array<int, 3> isarmy{};
    std::array<int, 3> attack{};
    std::array<int, 3> resist{};
};

struct Army {
    std::string name, description;
    int pricefraction = 100, movemod = 0, rangemaxmod = 0;
    std::array<int, 3> attackfraction{100, 100, 100};
    std::array<int, 3> resistfraction{100, 100, 100};
};

struct Rules {
    std::array<Army, 3> armies;
    std::vector<UnitType> types;
    // Index of the type whose section or display name is `name`, or -1.
    int type_index(const std::string& name) const;
};

// Reads armies and unit types; every key must be present and well formed.
Rules load_rules(const IniFile& ini, Problems& problems);

// The settings section, the armies and the unit types against the game's
// limits and the fixed list of types; also that the types between them
// exercise every rule of the game.
Problems check_settings(const IniFile& ini);
Problems check_rules(const Rules& rules);

// --- terrain -------------------------------------------------------------

enum TileSet { kLand = 0, kRiver = 1, kSea = 2, kShoal = 3, kBuilding = 4, kSpecial = 6 };
enum BuildingKind { kHQ = 0, kDerrick = 1, kFactory = 2, kAirfield = 3, kShipyard = 4 };

struct Tile {
    int set = kLand, number = 3, owner = -1;
    int value() const { return set * 100 + number; }
    bool is_building(int kind) const { return set == kBuilding && number == kind; }
    bool is_base() const { return set == kBuilding && number >= kFactory; }
};

// The highest picture number this content uses in each tile set, so that
// the tile pictures can be checked against it.
int max_tile_number(int set);

int land_class(const Tile& t);
// Cost of entering the tile for a move type, for an army without the
// forest rule (that rule only makes tiles cheaper). 99 is impassable.
int moves_needed(int movetype, const Tile& t);

}  // namespace mapgen
