// The whole content tree: generating the maps and profiles from their plans,
// and checking what is shipped.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "mapdata.h"

namespace mapgen {

// Relative path ("maps/Ford.map") to contents.
using Files = std::map<std::string, std::string>;

// Where the sources lie below the repository root.
constexpr const char* kIniPath = "data/ostrel.ini";
constexpr const char* kPlanDir = "tools/mapgen/plans";
constexpr const char* kPresetDir = "tools/mapgen/presets";

bool read_file(const std::filesystem::path& path, std::string& out);

// Reads and checks the rules data of a tree.
bool load_tree_rules(const std::filesystem::path& root, IniFile& ini, Rules& rules, Problems& problems);

// Makes maps/<name>.map, maps/<name>.ai and ai/<preset>.ai from the plans and
// presets of the tree at `root`, in name order.
Problems generate(const std::filesystem::path& root, Files& out);
Problems write_files(const std::filesystem::path& out_root, const Files& files);

// Every check on the shipped files of the tree: the settings file, each map
// with its profile, the presets, and what the maps hold together.
Problems check_tree(const std::filesystem::path& root);

// The shipped map and profile files of a tree, with their contents.
Files shipped_files(const std::filesystem::path& root);

}  // namespace mapgen
