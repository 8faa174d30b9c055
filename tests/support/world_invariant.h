// Tiles and units agree: every existing unit's tile names it, and every tile
// that names a unit names an existing one standing there, or a killed one
// whose explosion is still to play.
#pragma once

#include <string>

#include "core/battle.h"
#include "core/map.h"
#include "core/player.h"

namespace rules {

inline std::string world_invariant() {
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s < 50; ++s) {
            const _unit& u = player[p].unit[s];
            if (u.exists != 1) continue;
            if (!worldmap.in_bounds(u.tilex, u.tiley)) return "unit " + std::to_string(p * 100 + s) + " is off the map";
            if (worldmap.tile[u.tilex][u.tiley].unit != p * 100 + s)
                return "the tile of unit " + std::to_string(p * 100 + s) + " names " +
                       std::to_string(worldmap.tile[u.tilex][u.tiley].unit);
        }
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) {
            const int ref = worldmap.tile[x][y].unit;
            if (ref == -1) continue;
            const _unit* u = unit_of_reference(ref);
            bool exploding = false;
            for (const _unitexplosion& e : boom) exploding = exploding || (e.exists && e.tx == x && e.ty == y);
            if (exploding) continue;
            if (!u || u->exists != 1 || u->tilex != x || u->tiley != y)
                return "tile " + std::to_string(x) + "," + std::to_string(y) + " names " + std::to_string(ref) +
                       ", which does not stand there";
        }
    return "";
}

}  // namespace rules

#define EXPECT_WORLD_HOLDS() EXPECT_EQ(rules::world_invariant(), "")
