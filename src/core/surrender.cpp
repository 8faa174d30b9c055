/*
 * Takes a seat out of the game. do_surrender checks both seats, kills the units or hands them
 * over, passes on the HQs and unit-producing buildings, clears the playing flag and ends the turn
 * if it was that seat's. The helpers work directly on the shared player and worldmap tables, and
 * -1 as receiver means nobody.
 */
#include "core/surrender.h"

#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/color.h"

namespace {

bool valid_player(int p) { return p >= 0 && p <= 3; }

void show_defeated(int p) {
    char text[32];
    std::snprintf(text, sizeof text, "Player %d Defeated", p + 1);
    hook_banner(200, makecol(255, 255, 255), text);
}

}  // namespace

void transform_buildings(int plyr, int plyr2) {
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) {
            _tile& t = worldmap.tile[x][y];
            if (!(t.is_HQ() || t.is_unit_producing()) || !t.owned_by(plyr)) continue;
            // The owner changes last, so an HQ reaches its receiver already turned into a derrick.
            if (t.is_HQ()) t.change_to_city();
            t.change_owner(plyr2);
        }
    hook_minimap_changed();
}

void destroy_player_units(int theplayer) {
    if (!valid_player(theplayer)) return;
    for (_unit& u : player[theplayer].unit)
        if (u.exists == 1) u.kill();
    show_defeated(theplayer);
}

void convert_theplayers_units(int from, int to) {
    _player& giver = player[from];
    _player& taker = player[to];
    // Both loops share s: the second starts at the slot where the first gave up. If create_unit
    // fails at slot 30, the units in slots 30 to 49 are sold instead.
    int s = 0;
    for (; s < 50; ++s) {
        _unit& u = giver.unit[s];
        if (u.exists != 1) continue;
        if (u.type < 0 || u.type >= NUM_UNITS || !worldmap.in_bounds(u.tilex, u.tiley)) break;
        const int slot = taker.create_unit(u.type, u.tilex, u.tiley, to);
        if (slot < 0) break;
        _unit& n = taker.unit[slot];
        n.health = u.health;
        n.load[0] = u.load[0];
        n.load[1] = u.load[1];
        // Emptied by hand, because kill() would start an explosion where the new unit stands.
        u.exists = 0;
        u.health = 0;
        worldmap.tile[n.tilex][n.tiley].set_unit(to, slot);
    }
    for (; s < 50; ++s) {
        _unit& u = giver.unit[s];
        if (u.exists != 1) continue;
        // Paid before kill() sets health to 0: a unit priced 700 with health 5 brings 350.
        taker.cash += int(float(u.price) * (u.health / 10));
        u.kill();
    }
    show_defeated(from);
}

void do_surrender(int from, int to) {
    if (!valid_player(from)) {
        ostdebug("Surrender of player " + std::to_string(from) + " refused: no such player");
        return;
    }
    // Only a playing seat of a known army can take over units and buildings.
    if (to != -1 && (!valid_player(to) || to == from || !player[to].playing || player[to].number < 0 ||
                     player[to].number > 2)) {
        ostdebug("Surrender to player " + std::to_string(to) + " can't be taken: surrendering to nobody");
        to = -1;
    }
    // convert_theplayers_units indexes player with both numbers unchecked, so -1 must not reach
    // it.
    if (to == -1)
        destroy_player_units(from);
    else
        convert_theplayers_units(from, to);
    transform_buildings(from, to);
    player[from].playing = false;
    ostdebug("SURRENDERING");
    ostdebug("from");
    ostdebug(from);
    ostdebug("to");
    ostdebug(to);
    if (from == game->pturn) game->next_turn();
}
