/*
 * Finds where a computer player's unit can go: along a path, towards a building, an enemy or a
 * transport, or to a place to unload. Many searches read the step counts left in worldmap by the
 * last path map, so the caller must first build one from the right tile. They pick a tile with a
 * low step, and closest_move follows the path from best_aipath as far as the unit can pay this
 * turn. Searches that build a different path map hold a pathmap_keeper; the reachable building
 * searches flood the ground and leave the steps alone.
 */
#include "ai/ai_path.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ai/ai_types.h"
#include "core/attackables.h"
#include "core/beaches.h"
#include "core/capture.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/random.h"

namespace {

// Failure is one entry with dir -1. An empty vector means something else: the origin is already
// the target.
std::vector<_aipath> no_path() { return std::vector<_aipath>(1, _aipath{-1, 0}); }

int team_of(int plyr) { return plyr >= 0 && plyr <= 3 ? player[plyr].team : -1; }

bool valid_unit(int plyr, int u) { return plyr >= 0 && plyr <= 3 && u >= 0 && u < 50; }

bool free_tile(int x, int y) { return any_unit_here(x, y) == -1; }

// Neighbour orders, each fixed per routine.
struct offsets {
    int dx[4], dy[4];
};
constexpr offsets WEST_EAST_NORTH_SOUTH{{-1, 1, 0, 0}, {0, 0, -1, 1}};
constexpr offsets EAST_WEST_SOUTH_NORTH{{1, -1, 0, 0}, {0, 0, 1, -1}};
constexpr offsets EAST_WEST_NORTH_SOUTH{{1, -1, 0, 0}, {0, 0, -1, 1}};

// f(x, y) for the neighbours of (x, y) on the map in the given order, until it returns true.
template <typename F>
bool for_neighbours(int x, int y, const offsets& o, F f) {
    for (int k = 0; k < 4; ++k) {
        const int nx = x + o.dx[k], ny = y + o.dy[k];
        if (worldmap.in_bounds(nx, ny) && f(nx, ny)) return true;
    }
    return false;
}

// f(x, y) for the map tiles at Manhattan distance exactly k from (cx, cy).
template <typename F>
bool for_ring(int cx, int cy, int k, F f) {
    // Row y uses up part of the distance and r is what remains for the columns. For k = 2 the rows
    // give 1, 2, 2, 2 and 1 tiles; the test r > 0 keeps the two tips from being visited twice.
    for (int y = cy - k; y <= cy + k; ++y) {
        const int r = k - std::abs(y - cy);
        if (worldmap.in_bounds(cx - r, y) && f(cx - r, y)) return true;
        if (r > 0 && worldmap.in_bounds(cx + r, y) && f(cx + r, y)) return true;
    }
    return false;
}

// f(x, y) for the map tiles of the square of half-side r around (cx, cy).
template <typename F>
bool for_square(int cx, int cy, int r, F f) {
    for (int y = std::max(0, cy - r); y <= cy + r && y < worldmap.h; ++y)
        for (int x = std::max(0, cx - r); x <= cx + r && x < worldmap.l; ++x)
            if (f(x, y)) return true;
    return false;
}

// f(x, y) for every tile of the used map.
template <typename F>
void for_map(F f) {
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) f(x, y);
}

// Keeps the candidate with the lowest step below 999; a later one must be strictly lower.
struct lowest_step {
    _loc at = NO_LOC;
    int step = 999;
    void offer(int x, int y) {
        const int s = pathmap_step(x, y);
        if (s < step) {
            step = s;
            at = _loc{x, y};
        }
    }
};

// A bounded depth-first flood over ground passable for mtype, each tile
// entered once, neighbours +x, -x, -y, +y; units do not block it. The first
// tile met for which goal holds, the start included, or NO_LOC.
template <typename Goal>
_loc flood_for(int plyr, int mtype, int sx, int sy, Goal goal) {
    if (!worldmap.in_bounds(sx, sy)) return NO_LOC;
    if (goal(sx, sy)) return _loc{sx, sy};
    // seen and stack outlive the call and are cleared at its start, so a goal must not start
    // another flood with the same goal type.
    static bool seen[MAP_MAX_L][MAP_MAX_H];
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) seen[x][y] = false;
    struct frame {
        short x, y, next;
    };
    static std::vector<frame> stack;
    stack.clear();
    seen[sx][sy] = true;
    stack.push_back(frame{short(sx), short(sy), 0});
    const offsets& o = EAST_WEST_NORTH_SOUTH;
    while (!stack.empty()) {
        frame& f = stack.back();
        if (f.next == 4) {
            stack.pop_back();
            continue;
        }
        const int nx = f.x + o.dx[f.next], ny = f.y + o.dy[f.next];
        // Advanced before the push below, which may move the stack's storage and leave f dangling.
        ++f.next;
        if (!worldmap.in_bounds(nx, ny) || seen[nx][ny]) continue;
        // A goal tile other than the start must itself be passable for mtype. The goal is tested
        // on entry, so the result is the first hit of a depth-first walk and not necessarily the
        // nearest.
        if (moves_needed(mtype, nx, ny, plyr) >= IMPASSABLE) continue;
        seen[nx][ny] = true;
        if (goal(nx, ny)) return _loc{nx, ny};
        stack.push_back(frame{short(nx), short(ny), 0});
    }
    return NO_LOC;
}

}  // namespace

// Copies the steps of the whole array, not just the used map, along with steps_left and
// pathmap_limit. A routine can then build another path map, and the caller's comes back when the
// keeper goes out of scope, whichever return is taken.
pathmap_keeper::pathmap_keeper() : left_(worldmap.steps_left), limit_(worldmap.pathmap_limit) {
    for (int x = 0; x < MAP_MAX_L; ++x)
        for (int y = 0; y < MAP_MAX_H; ++y) step_[x][y] = worldmap.tile[x][y].step;
}

pathmap_keeper::~pathmap_keeper() {
    for (int x = 0; x < MAP_MAX_L; ++x)
        for (int y = 0; y < MAP_MAX_H; ++y) worldmap.tile[x][y].step = step_[x][y];
    worldmap.steps_left = std::move(left_);
    worldmap.pathmap_limit = limit_;
}

int pathmap_step(int x, int y) { return worldmap.in_bounds(x, y) ? worldmap.tile[x][y].step : UNREACHED; }

// ---------------------------------------------------------------------------
// Paths and moves

std::vector<_aipath> best_aipath(int plyr, int /*mtype*/, int ox, int oy, int tx, int ty) {
    const _map& m = worldmap;
    if (!m.in_bounds(tx, ty) || m.tile[tx][ty].step == UNREACHED) return no_path();
    const int team = team_of(plyr);

    std::vector<_aipath> back;
    back.reserve(25);
    int x = tx, y = ty;
    static const int dx[5] = {0, 1, 0, 0, -1}, dy[5] = {0, 0, 1, -1, 0};
    while (x != ox || y != oy) {
        int best = UNREACHED, bestdir = -1, last = 0;
        for (int d = 1; d <= 4; ++d) {
            const int nx = x + dx[d], ny = y + dy[d];
            if (!m.in_bounds(nx, ny)) continue;
            const _tile& t = m.tile[nx][ny];
            int v = t.step;
            // A tile held by another team counts as unreached, so the walk goes round it. The
            // target tile itself is not tested, which lets a path end on an enemy.
            if (t.unit != -1 && team_of(t.unit / 100) != team) v = UNREACHED;
            last = t.step;
            if (v < best) {
                best = v;
                bestdir = d;
            }
            // Equal steps are settled by a coin toss, so two calls on the same map can give
            // different paths. The toss also follows a new best, where it changes nothing but
            // still draws a random number.
            if (v == best && qv_rand() % 2 == 0) bestdir = d;
        }
        // On a path map built from the origin every reached tile has a lower
        // neighbour; a walk that stops descending can't be led to the origin.
        if (bestdir == -1 || best >= m.tile[x][y].step) return no_path();
        back.push_back(_aipath{bestdir, last});
        x += dx[bestdir];
        y += dy[bestdir];
    }

    std::vector<_aipath> path;
    path.reserve(25);
    // Directions are 1 for +x, 2 for +y, 3 for -y and 4 for -x. The walk ran from target to
    // origin, so the list is read in reverse and turned round: a backward step 4 becomes a forward
    // step 1.
    static const int inverse[5] = {0, 4, 3, 2, 1};
    for (auto it = back.rbegin(); it != back.rend(); ++it) path.push_back(_aipath{inverse[it->dir], it->total_moves});
    return path;
}

bool has_aipath(int plyr, int ox, int oy, _loc target) {
    const std::vector<_aipath> p = best_aipath(plyr, 0, ox, oy, target.x, target.y);
    return p.empty() || p[0].dir != -1;
}

// Gives the tile the unit can get to this turn on its way to (tx, ty). Without a valid unit or a
// path it answers the origin, not NO_LOC, so the result alone doesn't tell staying from failing.
// ignore is the reference of a unit allowed on the end tile, such as a transport to board, or -1.
_loc closest_move(int plyr, int u, int mtype, int ox, int oy, int tx, int ty, int ignore) {
    const _loc origin{ox, oy};
    if (ox == tx && oy == ty) return origin;
    if (!valid_unit(plyr, u)) return origin;
    const int move = player[plyr].unit[u].move;
    const std::vector<_aipath> path = best_aipath(plyr, mtype, ox, oy, tx, ty);
    if (path.empty() || path[0].dir == -1) return origin;  // out of reach: stay

    _loc end = origin;
    int budget = move, x = ox, y = oy;
    for (const _aipath& s : path) {
        if (budget <= 0) break;
        step_direction(s.dir, x, y);
        // With move 3 and costs 1, 2, 1 the budget runs 2, 0 and the walk ends on the second tile;
        // with costs 2, 2 it runs 1, -1 and the first tile is the end.
        budget -= moves_needed(mtype, x, y, plyr);
        if (budget < 0) break;
        end = _loc{x, y};
    }
    const int here = any_unit_here(end.x, end.y);
    if (here == -1 || (ignore != -1 && here == ignore)) return end;

    _loc found = NO_LOC;
    // The end tile is occupied, so widening rings around it are searched. The first free tile
    // within the unit's move is taken, even if it lies farther from the target.
    for (int k = 1; k <= move && !is_loc(found); ++k)
        for_ring(end.x, end.y, k, [&](int rx, int ry) {
            if (pathmap_step(rx, ry) > move || !free_tile(rx, ry)) return false;
            found = _loc{rx, ry};
            return true;
        });
    return is_loc(found) ? found : origin;
}

// Aims at the free tile with the lowest step at exactly offset from dest, which may take several
// turns to reach; the result is this turn's move towards it. Offset 0 is dest itself, and NO_LOC
// means that no such tile has a path.
_loc closest_move_to_destination(int plyr, int u, int mtype, int /*moves*/, int ox, int oy, _loc dest, int offset) {
    if (offset < 0) return NO_LOC;
    lowest_step best;
    for_ring(dest.x, dest.y, offset, [&](int x, int y) {
        if (free_tile(x, y)) best.offer(x, y);
        return false;
    });
    if (!is_loc(best.at) || !has_aipath(plyr, ox, oy, best.at)) return NO_LOC;
    return closest_move(plyr, u, mtype, ox, oy, best.at.x, best.at.y, -1);
}

_loc best_pathmap_loc(int tx, int ty) {
    lowest_step best;
    for_neighbours(tx, ty, WEST_EAST_NORTH_SOUTH, [&](int x, int y) {
        best.offer(x, y);
        return false;
    });
    return best.at;
}

// Takes the first suitable side in the order east, west, south, north, not the cheapest. The
// unit's own tile is accepted although it is occupied, so a unit already beside its target can
// stay.
_loc loc_to_attack(_unit* u, const _aitarget& t) {
    _loc found = NO_LOC;
    for_neighbours(t.loc.x, t.loc.y, EAST_WEST_SOUTH_NORTH, [&](int x, int y) {
        if (pathmap_step(x, y) > u->move) return false;
        if (!free_tile(x, y) && !(x == u->tilex && y == u->tiley)) return false;
        found = _loc{x, y};
        return true;
    });
    return found;
}

_loc loc_for_ranged_attack(_unit* u, int ox, int oy, int rmin, int rmax) {
    _loc found = NO_LOC;
    for_square(ox, oy, u->move, [&](int sx, int sy) {
        if (pathmap_step(sx, sy) > u->move) return false;
        const bool hit = for_square(sx, sy, rmax, [&](int x, int y) {
            // The square is wider than the range, so the distance is checked too: with rmax 3 a
            // corner lies at 6 and is refused.
            const int d = tile_distance(sx, sy, x, y);
            return d >= rmin && d <= rmax && ai_attackable(u, x, y) != nullptr;
        });
        if (hit) found = _loc{sx, sy};
        return hit;
    });
    return found;
}

_loc a_free_space(_unit* u, int tx, int ty) {
    _loc found = NO_LOC;
    for_square(tx, ty, u->move, [&](int x, int y) {
        const int s = pathmap_step(x, y);
        if (s > u->move || s > 98 || !free_tile(x, y)) return false;
        const _tile& t = worldmap.tile[x][y];
        // The player's own production buildings stay clear, because factories_nearest_enemy passes
        // over one with a unit on it.
        if (t.is_unit_producing() && t.owned_by(u->owner)) return false;
        found = _loc{x, y};
        return true;
    });
    return found;
}

_loc best_copter_adjacent_space(int plyr, int tx, int ty) {
    lowest_step best;
    for_neighbours(tx, ty, WEST_EAST_NORTH_SOUTH, [&](int x, int y) {
        if (free_tile(x, y) && moves_needed(0, x, y, plyr) <= 98) best.offer(x, y);
        return false;
    });
    return best.at;
}

// mountains picks the move type that must be able to enter the neighbour, 4 for 1 and 2 otherwise.
// Passing a tile already chosen as ignore yields a different one, for a second unit to unload.
_loc unloadable_point(int plyr, int x, int y, int mountains, _loc ignore) {
    const int mtype = mountains == 1 ? 4 : 2;
    _loc found = NO_LOC;
    for_neighbours(x, y, WEST_EAST_NORTH_SOUTH, [&](int nx, int ny) {
        if (same_loc(_loc{nx, ny}, ignore) || !free_tile(nx, ny)) return false;
        if (moves_needed(mtype, nx, ny, plyr) > 98) return false;
        found = _loc{nx, ny};
        return true;
    });
    return found;
}

bool can_unload_from_here(int plyr, int x, int y, int mountains) {
    return is_loc(unloadable_point(plyr, x, y, mountains));
}

// Tests for a free tile and nothing more; whether a unit can enter the terrain is left to the
// caller.
_loc empty_adjacent_space(int tx, int ty) {
    _loc found = NO_LOC;
    for_neighbours(tx, ty, WEST_EAST_NORTH_SOUTH, [&](int x, int y) {
        if (!free_tile(x, y)) return false;
        found = _loc{x, y};
        return true;
    });
    return found;
}

bool check_ranged_attack_here(int plyr, int n, int x, int y) {
    if (!valid_unit(plyr, n)) return false;
    _unit* u = &player[plyr].unit[n];
    _unit* d = unit_of_reference(any_unit_here(x, y));
    if (!d || d->owner == plyr || d->type < 0 || d->type >= NUM_UNITS || !type_can_attack(u, d)) return false;
    const int mtype = unit_props(u).movetype;
    // Just the two ends of the range are tried, the far one first: for a range of 3 to 5, a firing
    // place at distance 4 doesn't count. The place must be reachable, but not necessarily this
    // turn.
    for (int offset : {int(u->rangemax), int(u->rangemin)})
        if (is_loc(closest_move_to_destination(plyr, n, mtype, u->move, u->tilex, u->tiley, _loc{x, y}, offset)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Searches

_loc closest_free_building(int plyr, int u, int mtype, int /*moves*/, int basetype, int ox, int oy) {
    lowest_step best;
    for_map([&](int x, int y) {
        const _tile& t = worldmap.tile[x][y];
        if (!t.owned_by(plyr) || !free_tile(x, y)) return;
        const int kind = t.building_type();
        const bool suits = (basetype == 0 && (kind == 0 || kind == 1 || kind == 2)) || (basetype == 1 && kind == 3) ||
                           (basetype == 2 && kind == 4);
        if (suits) best.offer(x, y);
    });
    if (!is_loc(best.at)) return NO_LOC;
    return closest_move(plyr, u, mtype, ox, oy, best.at.x, best.at.y, -1);
}

// Chooses the building by path step and returns this turn's move towards it. dest, if given,
// receives the building itself and is left untouched on failure. Unowned buildings count with
// capping 1 and are passed over otherwise.
_loc closest_move_to_enemy_building(int plyr, int u, int mtype, int /*moves*/, int ox, int oy, int capping, _loc* dest) {
    lowest_step best;
    for_map([&](int x, int y) {
        const _tile& t = worldmap.tile[x][y];
        if (!t.is_building()) return;
        if (t.owner != -1 && team_of(t.owner) == team_of(plyr)) return;
        if (capping == 1) {
            const int ref = any_unit_here(x, y);
            const _unit* held = unit_of_reference(ref);
            // A reference is player * 100 + slot, so 203 is unit 3 of player 2. A building where
            // another of the player's capturing units stands is left to that unit.
            if (held && ref / 100 == plyr && ref % 100 != u && unitstats[held->type].cancapture) return;
        } else if (t.is_building(1) || t.owner == -1) {
            return;
        }
        best.offer(x, y);
    });
    if (!is_loc(best.at)) return NO_LOC;
    if (dest) *dest = best.at;
    return closest_move(plyr, u, mtype, ox, oy, best.at.x, best.at.y, -1);
}

// Aims beside an enemy, at its neighbour tile with the lowest step. An enemy is accepted when the
// estimated cost of its return fire is below that of the attack.
_loc closest_move_to_enemy_unit(int plyr, int u, int mtype, int /*moves*/, int ox, int oy, _loc* dest) {
    if (!valid_unit(plyr, u)) return NO_LOC;
    _unit* me = &player[plyr].unit[u];
    lowest_step best;
    for (int p = 0; p < 4; ++p) {
        if (!player[p].playing || team_of(p) == team_of(plyr)) continue;
        for (_unit& it : player[p].unit) {
            if (it.exists != 1 || it.type < 0 || it.type >= NUM_UNITS || !type_can_attack(me, &it)) continue;
            const _loc l = best_pathmap_loc(it.tilex, it.tiley);
            // The step decides first: the estimates are only worth making for a nearer tile.
            if (!is_loc(l) || pathmap_step(l) >= best.step) continue;
            if (get_return_damage_cost(me, &it) < get_damage_cost(me, &it)) best.offer(l.x, l.y);
        }
    }
    if (!is_loc(best.at)) return NO_LOC;
    if (dest) *dest = best.at;
    return closest_move(plyr, u, mtype, ox, oy, best.at.x, best.at.y, -1);
}

_loc closest_move_to_empty_copter(int plyr, int u, int mtype, int /*moves*/, int ox, int oy, _loc* dest) {
    if (!valid_unit(plyr, u)) return NO_LOC;
    const _unit* me = &player[plyr].unit[u];
    int nearest = 999, slot = -1;
    for (int s = 0; s < 50; ++s) {
        const _unit& c = player[plyr].unit[s];
        if (c.exists != 1 || c.type < 0 || c.type >= NUM_UNITS) continue;
        if (unit_props(&c).basetype != 1 || unit_props(&c).loadcapacity <= c.units_loaded() || !c.can_load_unit(me)) continue;
        const int d = tile_distance(ox, oy, c.tilex, c.tiley);
        // Nearness is Manhattan distance here, not path step. Testing it first saves walking a
        // path to a copter that couldn't win.
        if (d < nearest && has_aipath(plyr, ox, oy, _loc{c.tilex, c.tiley})) {
            nearest = d;
            slot = s;
        }
    }
    if (slot == -1) return NO_LOC;
    const _unit& c = player[plyr].unit[slot];
    if (dest) *dest = _loc{c.tilex, c.tiley};
    return closest_move(plyr, u, mtype, ox, oy, c.tilex, c.tiley, plyr * 100 + slot);
}

_loc closest_move_to_available_lander(int plyr, int u, int mtype, int /*moves*/, int ox, int oy, _loc* dest) {
    if (!valid_unit(plyr, u)) return NO_LOC;
    const _unit* me = &player[plyr].unit[u];
    const _unit* chosen = nullptr;
    int best = 999;
    for (const _unit* l : lander) {
        if (!l || l->exists != 1 || !l->can_load_unit(me)) continue;
        const int s = pathmap_step(l->tilex, l->tiley);
        if (s < best) {
            best = s;
            chosen = l;
        }
    }
    // The path is checked for the lowest-step lander alone; if that fails, the others are not
    // tried.
    if (!chosen || !has_aipath(plyr, ox, oy, _loc{chosen->tilex, chosen->tiley})) return NO_LOC;
    if (dest) *dest = _loc{chosen->tilex, chosen->tiley};
    return closest_move(plyr, u, mtype, ox, oy, chosen->tilex, chosen->tiley, chosen->owner * 100 + chosen->number);
}

_loc empty_APC_nearby(_unit* u, int radius) {
    lowest_step best;
    for_square(u->tilex, u->tiley, radius, [&](int x, int y) {
        const int ref = any_unit_here(x, y);
        const _unit* c = unit_of_reference(ref);
        if (!c || ref / 100 != u->owner || c->type < 0 || c->type >= NUM_UNITS) return false;
        if (unit_props(c).basetype != 0 || unit_props(c).loadcapacity <= c->units_loaded() || !c->can_load_unit(u)) return false;
        // radius serves twice, as half-side of the square searched and as the highest path step
        // accepted.
        if (pathmap_step(x, y) <= radius) best.offer(x, y);
        return false;
    });
    return best.at;
}

// Goes by Manhattan distance and reads no path map, so the building found may be out of reach. One
// held by the player's own capturing unit is skipped unless it lies at (tx, ty).
_loc nearest_enemy_building(int plyr, int tx, int ty) {
    _loc found = NO_LOC;
    int nearest = 999;
    for_map([&](int x, int y) {
        const _tile& t = worldmap.tile[x][y];
        if (!t.is_building() || (t.owner != -1 && team_of(t.owner) == team_of(plyr))) return;
        const int ref = any_unit_here(x, y);
        const _unit* held = unit_of_reference(ref);
        if (held && ref / 100 == plyr && unitstats[held->type].cancapture && !(x == tx && y == ty)) return;
        const int d = tile_distance(tx, ty, x, y);
        if (d < nearest) {
            nearest = d;
            found = _loc{x, y};
        }
    });
    return found;
}

_loc unhealthy_unit_nearby(_unit* u, int tx, int ty) {
    _loc found = NO_LOC;
    for_square(tx, ty, u->move, [&](int x, int y) {
        if ((x == tx && y == ty) || pathmap_step(x, y) > u->move) return false;
        const _unit* o = unit_of_reference(any_unit_here(x, y));
        if (!o || o->health >= 7.0f || !can_merge(u, o)) return false;
        found = _loc{x, y};
        return true;
    });
    return found;
}

// Searches ring by ring, so the first shoal tile that the current path map reaches is the nearest
// in Manhattan distance. That map has to be the lander's. On a map 20 wide and 10 high, (3, 4) has
// its farthest ring at 16 + 5 = 21.
_loc closest_beach_for_lander(int /*plyr*/, int tx, int ty, _unit* /*lander*/) {
    // Every distance the map has from (tx, ty), out to its farthest corner.
    const int farthest = std::max(std::abs(tx), std::abs(worldmap.l - 1 - tx)) +
                         std::max(std::abs(ty), std::abs(worldmap.h - 1 - ty));
    _loc found = NO_LOC;
    for (int i = 0; i <= farthest && !is_loc(found); ++i)
        for_ring(tx, ty, i, [&](int x, int y) {
            if (worldmap.tile[x][y].set != TILES_SHOAL || pathmap_step(x, y) > 998) return false;
            found = _loc{x, y};
            return true;
        });
    return found;
}

// Uses the first lander with room left and no other, even when it finds no beach. The result is
// worked out before keep is destroyed, so it rests on the lander's map while the caller gets its
// own steps back.
_loc closest_beach_for_lander(int plyr, int tx, int ty) {
    pathmap_keeper keep;
    for (_unit* l : lander) {
        if (!l || l->exists != 1 || l->type < 0 || l->type >= NUM_UNITS || l->units_loaded() >= unit_props(l).loadcapacity)
            continue;
        worldmap.create_pathmap(l->owner, unit_props(l).movetype, l->tilex, l->tiley);
        return closest_beach_for_lander(plyr, tx, ty, l);
    }
    return NO_LOC;
}

_loc closest_enemy_beach(int plyr, int /*ox*/, int /*oy*/, bool mountain_climber) {
    const int mtype = mountain_climber ? 0 : 2;
    lowest_step kept;
    for (const _connectedlocs& group : beaches) {
        // The first tile stands for the group: if it can't be reached, the rest aren't looked at.
        if (group.loc.empty() || pathmap_step(group.loc[0]) > 998) continue;
        lowest_step candidate;
        for (const _loc& b : group.loc)
            if (worldmap.in_bounds(b.x, b.y) && free_tile(b.x, b.y) &&
                can_unload_from_here(plyr, b.x, b.y, mountain_climber ? 1 : 0))
                candidate.offer(b.x, b.y);
        if (!is_loc(candidate.at)) continue;
        // One flood per group, from its lowest-step unloading tile. If that tile leads to no enemy
        // building the group is dropped, without trying its other tiles.
        if (is_loc(reachable_enemy_building(plyr, mtype, candidate.at.x, candidate.at.y, mountain_climber)))
            kept.offer(candidate.at.x, candidate.at.y);
    }
    return kept.at;
}

_loc reachable_friendly_beach(int plyr, int /*u*/, int /*ox*/, int /*oy*/, int moves) {
    _loc found = NO_LOC;
    // One above moves, because the test below is strict: with moves 6 a step of 6 passes, and
    // after that a tile needs a lower step than the last one kept. The flood comes last, as the
    // costliest test.
    int bound = moves + 1;
    for (const _connectedlocs& group : beaches)
        for (const _loc& b : group.loc) {
            if (!worldmap.in_bounds(b.x, b.y) || worldmap.tile[b.x][b.y].is_building() || !free_tile(b.x, b.y)) continue;
            const int s = pathmap_step(b);
            if (s >= bound || !is_loc(reachable_friendly_building(plyr, 4, b.x, b.y))) continue;
            found = b;
            bound = s;
        }
    return found;
}

_loc reachable_enemy_building(int plyr, int mtype, int sx, int sy, bool cap, int non_city) {
    return flood_for(plyr, mtype, sx, sy, [&](int x, int y) { return enemy_building(plyr, x, y, cap, non_city); });
}

_loc reachable_friendly_building(int plyr, int mtype, int sx, int sy) {
    return flood_for(plyr, mtype, sx, sy, [&](int x, int y) { return friendly_building(plyr, x, y); });
}

bool enemy_building(int plyr, int x, int y, bool cap, int non_city) {
    if (!worldmap.in_bounds(x, y)) return false;
    const _tile& t = worldmap.tile[x][y];
    if (!t.is_building() || t.owner == plyr) return false;
    // cap alone decides for an unowned building; non_city is applied to owned ones.
    if (t.owner == -1) return cap;
    if (team_of(t.owner) == team_of(plyr)) return false;
    return !(non_city == 1 && t.is_building(1));
}

bool friendly_building(int plyr, int x, int y) { return worldmap.in_bounds(x, y) && worldmap.tile[x][y].owned_by(plyr); }

bool friendly_unit_maker_here(int x, int y, int plyr) {
    return worldmap.in_bounds(x, y) && worldmap.tile[x][y].is_unit_producing() && worldmap.tile[x][y].owned_by(plyr);
}

_loc closest_teleport_to_destination(int plyr, int mtype, int destx, int desty, int maxmoves) {
    pathmap_keeper keep;
    // Built from the destination outwards, so a teleport's step is its cost from there, not from
    // the unit. This overwrites the caller's path map until keep restores it.
    worldmap.create_limited_pathmap(plyr, mtype, destx, desty, maxmoves);
    _loc found = NO_LOC;
    int best = IMPASSABLE;
    for (const _loc& t : teleports) {
        if (!worldmap.in_bounds(t.x, t.y) || !free_tile(t.x, t.y)) continue;
        const int s = pathmap_step(t);
        if (s < best) {
            best = s;
            found = t;
        }
    }
    return found;
}
