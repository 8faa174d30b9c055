/*
 * Holds the life of a unit: made in a slot, moved along a list of directions, killed or placed
 * elsewhere. Each map tile names its unit by a reference, player * 100 + slot, and the code here
 * keeps tile references and unit positions in step. create fills a slot from the type's stats and
 * the army's modifiers. do_movement is called repeatedly and advances one small step per call
 * until mlist is empty.
 */
#include "core/units.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/battle.h"
#include "core/hooks.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "platform/random.h"

bool translucent_units = false;
bool ai_unit_animating = false;

namespace {

// Off the grid there is no tile and the write is dropped, so callers needn't check bounds.
void set_reference(int tx, int ty, int ref) {
    if (_tile* t = grid_tile(tx, ty)) t->unit = short(ref);
}

int reference_at(int tx, int ty) {
    const _tile* t = grid_tile(tx, ty);
    return t ? t->unit : -1;
}

}  // namespace

_unit* unit_of_reference(int ref) {
    if (ref < 0) return nullptr;
    // 237 is slot 37 of player 2. 150 would be slot 50 of player 1, which doesn't exist, so it
    // gives null.
    const int p = ref / 100, s = ref % 100;
    if (p > 3 || s > 49) return nullptr;
    return &player[p].unit[s];
}

// A full circle is 256. Direction 1 is +x, 2 is +y, 3 is -y and 4 is -x, which is why 3 and 4 are
// not in angular order.
int angle(int dir) {
    switch (dir) {
    case 2: return 64;
    case 3: return 192;
    case 4: return 128;
    default: return 0;
    }
}

int angle_direction(int rot) {
    // Adding 32 centres each direction on its angle. 250 becomes 282, wraps to 26 and gives
    // direction 1; 100 becomes 132 and gives 4. Small negative angles, as left by the idle wobble,
    // also give 1.
    int n = rot + 32;
    while (n > 256) n -= 256;
    if (n <= 63) return 1;
    if (n <= 127) return 2;
    if (n <= 191) return 4;
    return 3;
}

namespace {

// A seat without an army yet (-1 during a network set-up) still gets the
// map's units; they play unmodified until the game starts.
const _armystats& army_modifiers(int army) {
    // Fractions of 100 cancel out in the sums of unit_price and create.
    static const _armystats neutral = [] {
        _armystats a;
        a.pricefraction = 100;
        for (int k = 0; k < 3; ++k) a.attackfraction[k] = a.resistfraction[k] = 100;
        return a;
    }();
    return army >= 0 && army <= 2 ? armystats[army] : neutral;
}

// Keeps the sum of a stat and its modifier from wrapping round: 32767 plus 50 stays 32767.
short clamp_short(long v) { return short(std::max<long>(SHRT_MIN, std::min<long>(v, SHRT_MAX))); }

}  // namespace

int unit_price(int type, int army) {
    if (type < 0 || type >= NUM_UNITS) return 0;
    // In 64 bits: the file's price and fraction are bounded, their product is not an int.
    const long long p = unitstats[type]._price;
    // A price of 1000 with a fraction of 90 gives 1000 + 1000 * -10 / 100 = 900.
    const long long v = p + p * (army_modifiers(army).pricefraction - 100) / 100;
    return int(std::max<long long>(0, std::min<long long>(v, INT_MAX)));
}

bool shieldgen_nearby(int tx, int ty, int team, bool ignore_shieldstatus) {
    for (int y = std::max(ty - 3, 0); y <= ty + 3 && y < worldmap.h; ++y)
        for (int x = std::max(tx - 3, 0); x <= tx + 3 && x < worldmap.l; ++x) {
            // Cuts the square down to a diamond of reach 3: an offset of (2,1) counts, (2,2)
            // doesn't. A generator on the tile itself is left out.
            if (std::abs(x - tx) + std::abs(y - ty) > 3 || (x == tx && y == ty)) continue;
            const _unit* u = unit_of_reference(any_unit_here(x, y));
            if (!u || u->owner < 0 || u->type < 0 || u->type >= NUM_UNITS) continue;
            if (player[u->owner].team == team && unitstats[u->type].name == "Shield Generator" &&
                (u->shielding || ignore_shieldstatus))
                return true;
        }
    return false;
}

void _unit::create(int utype, int tx, int ty, int towner, int tnum) {
    // A refusal leaves the slot as it was and is reported only in the log, so the caller gets no
    // sign of it.
    if (utype < 0 || utype >= NUM_UNITS || towner < 0 || towner > 3 || tnum < 0 || tnum > 49 ||
        tx < 0 || tx >= MAP_MAX_L || ty < 0 || ty >= MAP_MAX_H) {
        ostdebug("Refused to create a unit of type " + std::to_string(utype) + " for player " +
                 std::to_string(towner) + " at " + std::to_string(tx) + "," + std::to_string(ty));
        return;
    }
    const unitprops& t = unitstats[utype];
    const int army = player[towner].number;
    const _armystats& a = army_modifiers(army);

    move = t._move;
    rangemin = t._rangemin;
    rangemax = t._rangemax;
    price = unit_price(utype, army);
    for (int k = 0; k < 3; ++k) {
        attack[k] = t._attack[k];
        // The army fraction is added as points above or below 100, not multiplied: resist 60 with
        // a fraction of 110 becomes 70.
        resist[k] = clamp_short(long(t._resist[k]) + a.resistfraction[k] - 100);
        // Types with attacktype -1 keep their plain attack values, whatever the army.
        if (t.attacktype != -1) attack[k] = clamp_short(long(attack[k]) + a.attackfraction[k] - 100);
    }
    move = clamp_short(long(move) + a.movemod);
    // No army modifier can bring a unit below 2 moves: 3 with a modifier of -2 would be 1 and
    // becomes 2.
    if (move <= 1) move = 2;
    rangemax = clamp_short(long(rangemax) + a.rangemaxmod);

    attackdelay = 0;
    shielding = false;
    health = 10;
    x = short(tx * MAP_TILE_SIZE);
    y = short(ty * MAP_TILE_SIZE);
    rotation = 0;
    destx = desty = 0;
    tilex = short(tx);
    tiley = short(ty);
    // Replaces whatever the tile named before. Slot 7 of player 2 is written as 207.
    set_reference(tx, ty, towner * 100 + tnum);

    type = short(utype);
    number = short(tnum);
    exists = 1;
    owner = short(towner);
    direction = 1;
    frame = 0;
    ready = 0;
    moving = 0;
    otherunit = -1;

    for (_loadedunit& l : load) {
        l.loaded = 0;
        l.type = -1;
        l.health = -1;
        l.subload[0].loaded = 0;
        l.subload[1].loaded = 0;
    }
    mlist.clear();
}

void _unit::do_move() {
    switch (direction) {
    case 1: x = short(x + 4); break;
    case 2: y = short(y + 4); break;
    case 3: y = short(y - 4); break;
    case 4: x = short(x - 4); break;
    }
    // The division rounds down, so a unit moving in +x or +y changes tile on its last step, but
    // one moving in -x or -y on its first.
    tilex = short(x / MAP_TILE_SIZE);
    tiley = short(y / MAP_TILE_SIZE);
}

void _unit::do_movement() {
    if (moving == 1) {
        rotation = angle(direction);
        // otherunit remembers a unit being passed over. If 105 crosses the tile of 203, the tile
        // names 105 meanwhile, and 203 is put back before 105 takes its next step.
        if (otherunit == -1) {
            set_reference(tilex, tiley, -1);
        } else {
            set_reference(tilex, tiley, otherunit);
            hook_redraw_tile(tilex, tiley);
        }
        do_move();
        // Must be read before the tile is given this unit's own reference, or the unit passed over
        // would be lost.
        otherunit = short(reference_at(tilex, tiley));
        if (_unit* other = unit_of_reference(otherunit)) hook_redraw_unit(*other);
        set_reference(tilex, tiley, owner * 100 + number);
        // Needs an exact hit, so MAP_TILE_SIZE has to be a multiple of the 4 pixels do_move
        // covers.
        if (x == destx * MAP_TILE_SIZE && y == desty * MAP_TILE_SIZE) {
            if (!mlist.empty()) mlist.erase(mlist.begin());
            moving = 0;
            if (!mlist.empty()) direction = short(mlist.front());
        }
        frame += 0.08f;
    }
    // Also runs in the call that finished a tile, so a unit with steps left goes on without
    // standing still in between.
    if (moving == 0 && !mlist.empty()) {
        const int d = mlist.front();
        destx = tilex;
        desty = tiley;
        switch (d) {
        case 1: ++destx; break;
        case 2: ++desty; break;
        case 3: --desty; break;
        case 4: --destx; break;
        }
        direction = short(d);
        moving = 1;
    }
    if (moving == 0) {
        // A standing unit wobbles by -5 to 4 around its direction.
        rotation = angle(direction) + qv_rand() % 10 - 5;
        otherunit = -1;
    }
}

void _unit::kill() {
    health = 0;
    // Frees the slot at once; tilex and tiley keep their values and tell init_explode where to
    // act.
    exists = 0;
    init_explode(tilex, tiley);
}

void _unit::set_tiles(int tx, int ty) {
    // The old tile is cleared before the new one is written. In the other order, a move to the
    // same tile would erase the unit's own reference.
    set_reference(tilex, tiley, -1);
    tilex = short(tx);
    tiley = short(ty);
    x = short(tx * MAP_TILE_SIZE);
    y = short(ty * MAP_TILE_SIZE);
    set_reference(tx, ty, owner * 100 + number);
}
