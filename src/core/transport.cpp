/*
 * Moves units into and out of a carrier's two load slots. Loading copies type, health and one
 * level of sub-cargo into a slot; unloading makes a new unit from that copy on a neighbouring
 * tile. unit_unloadable_here is the shared test for a landing tile, used by the check for a
 * possible unload, by the unload itself and by the list of choices. An unload makes its checks
 * before it changes anything, so a refusal leaves the cargo aboard.
 */
#include "core/transport.h"

#include <cstdio>
#include <cstdlib>

#include "core/capture.h"
#include "core/hooks.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/random.h"

namespace {

bool valid_type(int t) { return t >= 0 && t < NUM_UNITS && t < MAX_UNIT_TYPES; }

bool carries_own_cargo(const _loadedunit& l) { return l.subload[0].loaded == 1 || l.subload[1].loaded == 1; }

// The format must take int, int, string, int, string in that order; text beyond 255 characters is
// cut off.
std::string unit_line(const char* fmt, int a, int b, const std::string& c, int d, const std::string& e) {
    char line[256];
    std::snprintf(line, sizeof line, fmt, a, b, c.c_str(), d, e.c_str());
    return line;
}

}  // namespace

bool _unit::can_load_unit(const _unit* u) const {
    if (!u || u == this || u->owner != owner || !valid_type(type) || !valid_type(u->type)) return false;
    const unitprops& c = unitstats[type];
    bool room = false;
    // Slots past the type's capacity don't count as room, and load has two entries whatever the
    // capacity says. A type with capacity 1 and slot 0 taken is full, even though slot 1 is empty.
    for (int k = 0; k < c.loadcapacity && k < 2; ++k) room = room || load[k].loaded != 1;
    if (!room) return false;
    const unitprops& t = unitstats[u->type];
    // A carrier of loadtype 1 takes movetypes 0 and 4; one of loadtype 2 takes basetype 0. Other
    // load types carry nothing.
    const bool fits = (c.loadtype == 1 && (t.movetype == 0 || t.movetype == 4)) || (c.loadtype == 2 && t.basetype == 0);
    // Cargo is kept two levels deep: what u's own cargo carries would be lost.
    return fits && !carries_own_cargo(u->load[0]) && !carries_own_cargo(u->load[1]);
}

int _unit::load_unit(const _unit* u) {
    // Slot 1 is chosen here without a look at capacity; can_load_unit has to pass before the slot
    // is used. If slot 0 is taken, its room test can succeed only through slot 1.
    const int slot = load[0].loaded == 1 ? 1 : 0;
    if (!can_load_unit(u)) return -1;
    ostdebug(unit_line("Player %d's unit %d (%s) has loaded unit %d (%s)", owner, number, unitstats[type].name,
                       u->number, unitstats[u->type].name));
    _loadedunit& l = load[slot];
    l.loaded = 1;
    l.type = u->type;
    l.health = u->health;
    for (int k = 0; k < 2; ++k) {
        // Cleared first, or sub-cargo of an earlier passenger would come back out with this one.
        // The loaded unit itself is not changed here: taking it off the map is left to the caller.
        l.subload[k].loaded = 0;
        if (u->load[k].loaded == 1) {
            l.subload[k].loaded = 1;
            l.subload[k].type = u->load[k].type;
            l.subload[k].health = u->load[k].health;
        }
    }
    return 0;
}

int _unit::units_loaded() const { return (load[0].loaded == 1) + (load[1].loaded == 1); }

bool _unit::can_unload_unit(int n) const {
    if (n < 0 || n > 1 || load[n].loaded != 1) return false;
    // A carrier on a tile of set 2 can't set anything down, whatever its neighbours are.
    if (!worldmap.in_bounds(tilex, tiley) || worldmap.tile[tilex][tiley].set == 2) return false;
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k)
        if (unit_unloadable_here(tilex, tiley, tilex + dx[k], tiley + dy[k], load[n].type, owner)) return true;
    return false;
}

bool _unit::unload_unit(int unum, int tx, int ty) {
    const std::string name = valid_type(type) ? unitstats[type].name : "";
    char line[256];
    if (unum < 0 || unum > 1) {
        std::snprintf(line, sizeof line,
                      "ERROR!  Player %d's %s (#%d) tried to unload loaded unit #(%d), which is out of bounds!", owner,
                      name.c_str(), type, unum);
        ostdebug(line);
        return false;
    }
    _loadedunit& l = load[unum];
    if (l.loaded != 1) {
        std::snprintf(line, sizeof line,
                      "ERROR!  Player %d's %s (#%d) tried to unload loaded unit #(%d), but that load slot is empty!",
                      owner, name.c_str(), type, unum);
        ostdebug(line);
        return false;
    }
    if (owner < 0 || owner > 3 || !valid_type(l.type)) return false;
    // Every path that sets cargo down (the player's, the host's, the computer
    // player's) ends here: a taken or distant tile would hold two units.
    if (!unit_unloadable_here(tilex, tiley, tx, ty, l.type, owner)) {
        std::snprintf(line, sizeof line, "Player %d's %s (#%d) can't unload onto %d,%d: taken, too far or impassable",
                      owner, name.c_str(), type, tx, ty);
        ostdebug(line);
        return false;
    }
    _player& p = player[owner];
    bool room = false;
    // Makes sure of an empty slot before the cargo leaves its own, since the index from
    // create_unit is used below without a check.
    for (const _unit& u : p.unit) room = room || u.exists == 0;
    if (!room) {
        ostdebug("Can't unload: player " + std::to_string(owner) + " has no free unit slot");
        return false;
    }

    // Marks the slot empty, but its type, health and sub-cargo stay readable and are copied from
    // it below.
    l.loaded = 0;
    const int s = p.create_unit(l.type, tx, ty, owner);
    _unit& n = p.unit[s];
    // Stored health and cargo go in after the unit is made, because _unit::create sets health to
    // 10 and empties both load slots.
    n.health = l.health;
    std::snprintf(line, sizeof line, "Player %d's unit %d (%s) has unloaded %s from load slot %d", owner, number,
                  name.c_str(), unitstats[n.type].name.c_str(), unum);
    ostdebug(line);
    for (int k = 0; k < 2; ++k)
        if (l.subload[k].loaded == 1) {
            n.load[k].loaded = 1;
            n.load[k].type = l.subload[k].type;
            n.load[k].health = l.subload[k].health;
            l.subload[k].loaded = 0;
        }
    for (int i = 0; i < 20; ++i) {
        // Scatters the particles 0 to 31 pixels right of and below the tile's corner.
        const int px = tx * MAP_TILE_SIZE + qv_rand() % 32, py = ty * MAP_TILE_SIZE + qv_rand() % 32;
        hook_particle_text(px, py, 2, makecol(255, 255, 255), "");
    }
    const _tile& t = worldmap.tile[tx][ty];
    // Cargo set down on an HQ or unit-producing building of another owner begins the capture at
    // once, if its type can capture. Derricks are not handled here; update_cities settles them at
    // the start of a turn.
    if ((t.is_HQ() || t.is_unit_producing()) && t.owner != owner && unitstats[n.type].cancapture) capture_building(&n);
    return true;
}

bool unit_unloadable_here(int ox, int oy, int tx, int ty, int type, int plyr) {
    if (!worldmap.in_bounds(tx, ty) || !valid_type(type)) return false;
    if (moves_needed(unitstats[type].movetype, tx, ty, plyr) >= IMPASSABLE) return false;
    if (any_unit_here(tx, ty) != -1) return false;
    // The sum of both distances must be exactly 1. From (5,5), (6,5) gives 1 and passes, the
    // diagonal (6,6) gives 2 and the carrier's own tile gives 0.
    return std::abs(tx - ox) + std::abs(ty - oy) == 1;
}

// u must not be null. An empty result means that no neighbour will take this type.
std::vector<_loc> find_unload_locations(const _unit* u, int type) {
    std::vector<_loc> out;
    static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int k = 0; k < 4; ++k) {
        const int x = u->tilex + dx[k], y = u->tiley + dy[k];
        if (unit_unloadable_here(u->tilex, u->tiley, x, y, type, u->owner)) out.push_back(_loc{x, y});
    }
    return out;
}
