#include "core/battle.h"

#include <algorithm>

#include "core/attackables.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/random.h"

// ---------------------------------------------------------------------------
// Damage rules

namespace {

constexpr int LAND_TREES = 2;
constexpr int BUILDING_HQ = 0;
constexpr int BASE_AIR = 1;
constexpr int ATTACK_RANGED = 0;

bool same_tile(_loc a, _loc b) { return a.x == b.x && a.y == b.y; }

_loc tile_of(const _unit* u) { return _loc{u->tilex, u->tiley}; }

// The spread of one hit: -5 to +4 tenths.
int spread() { return qv_rand() % 10 - 5; }

// A kind whose attack does not beat the resist still scratches: attack x 10 /
// resist. Against a resist of 0 that ratio has no value, so the kind counts
// as its plain difference, which is then the (negative) attack itself.
int kind_damage(int attack, int resist) {
    if (attack - resist > 0) return attack - resist;
    if (attack == 0) return 0;
    if (resist == 0) return attack - resist;
    return int(double(attack) * 10.0 / double(resist));
}

// A tree that is not already alight catches fire; each tile once, and no more
// than the message's count can carry.
void burn_tree(battleparams* p, int x, int y) {
    const _tile& t = worldmap.tile[x][y];
    if (t.set != TILES_LAND || t.number != LAND_TREES || t.burning) return;
    for (const _loc& l : p->treesburned)
        if (l.x == x && l.y == y) return;
    if (p->treesburned.size() < MAX_TREES_BURNED) p->treesburned.push_back(_loc{x, y});
}

// Lowers the entry of tile l by damage tenths, starting from the unit's health.
void record_hit(battleparams* p, int n, const _unit* u, float damage) {
    const int i = p->in_healths(n, tile_of(u));
    if (i == -1)
        p->healths[n].push_back({tile_of(u), u->health - damage / 10});
    else
        p->healths[n][i].second -= damage / 10;
}

// While a strikes, it does so with the health this list has left it.
class listed_health {
public:
    listed_health(_unit* u, const battleparams* p, int n) : u_(u), saved_(u->health) {
        const int i = p->in_healths(n, tile_of(u));
        if (i != -1) u->health = p->healths[n][i].second;
    }
    ~listed_health() { u_->health = saved_; }
    listed_health(const listed_health&) = delete;
    listed_health& operator=(const listed_health&) = delete;

private:
    _unit* u_;
    float saved_;
};

}  // namespace

int battleparams::in_healths(int n, _loc l) const {
    for (size_t i = 0; i < healths[n].size(); ++i)
        if (same_tile(healths[n][i].first, l)) return int(i);
    return -1;
}

float battleparams::get_health(int n, _loc l) const {
    const int i = in_healths(n, l);
    return i == -1 ? 0.0f : healths[n][i].second;
}

int basic_damage(_unit* a, _unit* b) {
    static _unit* oldb = nullptr;
    int sum = 0;
    for (int k = 0; k < 3; ++k) {
        sum += kind_damage(a->attack[k], b->resist[k]);
        if (b != oldb) ostdebug(int(b->resist[k]));
    }
    oldb = b;
    if (shieldgen_nearby(b->tilex, b->tiley, player[b->owner].team, false)) sum /= 2;
    return sum;
}

int defbonus(int tx, int ty) {
    const _tile& t = worldmap.tile[tx][ty];
    switch (t.set) {
    case TILES_LAND:
        switch (t.number) {
        case 2: return 2;
        case 3: return 1;
        case 4: return 4;
        default: return 0;
        }
    case TILES_SEA: return t.number == 1 ? 1 : 0;
    case TILES_BUILDINGS:
        if (t.number == BUILDING_HQ) return 4;
        return t.number >= 1 && t.number <= 4 ? 3 : 0;
    default: return 0;
    }
}

float total_damage(_unit* a, _unit* d) {
    float fraction = a->health / 10;
    if (fraction < 0.2f) fraction = 0.2f;  // a nearly dead unit still hits with a fifth
    const float basic = float(basic_damage(a, d)) * fraction;
    if (basic <= 0) return 0;
    const int def = unitstats[d->type].basetype == BASE_AIR ? 0 : defbonus(d->tilex, d->tiley);
    return basic - float(def) * basic / 10;
}

void do_damage(_unit* a, _unit* d, battleparams* p, bool is_counterattack) {
    const int n = is_counterattack ? 1 : 0;
    const listed_health strikes(a, p, n);
    float damage = total_damage(a, d) + float(spread());
    if (damage < 0) damage = 0;
    record_hit(p, n, d, damage);
    if (unitstats[a->type].attacksburn) burn_tree(p, d->tilex, d->tiley);
}

void radial_damage(_unit* a, int tx, int ty, battleparams* p, bool is_counterattack) {
    const int n = is_counterattack ? 1 : 0;
    const int r = unitstats[a->type].blastradius;
    const listed_health strikes(a, p, n);
    for (int y = std::max(0, ty - r); y <= ty + r && y < worldmap.h; ++y)
        for (int x = std::max(0, tx - r); x <= tx + r && x < worldmap.l; ++x) {
            const int dist = tile_distance(tx, ty, x, y);
            if (dist > r || (x == tx && y == ty)) continue;
            _unit* u = unit_of_reference(any_unit_here(x, y));
            if (u && u->type >= 0 && u->type < NUM_UNITS && unitstats[u->type].basetype != BASE_AIR) {
                const float damage = total_damage(a, u) / float(dist + 1) + float(spread());
                if (damage >= 0) record_hit(p, n, u, damage);
            }
            if (unitstats[a->type].attacksburn) burn_tree(p, x, y);
        }
}

void get_battlestats(_unit* a, _unit* d, battleparams* p) {
    float ahealth = a->health, dhealth = d->health;
    p->aloc = tile_of(a);
    p->dloc = tile_of(d);
    p->treesburned.clear();
    p->healths[0].clear();
    p->healths[1].clear();
    p->a_attackdelay = uint32_t(unitstats[a->type].attackdelay);
    p->d_attackdelay = uint32_t(d->attackdelay);
    p->counter = false;

    do_damage(a, d, p, false);
    if (unitstats[a->type].blastradius > 0) radial_damage(a, d->tilex, d->tiley, p, false);

    // The attacker can be caught by its own blast.
    if (p->in_healths(0, p->aloc) != -1) ahealth = p->get_health(0, p->aloc);
    if (p->in_healths(0, p->dloc) != -1) dhealth = p->get_health(0, p->dloc);

    // Ranged units neither receive nor give counter-attacks.
    const bool strikes_back = dhealth >= 0.01f && ahealth >= 0.01f &&
                              unitstats[a->type].attacktype != ATTACK_RANGED &&
                              unitstats[d->type].attacktype != ATTACK_RANGED &&
                              attackable_unit_here(d, a->tilex, a->tiley) != -1;
    if (!strikes_back) return;
    p->counter = true;
    p->d_attackdelay = uint32_t(unitstats[d->type].attackdelay);
    const float before = d->health;
    d->health = dhealth;
    do_damage(d, a, p, true);
    d->health = before;
    if (unitstats[d->type].blastradius > 0) radial_damage(d, a->tilex, a->tiley, p, true);
}
