/*
 * Scans the map into two lists, groups of touching beach tiles and single teleport tiles.
 * get_connected_beaches starts a group at each beach tile not yet listed, and
 * add_surrounding_beaches floods outward from it. Both lists are snapshots, rebuilt from empty on
 * each call.
 */
#include "core/beaches.h"

#include "core/map.h"

std::vector<_connectedlocs> beaches;
std::vector<_loc> teleports;

int is_beach(int x, int y) {
    const _tile& t = worldmap.tile[x][y];
    if (t.set == 3 && t.number <= 24) return 1;
    return t.is_building(4) ? 1 : 0;
}

int beach_already_listed(int x, int y) {
    // Looks through all groups, which keeps a tile from being listed twice and also ends the
    // flood.
    for (const _connectedlocs& g : beaches)
        for (const _loc& l : g.loc)
            if (l.x == x && l.y == y) return 1;
    return 0;
}

// Depth first, west, east, north, south: the computer player sees this order.
void add_surrounding_beaches(int bnum, int x, int y) {
    const _loc around[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const _loc& n : around) {
        // The bounds test must come first, because is_beach indexes the map unchecked.
        if (!worldmap.in_bounds(n.x, n.y) || !is_beach(n.x, n.y) || beach_already_listed(n.x, n.y)) continue;
        // Listed before the recursion, or two neighbouring tiles would keep calling each other.
        beaches[size_t(bnum)].loc.push_back(n);
        add_surrounding_beaches(bnum, n.x, n.y);
    }
}

void get_connected_beaches() {
    beaches.clear();
    beaches.reserve(5);
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            if (!is_beach(x, y) || beach_already_listed(x, y)) continue;
            beaches.emplace_back();
            beaches.back().loc.reserve(10);
            beaches.back().loc.push_back(_loc{x, y});
            add_surrounding_beaches(int(beaches.size()) - 1, x, y);
        }
}

void get_teleports() {
    teleports.clear();
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x)
            if (worldmap.tile[x][y].same_type(6, 0)) teleports.push_back(_loc{x, y});
}
