/*
 * Picks and buys units for a computer player. make_new_units lists the player's usable production
 * buildings by distance to an enemy, and build_best_unit scores what the front one can build
 * against the weights and limits in theai, lower being better. A purchase goes through buy_unit,
 * or on a network client through the request hook. The choices read the shared player, worldmap
 * and theai tables, which must be filled in before a call.
 */
#include "ai/ai_build.h"

#include <cstdio>
#include <string>

#include "ai/ai_types.h"
#include "core/attackables.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/purchase.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/units.h"

_ai_purchase_hooks ai_purchase_hooks;

namespace {

constexpr int MAX_UNITS = 50;
constexpr float UNWANTED = 10000;

// The move type that tests for room around a building; -1 for a building
// that builds nothing.
int room_movetype(int kind) {
    switch (kind) {
    case 2: return 4;
    case 3: return 3;
    case 4: return 5;
    default: return -1;
    }
}

bool has_room(const _tile* t) {
    const _loc at = empty_build_space(t->x, t->y, room_movetype(t->building_type()));
    return is_loc(at);
}

bool taken(const _tile* t) { return t->unit != -1; }

int valid_player(int plyr) { return plyr >= 0 && plyr <= 3; }

}  // namespace

// The score grows with the number already owned, which spreads purchases over several types. With
// weight 3 and limit 4, owning one gives 2 * 1.5 / 3 = 1.0 and owning three gives 2.0; at four the
// limit turns it into 10000.
float get_ratio(int weight, int limit, int owned) {
    if (weight > 0 && owned < limit) return float(owned + 1) * 1.5f / float(weight);
    return UNWANTED;
}

bool enough_cash(int plyr) {
    if (!valid_player(plyr)) return false;
    for (int i = 0; i < NUM_UNITS; ++i)
        if (player[plyr].cash >= unit_price(i, player[plyr].number)) return true;
    return false;
}

_loc empty_build_space(int x, int y, int mtype) {
    for (int ty = y - 1; ty <= y + 1; ++ty)
        for (int tx = x - 1; tx <= x + 1; ++tx) {
            if ((tx == x && ty == y) || !worldmap.in_bounds(tx, ty)) continue;
            if (mtype >= 0 && mtype < MOVE_TYPES && moves_needed(mtype, tx, ty, 0) <= 98 &&
                worldmap.tile[tx][ty].unit == -1)
                return _loc{tx, ty};
        }
    if (worldmap.in_bounds(x, y) && worldmap.tile[x][y].unit == -1) return _loc{x, y};
    return NO_LOC;
}

int closest_enemy_distance(int plyr, int x, int y, int depth) {
    int best = 99;
    if (!valid_player(plyr)) return best;
    // The window is a square but the distance is Manhattan, so with depth 10 a unit in the corner
    // counts as 20 away.
    for (int ty = y - depth; ty <= y + depth; ++ty)
        for (int tx = x - depth; tx <= x + depth; ++tx) {
            if (!worldmap.in_bounds(tx, ty)) continue;
            const _unit* u = unit_of_reference(any_unit_here(tx, ty));
            if (!u || !valid_player(u->owner) || player[u->owner].team == player[plyr].team) continue;
            const int d = tile_distance(x, y, tx, ty);
            if (d < best) best = d;
        }
    return best;
}

// Selects the smallest distance again and again; the strict comparison keeps ties in input order.
// A distance of 99, meaning no enemy in the window, still passes, while entries of 100 or more are
// discarded once nothing lower is left.
std::vector<_tile*> sort_factories(std::vector<std::pair<_loc, int>> pairs) {
    std::vector<_tile*> out;
    while (!pairs.empty()) {
        size_t pick = pairs.size();
        for (size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].second < 100 && (pick == pairs.size() || pairs[i].second < pairs[pick].second)) pick = i;
        if (pick == pairs.size()) {
            pairs.erase(pairs.begin());
            continue;
        }
        out.push_back(&worldmap.tile[pairs[pick].first.x][pairs[pick].first.y]);
        pairs.erase(pairs.begin() + long(pick));
    }
    return out;
}

std::vector<_tile*> factories_nearest_enemy(int plyr) {
    std::vector<std::pair<_loc, int>> pairs;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            _tile* t = &worldmap.tile[x][y];
            if (!t->is_unit_producing() || !t->owned_by(plyr) || taken(t) || base_type_built_at(t->number) < 0) continue;
            if (!has_room(t)) continue;
            pairs.push_back({_loc{x, y}, closest_enemy_distance(plyr, x, y, 10)});
        }
    return sort_factories(std::move(pairs));
}

void refresh_factory_list(std::vector<_tile*>& list) {
    std::vector<_tile*> kept;
    for (_tile* t : list)
        if (!taken(t) && has_room(t)) kept.push_back(t);
    list = kept;
}

std::vector<_tile*> without_factory_types(const std::vector<_tile*>& list, int kind) {
    std::vector<_tile*> out;
    for (_tile* t : list)
        if (t->building_type() != kind) out.push_back(t);
    return out;
}

bool build_best_unit(_tile* t) {
    const int o = t->owner;
    if (!valid_player(o)) return false;
    _player& owner = player[o];
    const int army = owner.number;
    const int base = base_type_built_at(t->building_type());
    if (army < 0 || army > 2 || base < 0) return false;

    int choice = -1;
    float best = UNWANTED;
    // What the build menu would offer a human here, at the game's tech level:
    // the host refuses anything else.
    for (int i = 0; i < NUM_UNITS; ++i) {
        const unitprops& p = unitstats[i];
        if (!buildable_at(i, t->building_type(), o)) continue;
        int count = 0;
        for (const _unit& u : owner.unit)
            if (u.exists == 1 && u.type == i) ++count;
        float s = get_ratio(theai.weight[i], theai.limit[i], count);
        // Capturing types are favoured, above all while none is owned. The discount reaches an
        // unwanted type too: 10000 becomes 5000, then 1250, which beats other types left at 10000.
        if (p.cancapture) {
            s /= 2;
            if (count == 0) s /= 4;
        }
        // A type that is too dear is made less attractive, not ruled out. If it still wins, the
        // cash check below ends the attempt and nothing is bought here.
        if (unit_price(i, army) > owner.cash) s *= 2;
        // Set after the discounts, so that they can't make a type without room look wanted.
        if (!is_loc(empty_build_space(t->x, t->y, p.movetype))) s = UNWANTED;
        // The first buildable type is the fallback when no score gets below 10000.
        if (choice == -1) choice = i;
        if (s < best) {
            best = s;
            choice = i;
        }
    }
    if (choice == -1) return false;
    const _loc at = empty_build_space(t->x, t->y, unitstats[choice].movetype);
    const int price = unit_price(choice, army);
    if (owner.cash < price || !is_loc(at)) return false;
    if (ai_purchase_hooks.client && ai_purchase_hooks.client()) {
        char line[160];
        std::snprintf(line, sizeof line, "Asking server to create new %s at (%d, %d)", unitstats[choice].name.c_str(),
                      at.x, at.y);
        ostdebug(line);
        // No unit is created on this path. The price comes off at once, so later cash checks see
        // the money as spent.
        owner.cash -= price;
        if (ai_purchase_hooks.request) ai_purchase_hooks.request(o, choice, at.x, at.y, price);
        return true;
    }
    if (buy_unit(o, choice, at.x, at.y) < 0) return false;
    if (ai_purchase_hooks.bought) ai_purchase_hooks.bought(o, choice, at.x, at.y);
    ostdebug("Created new unit:");
    ostdebug(unitstats[choice].name);
    ostdebug("at location:");
    ostdebug(at.x);
    ostdebug(at.y);
    return true;
}

bool make_new_units(int plyr) {
    if (!valid_player(plyr)) return false;
    if (player[plyr].units_in_play() >= MAX_UNITS || !enough_cash(plyr)) return false;
    std::vector<_tile*> builders = factories_nearest_enemy(plyr);
    bool bought = false;
    // Tries up to three kinds of building: when the front one buys nothing, the others of its kind
    // are dropped with it.
    for (int tries = 0; tries < 3 && !builders.empty(); ++tries) {
        if (build_best_unit(builders.front())) {
            bought = true;
            break;
        }
        builders = without_factory_types(builders, builders.front()->building_type());
    }
    if (!bought) return false;
    // The new unit may fill the last free tile beside a building, so the list is checked again
    // before asking for another call.
    refresh_factory_list(builders);
    return !builders.empty() && enough_cash(plyr) && player[plyr].units_in_play() < MAX_UNITS;
}
