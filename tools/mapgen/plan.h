// The readable source of a map: an ASCII plan with a legend, the starting
// units and the map's AI profile. See README.md for the format.
#pragma once

#include <string>

#include "mapdata.h"

namespace mapgen {

struct Plan {
    MapData map;
    Profile profile;
};

// `name` is the map's name (the plan's file name without ".txt").
bool parse_plan(const std::string& name, const std::string& text, const Rules& rules, Plan& plan,
                Problems& problems);
// A preset holds only an "ai" block.
bool parse_preset(const std::string& text, const Rules& rules, Profile& profile, Problems& problems);

}  // namespace mapgen
