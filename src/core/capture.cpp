/*
 * Carries out the ways in which buildings and units change hands or are joined: capturing a
 * building, merging two units, and a unit spending itself to take over an enemy one. The queries
 * secure_base, can_merge and mechanic_target change nothing. The actions update both the players'
 * unit slots and the unit reference on the tile, which must stay in step. merge_units does not ask
 * can_merge, so its caller has to; mechanic_capture checks its target itself.
 */
#include "core/capture.h"

#include "core/attackables.h"
#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/surrender.h"
#include "core/units.h"
#include "core/unloadables.h"
#include "platform/color.h"
#include "platform/random.h"

namespace {

bool valid_player(int p) { return p >= 0 && p <= 3; }

const char* captured_text(int kind) {
    switch (kind) {
    case 2: return "Factory Captured";
    case 3: return "Airfield Captured";
    default: return "Shipyard Captured";
    }
}

}  // namespace

void capture_building(_unit* u) {
    ostdebug("Capturing building...");
    _tile* t = worldmap.in_bounds(u->tilex, u->tiley) ? &worldmap.tile[u->tilex][u->tiley] : nullptr;
    if (!t || !(t->is_HQ() || t->is_unit_producing())) {
        ostdebug("Wait, this building can't be captured...  ERROR!!!");
        ostdebug(int(u->tilex));
        ostdebug(int(u->tiley));
        return;
    }
    const int white = makecol(255, 255, 255);
    if (t->is_HQ()) {
        // Copied first, because the steps below all act on the defeated player while the
        // building's ownership is being changed.
        const int o = t->owner;
        if (valid_player(o)) {
            transform_buildings(o, u->owner);
            game->state = PLAYER_DEFEATED;
            destroy_player_units(o);
            player[o].playing = false;
        } else {
            // Nobody to defeat: only this HQ changes hands, as a derrick.
            t->change_to_city();
            t->change_owner(u->owner);
        }
        hook_banner(400, white, "HQ Captured");
    } else {
        t->change_owner(u->owner);
        hook_banner(450, white, captured_text(t->number));
    }
    hook_minimap_changed();
    ostdebug("Building capture function complete.");
}

// True when plyr owns at least one producing building that is empty or occupied by its own or a
// team-mate's unit. One held by an enemy does not count, and without any such building the answer
// is false.
bool secure_base(int plyr) {
    if (!valid_player(plyr)) return false;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            if (!t.is_unit_producing() || !t.owned_by(plyr)) continue;
            const int ref = any_unit_here(x, y);
            if (ref == -1 || ref / 100 == plyr || player[ref / 100].team == player[plyr].team) return true;
        }
    return false;
}

bool can_merge(const _unit* a, const _unit* b) {
    if (!a || !b || a == b || a->type != b->type || a->owner != b->owner) return false;
    // One of the two must be damaged: 10 and 4 may merge, 10 and 10 may not.
    if (a->health >= 10 && b->health >= 10) return false;
    if (a->type < 0 || a->type >= MAX_UNIT_TYPES) return false;
    // The passengers of both must fit into one unit: with a capacity of 2, one each is allowed,
    // two and one is not.
    return a->units_loaded() + b->units_loaded() <= unitstats[a->type].loadcapacity;
}

void merge_units(_unit* merger, int tx, int ty) {
    const int s = unit_here_thorough(merger->owner, tx, ty, merger->number);
    // With no unit to absorb, the merger stays as it is.
    if (s == -1) return;
    _player& p = player[merger->owner];
    _unit& m = p.unit[s];
    merger->health += m.health;
    // At a price of 200, healths of 7 and 6 make 13; the surplus of 3 pays back 60 and the merger
    // ends at 10.
    if (merger->health > 10) {
        // Health beyond full is paid back at the unit's price per ten points.
        p.cash += int(float(merger->price) * (merger->health - 10) / 10);
        if (p.cash > 1000000) p.cash = 1000000;
        merger->health = 10;
    }
    // Each passenger takes slot 0 if it is free and slot 1 otherwise. Slot 1 is not checked, so
    // can_merge's load test is what prevents an overwrite.
    for (const _loadedunit& l : m.load)
        if (l.loaded == 1) merger->load[merger->load[0].loaded == 1 ? 1 : 0] = l;
    // If the absorbed unit has already acted this turn, the merged one may not act again.
    if (m.ready == 0) merger->ready = 0;
    // The tile must name the survivor, or it would go on referring to the slot given up on the
    // next line.
    worldmap.tile[tx][ty].set_unit(merger->owner, merger->number);
    m.exists = 0;
}

bool mechanic_target(int plyr, int tx, int ty) {
    if (!valid_player(plyr)) return false;
    const _unit* v = unit_of_reference(any_unit_here(tx, ty));
    if (!v || v->exists != 1 || !valid_player(v->owner) || v->type < 0 || v->type >= NUM_UNITS) return false;
    const unitprops& t = unitstats[v->type];
    // Only another team's units qualify, and among them no air units (basetype 1) and none with
    // movetype 0 or 4.
    return player[v->owner].team != player[plyr].team && t.movetype != 0 && t.movetype != 4 && t.basetype != 1;
}

bool mechanic_capture(_unit* capper, int captx, int capty) {
    if (!capper || capper->exists != 1 || !valid_player(capper->owner)) return false;
    // The target is asked again whoever chose it: beside the Mechanic, and
    // never of the Mechanic's own player or team.
    if (tile_distance(capper->tilex, capper->tiley, captx, capty) != 1 || !mechanic_target(capper->owner, captx, capty))
        return false;
    // Not null here: mechanic_target has just found an existing unit through the same lookup.
    _unit* v = unit_of_reference(any_unit_here(captx, capty));
    const int o = capper->owner;
    const int cx = capper->tilex * MAP_TILE_SIZE + 16, cy = capper->tiley * MAP_TILE_SIZE + 16;
    for (int i = 0; i < 15; ++i) {
        // Each offset runs from -16 to 15, scattering the particles around the point.
        const int r1 = qv_rand() % 32 - 16, r2 = qv_rand() % 32 - 16;
        hook_particle_text(cx + r1, cy + r2, 1, makecol(255, 255, 255), "");
    }
    capper->exists = 0;
    capper->health = 0;
    // The capturing unit is used up and does not move onto the target's tile, so its own tile is
    // left with no unit.
    if (worldmap.in_bounds(capper->tilex, capper->tiley)) worldmap.tile[capper->tilex][capper->tiley].unit = -1;

    // The slot the Mechanic just left is free, so there is always room.
    const int s = player[o].create_unit(v->type, captx, capty, o);
    _unit& n = player[o].unit[s];
    // The captured unit keeps its damage and its passengers. They are copied before v is cleared,
    // since its health is set to 0 below.
    n.health = v->health;
    n.load[0] = v->load[0];
    n.load[1] = v->load[1];
    v->exists = 0;
    v->health = 0;
    // From here on, a lookup on this tile finds the new unit under its new owner instead of the
    // removed one.
    worldmap.tile[captx][capty].set_unit(o, s);
    hook_particle_text(captx * MAP_TILE_SIZE + 16, capty * MAP_TILE_SIZE + 16, 14, player[o].tintcolor, "");
    return true;
}
