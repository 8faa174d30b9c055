/*
 * Runs fire over the map and keeps the queue of explosions. Both ways of changing health here,
 * do_firedamage and set_unit_health, call kill() once health drops below 0.01 and then count the
 * loss for the owner. A tile can go on naming a unit that is dead, so the lookups also test
 * exists.
 */
#include "core/fire.h"

#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/random.h"

std::vector<_unitexplosion> boom;
unsigned boom_round = 0;

namespace {

void queue_explosion(int tx, int ty, bool derrick) {
    _unitexplosion e;
    e.tx = tx;
    e.ty = ty;
    e.frame = 0;
    e.exists = 1;
    e.notaunit_oilderrick = derrick;
    boom.push_back(e);
}

void count_lost(const _unit* u) {
    if (u->owner >= 0 && u->owner <= 3) ++player[u->owner].stats.lost;
}

_unit* unit_on(int tx, int ty) {
    _unit* u = unit_of_reference(any_unit_here(tx, ty));
    return u && u->exists == 1 ? u : nullptr;
}

}  // namespace

void init_explode(int tx, int ty) { queue_explosion(tx, ty, false); }

void init_deadoilderrick(int tx, int ty) { queue_explosion(tx, ty, true); }

// Finished entries are not removed one by one: the queue is emptied whole, once no entry has
// exists at 1. Each emptying raises boom_round, even if the queue was already empty.
bool check_explodes() {
    if (game && (game->state == EXPLODING || game->state == IN_BATTLE)) return false;
    if (explosion_pending()) return true;
    boom.clear();
    ++boom_round;
    return false;
}

bool explosion_pending() {
    for (const _unitexplosion& e : boom)
        if (e.exists == 1) return true;
    return false;
}

bool explosion_pending_at(int tx, int ty) {
    for (const _unitexplosion& e : boom)
        if (e.exists == 1 && !e.notaunit_oilderrick && e.tx == tx && e.ty == ty) return true;
    return false;
}

void drop_explosions() {
    for (const _unitexplosion& e : boom) {
        if (e.exists != 1 || e.notaunit_oilderrick || e.tx < 0 || e.ty < 0 || e.tx >= MAP_MAX_L ||
            e.ty >= MAP_MAX_H)
            continue;
        _tile& t = worldmap.tile[e.tx][e.ty];
        const _unit* u = unit_of_reference(t.unit);
        // Only a dead unit is taken off the tile; a living one named there keeps its place.
        if (u && u->exists == 0) t.set_unit(-1, -1);
    }
    boom.clear();
    ++boom_round;
}

void do_firedamage(_unit* u, int damage) {
    if (u->type < 0 || u->type >= NUM_UNITS || unitstats[u->type].basetype == 1) return;
    const int resist = u->resist[1];
    int d = damage - resist;
    // Damage 75 against resistance 30 gives 45, so 4.5 health is lost. Damage 15 against 30 would
    // be negative, so it becomes 15 * 10 / 30 = 5, or 0.5 health.
    if (d < 1) d = resist > 0 ? int(float(damage) * 10 / float(resist)) : damage;
    u->health -= float(d) / 10;
    hook_unit_health(*u);
    if (u->health < 0.01f) {
        u->kill();
        count_lost(u);
    }
}

void set_unit_health(_unit* u, float health) {
    u->health = health;
    // Testing exists keeps a unit that is already dead from being killed and counted twice.
    if (u->exists == 1 && u->health < 0.01f) {
        u->kill();
        count_lost(u);
    }
}

void update_burning() {
    _map& m = worldmap;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.l; ++x) {
            _tile& t = m.tile[x][y];
            if (!t.burning) continue;
            if (_unit* u = unit_on(x, y)) do_firedamage(u, 75);
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (!m.in_bounds(nx[k], ny[k])) continue;
                if (_unit* u = unit_on(nx[k], ny[k])) do_firedamage(u, 15);
                _tile& n = m.tile[nx[k]][ny[k]];
                // A tile lit in this pass has burnedfor at 0, so it cannot spread the fire if the
                // scan reaches it later in the same pass.
                if (t.burnedfor > 0 && !n.burning && n.same_type(TILES_LAND, 2) && (qv_rand() & 3) == 0) {
                    n.burning = true;
                    n.burnedfor = 0;
                }
            }
            ++t.burnedfor;
            const int r = qv_rand() % 4;
            // With r from 0 to 3, a tile can first burn out when burnedfor reaches 5 and has burnt
            // out by 8.
            if (t.burnedfor > r + 4) {
                t.burning = false;
                t.change_type(TILES_LAND, 20);
            }
        }
}
