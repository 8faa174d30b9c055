/*
 * Finds the map files in the maps folder, reads their headers and sorts them by name, player count
 * or area. The results go into two shared lists kept in step: maplist holds the labels and
 * mapnames the plain names, so one index fits both. arrange_mapnames takes plain names from
 * maplist and leaves labels there, so the list has to be filled afresh before each call, as
 * refresh_maplist does.
 */
#include "menus/maplist.h"

#include <strings.h>

#include <fstream>
#include <utility>

#include "core/map.h"
#include "core/ostrel.h"
#include "platform/alleg.h"

std::vector<std::string> maplist;
std::vector<std::string> mapnames;

namespace {

const char* const kMapFolder = "maps";
const char* const kExtension = ".map";

// A header only counts when the map reader would take it.
_maparrange read_header(const std::string& name) {
    _maparrange m;
    m.name = name;
    std::ifstream in(std::string(kMapFolder) + "/" + name + kExtension);
    // The ranges are tested once all three numbers have been read; a file that can't be opened is
    // bad too.
    m.bad = !(in >> m.l >> m.h >> m.players) || m.players < 2 || m.players > 4 || m.l < XTILES ||
            m.l > MAP_MAX_L || m.h < YTILES || m.h > MAP_MAX_H;
    return m;
}

bool name_before(const _maparrange& a, const _maparrange& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; }

// Whether j sorts before the current smallest; bad headers never compare.
bool smaller(const _maparrange& j, const _maparrange& min, int order) {
    switch (order) {
    case 0: return name_before(j, min);
    case 1:
        if (j.bad || min.bad) return false;
        return j.players < min.players || (j.players == min.players && name_before(j, min));
    case 2: {
        if (j.bad || min.bad) return false;
        // Maps of 30 by 40 and 40 by 30 both have 1200 tiles, so their names decide.
        const int aj = j.l * j.h, am = min.l * min.h;
        return aj < am || (aj == am && name_before(j, min));
    }
    default: return false;
    }
}

std::string label(const _maparrange& m) {
    return (m.bad ? std::string("(?P) ") : "(" + std::to_string(m.players) + "P) ") + m.name;
}

}  // namespace

// Cuts four characters, whatever they are; a shorter text becomes empty.
void remove_extension(std::string& s) { s.erase(s.size() < 4 ? 0 : s.size() - 4); }

int add_filename(const char* filename, int, void* param) {
    std::string name = filename;
    name.erase(0, 5);  // "maps/"
    remove_extension(name);
    static_cast<std::vector<std::string>*>(param)->push_back(name);
    return 0;
}

void refresh_maplist() {
    maplist.clear();
    for (const std::string& f : alleg::list_files(kMapFolder)) {
        const size_t n = f.size(), e = std::char_traits<char>::length(kExtension);
        // Asks for at least one character between "maps/" and ".map": "maps/a.map" has 10, more
        // than 4 + 5.
        if (n > e + 5 && f.compare(n - e, e, kExtension) == 0) add_filename(f.c_str(), 0, &maplist);
    }
    arrange_mapnames();
}

void arrange_mapnames() {
    std::vector<_maparrange> maps;
    for (const std::string& name : maplist) maps.push_back(read_header(name));
    for (size_t i = 0; i + 1 < maps.size(); ++i) {
        size_t min = i;
        for (size_t j = i; j < maps.size(); ++j)
            if (smaller(maps[j], maps[min], global.maporder)) min = j;
        if (min != i) std::swap(maps[i], maps[min]);
    }
    maplist.clear();
    mapnames.clear();
    for (const _maparrange& m : maps) {
        maplist.push_back(label(m));
        mapnames.push_back(m.name);
    }
}

std::string map_name_of(const std::string& label) {
    // Undoes label: "(4P) Isle" gives "Isle". The character before the P is not tested, so "(?P) "
    // passes too.
    if (label.size() < 6 || label[0] != '(' || label.compare(2, 3, "P) ") != 0) return "";
    return label.substr(5);
}
