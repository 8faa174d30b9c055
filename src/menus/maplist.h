// The list of maps in "maps/": labelled with their player counts and put in
// the order the options ask for.
#pragma once

#include <string>
#include <vector>

// "(%dP) %s": the player count and the name; "(?P) %s" for a map whose header
// can't be read. Readers take a name from `mapnames`, never from a label.
extern std::vector<std::string> maplist;
// The bare map names, in the order of `maplist`.
extern std::vector<std::string> mapnames;

struct _maparrange {
    std::string name;
    int players = 0;
    int l = 0, h = 0;
    bool bad = false;
};

void refresh_maplist();
// The listing callback: "maps/<name>.map" becomes <name> in the vector `param`.
int add_filename(const char* filename, int attrib, void* param);
void remove_extension(std::string& s);
// Reads the headers of the maps named in `maplist`, sorts them by
// global.maporder (0 name, 1 player count, 2 area) and labels them.
void arrange_mapnames();

// The label's map name (what follows its five-character prefix), or "" when
// `label` is no map label.
std::string map_name_of(const std::string& label);
