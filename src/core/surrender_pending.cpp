// Stand-ins until the removal of players lands with the turn machine.
#include "core/surrender.h"

#include "core/hooks.h"
#include "core/map.h"
#include "core/player.h"

void destroy_player_units(int theplayer) {
    // The number indexes player directly, so a seat outside 0 to 3 is ignored.
    if (theplayer < 0 || theplayer > 3) return;
    for (_unit& u : player[theplayer].unit)
        if (u.exists == 1) u.kill();
}

void transform_buildings(int plyr, int plyr2) {
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) {
            _tile& t = worldmap.tile[x][y];
            if (!(t.is_HQ() || t.is_unit_producing()) || t.owner != plyr) continue;
            // Converted before the owner changes; plyr2 may be -1, which leaves the tile to
            // nobody.
            if (t.is_HQ()) t.change_to_city();
            t.change_owner(plyr2);
        }
    hook_minimap_changed();
}
