/*
 * Answers questions about a unit's shown health, its place and its right to teleport, without
 * changing anything. teleport_rule makes the full decision, and unit_can_teleport reduces it to
 * yes or no. unit_can_start_teleport repeats the tests that need no destination, so a change to
 * the rule belongs in both.
 */
#include "core/unloadables.h"

#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

int rounded_health(float h) {
    const int whole = int(h);
    // The first decimal, cut off rather than rounded: 7.46 gives 4 and shows 7, while 7.5 gives 5
    // and shows 8.
    const int part = int((h - float(whole)) * 10);
    if (whole == 0 && h > 0) return 1;
    if (whole == 10) return 10;
    if (part > 4) return whole + 1;
    return whole;
}

int unit_here_thorough(int plyr, int tx, int ty, int ignore_n) {
    if (plyr < 0 || plyr > 3) return -1;
    // Searches the unit table instead of the tile's reference, which names a single unit even when
    // two share the tile.
    for (int s = 0; s < 50; ++s) {
        const _unit& u = player[plyr].unit[s];
        if (s != ignore_n && u.exists == 1 && u.tilex == tx && u.tiley == ty) return s;
    }
    return -1;
}

bool is_teleport_tile(int x, int y) { return worldmap.in_bounds(x, y) && worldmap.tile[x][y].same_type(TILES_SPECIAL, 0); }

bool type_can_teleport(int type) { return type >= 0 && type < NUM_UNITS && unitstats[type].basetype == 0; }

teleport_verdict teleport_rule(const _unit* u, int tx, int ty) {
    // The order of the tests decides the verdict when several fail: an unready unit off a
    // teleporter is reported as not ready.
    if (!u || u->exists != 1 || u->ready != 1) return TELEPORT_UNIT_NOT_READY;
    if (!is_teleport_tile(u->tilex, u->tiley) || !is_teleport_tile(tx, ty) || (tx == u->tilex && ty == u->tiley))
        return TELEPORT_NOT_TELEPORTER;
    if (!type_can_teleport(u->type)) return TELEPORT_NOT_LAND_UNIT;
    return TELEPORT_ALLOWED;
}

bool unit_can_teleport(const _unit* u, int tx, int ty) { return teleport_rule(u, tx, ty) == TELEPORT_ALLOWED; }

bool unit_can_start_teleport(const _unit* u) {
    return u && u->exists == 1 && u->ready == 1 && is_teleport_tile(u->tilex, u->tiley) && type_can_teleport(u->type);
}
