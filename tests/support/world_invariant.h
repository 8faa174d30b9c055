// The tile/unit invariant of the world model: every existing unit's tile
// names it (or an own unit moving over it), and every tile's unit reference
// names an existing unit standing there, a killed one whose explosion is
// still to play, or the one a teleport (the computer player's or the game's
// own animation) hides.
#pragma once

#include <gtest/gtest.h>

#include <sstream>

#include "core/fire.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/player.h"
#include "core/units.h"

inline ::testing::AssertionResult world_invariant() {
    std::ostringstream bad;
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s < 50; ++s) {
            const _unit& u = player[p].unit[s];
            if (u.exists != 1) continue;
            if (!worldmap.in_bounds(u.tilex, u.tiley)) {
                bad << "unit " << p * 100 + s << " stands off the map at " << u.tilex << "," << u.tiley << "; ";
                continue;
            }
            const int ref = worldmap.tile[u.tilex][u.tiley].unit;
            // A unit moving over its own side's unit names itself there for the while.
            const _unit* over = unit_of_reference(ref);
            const bool passed_over = over && over->is_moving() && over->otherunit == p * 100 + s;
            if (ref != p * 100 + s && !passed_over)
                bad << "unit " << p * 100 + s << " on " << u.tilex << "," << u.tiley << " but the tile names " << ref
                    << "; ";
        }
    for (int x = 0; x < MAP_MAX_L; ++x)
        for (int y = 0; y < MAP_MAX_H; ++y) {
            const int ref = worldmap.tile[x][y].unit;
            if (ref == -1) continue;
            const _unit* u = unit_of_reference(ref);
            if (!u) {
                bad << "tile " << x << "," << y << " names no slot (" << ref << "); ";
            } else if (u->exists == 1) {
                if (u->tilex != x || u->tiley != y)
                    bad << "tile " << x << "," << y << " names unit " << ref << " standing at " << u->tilex << ","
                        << u->tiley << "; ";
            } else if (!explosion_pending_at(x, y) && !ai_unit_animating &&
                       !(game && game->state == TELEPORT_ANIMATION)) {
                // A teleport hides its unit on purpose.
                bad << "tile " << x << "," << y << " names the gone unit " << ref << "; ";
            }
        }
    if (bad.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad.str();
}
