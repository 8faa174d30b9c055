#include "core/pathmap.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

std::vector<int> movelist;

const int movegrid[LAND_CLASSES][MOVE_TYPES] = {
    {1, 1, 1, 1, 1, 99, 99},       // buildings
    {1, 1, 1, 1, 1, 99, 99},       // land 3
    {1, 1, 1, 1, 1, 99, 1},        // shoal 0..24
    {1, 3, 2, 1, 1, 99, 99},       // land 2 and 20
    {2, 99, 99, 1, 2, 99, 99},     // land 4
    {2, 99, 99, 1, 1, 99, 99},     // river
    {1, 1, 1, 1, 1, 99, 99},       // other land
    {99, 99, 99, 1, 99, 1, 1},     // sea and the rest
    {1, 1, 1, 1, 1, 99, 99},       // teleports
    {99, 99, 99, 99, 99, 99, 99},  // special 1
};

int get_ltype(int tx, int ty) {
    if (tx < 0 || ty < 0 || tx >= MAP_MAX_L || ty >= MAP_MAX_H) return 9;
    const _tile& t = worldmap.tile[tx][ty];
    switch (t.set) {
    case 4: return 0;
    case 1: return 5;
    case 2: return 7;
    case 3: return t.number <= 24 ? 2 : 7;
    case 0:
        if (t.number == 3) return 1;
        if (t.number == 2 || t.number == 20) return 3;
        if (t.number == 4) return 4;
        return 6;
    case 6:
        if (t.number == 0) return 8;
        if (t.number == 1) return 9;
        return 7;
    default: return 7;
    }
}

int moves_needed(int mtype, int tx, int ty, int plyr) {
    if (mtype < 0 || mtype >= MOVE_TYPES) return IMPASSABLE;
    const int c = get_ltype(tx, ty);
    // Ships dock at shipyards.
    if (c == 0 && (mtype == 5 || mtype == 6) && worldmap.tile[tx][ty].is_building(4)) return 1;
    // The Pine army crosses rough ground freely.
    if (c == 3 && plyr >= 0 && plyr <= 3 && player[plyr].number == 2) return 1;
    return movegrid[c][mtype];
}

namespace {

int team_of(int plyr) { return plyr >= 0 && plyr <= 3 ? player[plyr].team : -1; }

// Entry cost of a tile for the path map: a unit of another team blocks it.
int entry_cost(int plyr, int mtype, int x, int y) {
    const int ref = any_unit_here(x, y);
    if (ref != -1 && ref / 100 != plyr && team_of(ref / 100) != team_of(plyr)) return IMPASSABLE;
    return moves_needed(mtype, x, y, plyr);
}

const int nbx[4] = {1, -1, 0, 0}, nby[4] = {0, 0, -1, 1};

}  // namespace

void _map::create_pathmap(int plyr, int mtype, int startx, int starty) {
    create_pathmap(plyr, mtype, startx, starty, false);
}

void _map::create_limited_pathmap(int plyr, int mtype, int startx, int starty, int limit) {
    pathmap_limit = limit;
    create_pathmap(plyr, mtype, startx, starty, true);
}

// Costs are small integers, so a shortest-path search with one bucket per
// distance settles every tile once, where the relaxation may revisit each
// tile many times. A limited map touches only the tiles it reaches and those
// the last path map left behind, so it costs what it reaches; an unlimited one
// reaches all it can anyway, and plain sweeps over the map serve it better.
void _map::create_pathmap(int plyr, int mtype, int startx, int starty, bool limited) {
    const bool sweep = !limited;
    drop_steps_on_map(!sweep || !in_bounds(startx, starty));
    if (!in_bounds(startx, starty)) return;

    const int bound = limited && pathmap_limit < UNREACHED - 1 ? pathmap_limit : UNREACHED - 1;
    constexpr int RING = 128;  // more than the dearest passable entry cost
    static std::vector<uint16_t> bucket[RING];
    // A tile's cell is this search's only where its number is this search's:
    // nothing needs clearing between searches.
    struct cell {
        unsigned search;
        int dist, cost;
    };
    static cell cells[MAP_MAX_L * MAP_MAX_H];
    static unsigned search = 0;
    if (++search == 0) {
        for (cell& c : cells) c.search = 0;
        search = 1;
    }
    auto look = [&](int x, int y) -> cell& {
        cell& c = cells[x * MAP_MAX_H + y];
        if (c.search != search) c = cell{search, UNREACHED, entry_cost(plyr, mtype, x, y)};
        return c;
    };
    if (sweep)
        for (int x = 0; x < l; ++x)
            for (int y = 0; y < h; ++y) look(x, y);
    std::vector<uint16_t>& reached = steps_left.tiles;
    const size_t first_new = reached.size();

    const int start = startx * MAP_MAX_H + starty;
    look(startx, starty).dist = 0;
    reached.push_back(uint16_t(start));
    bucket[0].push_back(uint16_t(start));
    int pending = 1;
    for (int d = 0; pending > 0 && d <= bound; ++d) {
        std::vector<uint16_t>& b = bucket[d % RING];
        for (size_t i = 0; i < b.size(); ++i) {
            const int at = b[i];
            --pending;
            if (cells[at].dist != d) continue;  // a shorter way settled it already
            const int x = at / MAP_MAX_H, y = at % MAP_MAX_H;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + nbx[k], ny = y + nby[k];
                if (!in_bounds(nx, ny)) continue;
                cell& c = look(nx, ny);
                if (c.cost >= IMPASSABLE) continue;
                const int z = d + c.cost;
                if (z >= c.dist || z > bound) continue;
                if (c.dist == UNREACHED) reached.push_back(uint16_t(nx * MAP_MAX_H + ny));
                c.dist = z;
                bucket[z % RING].push_back(uint16_t(nx * MAP_MAX_H + ny));
                ++pending;
            }
        }
        b.clear();
    }
    if (sweep) {
        for (int x = 0; x < l; ++x)
            for (int y = 0; y < h; ++y) tile[x][y].step = short(cells[x * MAP_MAX_H + y].dist);
    } else {
        for (size_t i = first_new; i < reached.size(); ++i) {
            const int n = reached[i];
            tile[n / MAP_MAX_H][n % MAP_MAX_H].step = short(cells[n].dist);
        }
    }
    tile[startx][starty].step = 0;
}

// Takes the tiles on the map off the list of those left below UNREACHED, and
// with clear sets them to UNREACHED (without, the caller writes every tile of
// the map). Tiles off the map keep their values and stay on the list.
void _map::drop_steps_on_map(bool clear) {
    std::vector<uint16_t>& left = steps_left.tiles;
    if (!steps_left.known) {
        left.clear();
        for (int x = 0; x < MAP_MAX_L; ++x)
            for (int y = 0; y < MAP_MAX_H; ++y) {
                if (in_bounds(x, y)) {
                    if (clear) tile[x][y].step = UNREACHED;
                } else if (tile[x][y].step != UNREACHED) {
                    left.push_back(uint16_t(x * MAP_MAX_H + y));
                }
            }
        steps_left.known = true;
        return;
    }
    size_t kept = 0;
    for (const uint16_t n : left) {
        const int x = n / MAP_MAX_H, y = n % MAP_MAX_H;
        if (!in_bounds(x, y))
            left[kept++] = n;
        else if (clear)
            tile[x][y].step = UNREACHED;
    }
    left.resize(kept);
}

void _map::create_pathmap_recursive(int plyr, int mtype, int startx, int starty, bool limited) {
    steps_left.known = false;
    for (int x = 0; x < l; ++x)
        for (int y = 0; y < h; ++y) tile[x][y].step = UNREACHED;
    if (!in_bounds(startx, starty)) return;
    for (int k = 0; k < 4; ++k)
        if (in_bounds(startx + nbx[k], starty + nby[k]))
            pathmap_recursive(plyr, mtype, startx + nbx[k], starty + nby[k], 0, limited);
    tile[startx][starty].step = 0;
}

void _map::pathmap_recursive(int plyr, int mtype, int ox, int oy, int moves, bool limited) {
    const int cost = entry_cost(plyr, mtype, ox, oy);
    const int z = moves + cost;
    if (z >= tile[ox][oy].step || cost == IMPASSABLE) return;
    if (limited && z > pathmap_limit) return;
    tile[ox][oy].step = short(z);
    for (int k = 0; k < 4; ++k)
        if (in_bounds(ox + nbx[k], oy + nby[k])) pathmap_recursive(plyr, mtype, ox + nbx[k], oy + nby[k], z, limited);
}

void _map::backup_pathmap() {
    for (int x = 0; x < l; ++x)
        for (int y = 0; y < h; ++y) tile[x][y].temp = tile[x][y].step;
}

void _map::restore_pathmap() {
    steps_left.known = false;
    for (int x = 0; x < l; ++x)
        for (int y = 0; y < h; ++y) tile[x][y].step = tile[x][y].temp;
}

void step_direction(int dir, int& x, int& y) {
    switch (dir) {
    case 1: ++x; break;
    case 2: ++y; break;
    case 3: --y; break;
    case 4: --x; break;
    }
}

int list_distance(const _unit* u) {
    int x = u->tilex, y = u->tiley, total = 0;
    const int mtype = u->type >= 0 && u->type < MAX_UNIT_TYPES ? unitstats[u->type].movetype : -1;
    for (int dir : movelist) {
        step_direction(dir, x, y);
        total += moves_needed(mtype, x, y, u->owner);
    }
    return total;
}

bool move_overlap(const _unit* u) {
    std::vector<std::pair<int, int>> entered;
    int x = u->tilex, y = u->tiley;
    for (int dir : movelist) {
        step_direction(dir, x, y);
        for (const auto& e : entered)
            if (e.first == x && e.second == y) return true;
        entered.emplace_back(x, y);
    }
    return false;
}
