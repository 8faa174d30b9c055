/*
 * Holds the four seats and manages each one's fixed array of fifty unit slots. A slot with exists
 * equal to 1 is a unit in play, and creating, clearing, readying and counting units all walk that
 * array. A map tile refers to its unit by owner and slot number together, so the sort, which moves
 * units between slots, must also rewrite those references.
 */
#include "core/player.h"

#include "core/map.h"
#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/ol.h"

_player player[4];
_character* currentcharacter[4] = {nullptr, nullptr, nullptr, nullptr};
std::vector<_character*> character;

void _character::destroy() {
    name.clear();
    description.clear();
    if (picture) {
        picture->Destroy(false);
        delete picture;
        picture = nullptr;
    }
}

void _player::reset() {
    clear_units();
    stats.reset();
    playing = everplaying = false;
    cash = 0;
    team = 0;
    tookturn = 0;
    tintcolor = makecol(0, 0, 0);
    controller = 0;
}

int _player::create_unit(int type, int x, int y, int plyr) {
    // The tile array, not the map: the rules find and remove a unit that stands off the map.
    if (type < 0 || type >= NUM_UNITS || plyr < 0 || plyr > 3 || x < 0 || x >= MAP_MAX_L || y < 0 || y >= MAP_MAX_H)
        return -1;
    for (int s = 0; s < 50; ++s)
        if (unit[s].exists == 0) {
            unit[s].create(type, x, y, plyr, s);
            return s;
        }
    return -1;
}

void _player::clear_units() {
    for (_unit& u : unit)
        if (u.exists == 1) u.kill();
    // This pass resets all fifty slots, whatever kill() left in them.
    for (_unit& u : unit) {
        u.exists = 0;
        u.ready = 0;
    }
}

void _player::ready_units() {
    for (_unit& u : unit) {
        u.ready = 1;
        u.canmove = true;
    }
}

void _player::reapply_unitstats() {
    for (int s = 0; s < 50; ++s) {
        _unit& u = unit[s];
        if (u.exists == 1) u.create(u.type, u.tilex, u.tiley, u.owner, s);
    }
}

int _player::units_in_play() const {
    int n = 0;
    for (const _unit& u : unit)
        if (u.exists == 1) ++n;
    return n;
}

// A player without units stays in the game while it owns a unit-producing building that is empty
// or whose occupant is ready. An occupant that isn't ready blocks the building, so it doesn't
// count.
bool _player::defeated(int plyr) const {
    if (units_in_play() > 0) return false;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            if (!t.is_unit_producing() || !t.owned_by(plyr)) continue;
            const _unit* u = unit_of_reference(t.unit);
            if (!u || u->ready == 1) return false;
        }
    return true;
}

int move_priority(const _unit* u) {
    // Slots that never held a unit have no type to look up: they go last.
    if (u->type < 0 || u->type >= NUM_UNITS) return 4;
    const unitprops& t = unitstats[u->type];
    if (t.attacktype == 0) return 0;
    if (t.attacktype == 1) return t.cancapture ? 2 : 1;
    return 3;
}

void _player::mergesort_units(int a, int b) {
    if (a >= b) return;
    const int mid = (a + b) / 2;
    mergesort_units(a, mid);
    mergesort_units(mid + 1, b);

    // The merge reads from a copy because it overwrites unit[a..b] as it goes. For a = 0 and b =
    // 49, mid is 24 and the right half starts at tmp[25].
    std::vector<_unit> tmp(unit + a, unit + b + 1);
    size_t i = 0, j = size_t(mid - a + 1);
    const size_t left_end = j, right_end = tmp.size();
    for (int k = a; k <= b; ++k) {
        // The strict comparison takes the left unit on a tie, so units of equal priority keep
        // their order.
        bool right = i >= left_end || (j < right_end && move_priority(&tmp[j]) < move_priority(&tmp[i]));
        unit[k] = right ? tmp[j++] : tmp[i++];
        unit[k].number = short(k);
        // The tile must follow its unit to the new slot: owner 2 in slot 7 is stored as 207. The
        // range test skips units standing off the tile array.
        if (unit[k].exists == 1 && unit[k].tilex >= 0 && unit[k].tilex < MAP_MAX_L && unit[k].tiley >= 0 &&
            unit[k].tiley < MAP_MAX_H)
            worldmap.tile[unit[k].tilex][unit[k].tiley].unit = short(unit[k].owner * 100 + k);
    }
}
