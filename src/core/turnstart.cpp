/*
 * Runs the start of a turn for game->pturn. init_logic resets the selection and view, clears old
 * explosions, settles who holds each derrick, then pays income, heals, caps the cash, repairs and
 * updates fire, in that order. The steps share the player table and worldmap, and later ones rely
 * on earlier ones: income counts the owners that update_cities has just set, and repairs are paid
 * from the capped cash. A game loaded from a file skips the steps that would change its saved
 * units and money.
 */
#include "core/turnstart.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/fire.h"
#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/input.h"

namespace {

bool is_derrick(const _tile& t) { return t.is_building() && !t.is_unit_producing() && !t.is_HQ(); }

bool valid_type(int type) { return type >= 0 && type < NUM_UNITS; }

// Ages a derrick of the current player; one past its lifetime dies, keeping the unit on it.
void age_derrick(_tile& t, int x, int y) {
    ++t.turnsused;
    // With cashturns 0 a derrick doesn't wear out. With cashturns 5 it survives a count of 5 and
    // dies when the count reaches 6.
    if (game->cashturns == 0 || t.turnsused <= game->cashturns) return;
    init_deadoilderrick(x, y);
    // Saved because reset() clears the tile; without it the tile would no longer name the unit
    // standing there.
    const short standing = t.unit;
    t.reset();
    t.x = short(x);
    t.y = short(y);
    if (standing != -1) t.unit = standing;
}

void pay_income(int p) {
    _player& pl = player[p];
    // Counted before the loop below ages any derrick, so one that dies this turn still pays. Three
    // buildings at a funding of 1000 add 3000 to both cash and stats.raised.
    const int income = money_producing_buildings_owned(p) * gameoptions.funding;
    pl.cash += income;
    pl.stats.raised += income;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            _tile& t = worldmap.tile[x][y];
            if (!t.owned_by(p) || !(t.is_HQ() || is_derrick(t))) continue;
            hook_particle(x * MAP_TILE_SIZE + 10, y * MAP_TILE_SIZE, 10);
            if (is_derrick(t)) age_derrick(t, x, y);
        }
}

void mechanics_heal(int p) {
    const int team = player[p].team;
    for (_unit& u : player[p].unit) {
        if (u.exists != 1) continue;
        // Counts down for each existing unit of the player, so it must stay above the test that
        // skips all but mechanics.
        if (u.attackdelay > 0) --u.attackdelay;
        // The type is recognised by its name, so renaming it in the unit data would stop the
        // healing.
        if (!valid_type(u.type) || unitstats[u.type].name != "Mechanic") continue;
        const int nx[4] = {u.tilex + 1, u.tilex - 1, u.tilex, u.tilex};
        const int ny[4] = {u.tiley, u.tiley, u.tiley + 1, u.tiley - 1};
        for (int k = 0; k < 4; ++k) {
            if (!worldmap.in_bounds(nx[k], ny[k])) continue;
            _unit* v = unit_of_reference(any_unit_here(nx[k], ny[k]));
            if (!v || v->exists != 1 || v->owner < 0 || v->owner > 3) continue;
            // Units of allied players are healed too, as long as they share the team.
            if (player[v->owner].team != team || v->health >= 10) continue;
            // Health 9 stops at 10. Each adjacent mechanic heals separately, so a unit at 5
            // between two of them reaches 9. Mechanics don't heal themselves but can heal each
            // other.
            v->health = std::min(v->health + 2, 10.0f);
            hook_particle(nx[k] * MAP_TILE_SIZE, ny[k] * MAP_TILE_SIZE, 13);
        }
    }
}

}  // namespace

int money_producing_buildings_owned(int plyr) {
    int n = 0;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            // This test must match the one in pay_income, or the money paid and the tiles shown as
            // paying would differ.
            if (t.owned_by(plyr) && (t.is_HQ() || is_derrick(t))) ++n;
        }
    return n;
}

void repair_units(int plyr) {
    _player& pl = player[plyr];
    for (_unit& u : pl.unit) {
        if (u.exists != 1 || !valid_type(u.type) || !worldmap.in_bounds(u.tilex, u.tiley)) continue;
        const _tile& t = worldmap.tile[u.tilex][u.tiley];
        if (!t.owned_by(plyr)) continue;
        const int kind = t.building_type();
        bool suits = false;
        // Basetype 0 is repaired on building types 0, 1 and 2, basetype 1 on type 3 and basetype 2
        // on type 4.
        switch (unitstats[u.type].basetype) {
        case 0: suits = kind == 0 || kind == 1 || kind == 2; break;
        case 1: suits = kind == 3; break;
        case 2: suits = kind == 4; break;
        }
        if (!suits || u.health >= 10) continue;
        const float before = u.health;
        u.health = std::min(before + 2, 10.0f);
        // Each point costs a twentieth of the price. A unit priced 1000 going from 5 to 7 costs
        // 100; from 9 to 10 it gains one point and costs 50.
        const int cost = int((u.health - before) / 20 * float(u.price));
        pl.cash -= cost;
        pl.stats.spent += cost;
        // A player short of cash still gets the repair: cash stops at 0, while stats.spent records
        // the full cost.
        if (pl.cash < 0) pl.cash = 0;
    }
}

void update_cities() {
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            _tile& t = worldmap.tile[x][y];
            if (!is_derrick(t)) continue;
            // An occupied derrick changes hands only for a type that can capture; under any other
            // unit it keeps its present owner.
            const _unit* u = unit_of_reference(any_unit_here(x, y));
            if (!u) {
                t.change_owner(-1);
            } else if (valid_type(u->type) && unitstats[u->type].cancapture && t.owner != u->owner) {
                t.change_owner(u->owner);
                hook_banner(450, makecol(255, 255, 255), "Derrick Held");
            }
        }
    hook_minimap_changed();
}

void init_logic() {
    const int p = game->pturn;
    _player& pl = player[p];
    game->unload_slot = 0;
    game->unitselected = nullptr;

    // Only a computer player that still has units keeps the current game state and goes without
    // the turn view.
    const bool computer_with_units = pl.controller == 1 && pl.units_in_play() > 0;
    if (!computer_with_units) game->state = SCROLLING;
    hook_turn_view(!computer_with_units);
    game->new_turn = false;

    if (!game->loaded_from_file)
        for (_player& each : player)
            if (each.playing) each.ready_units();
    // A time option of -999 leaves the clock as it is.
    if (gameoptions.time != -999) game->time = gameoptions.time;

    // Whatever is left of the last turn's explosions is not played; their
    // tiles must not go on naming the dead.
    drop_explosions();
    hook_clear_particles();
    // Has to come before pay_income, so that a derrick left empty no longer pays its former owner.
    update_cities();
    if (pl.number >= 0 && pl.number <= 2) hook_army_music(pl.number);

    char text[32];
    std::snprintf(text, sizeof text, "Player %d", p + 1);
    hook_banner(400, pl.tintcolor, text);

    if (!game->loaded_from_file) {
        pay_income(p);
        mechanics_heal(p);
        // Capped between income and repairs: 999500 plus 3000 becomes 1000000, and the repair
        // costs come off that.
        if (pl.cash > CASH_CAP) pl.cash = CASH_CAP;
        repair_units(p);
        if (global.netgame)
            game->state = START_TURN_SYNC;
        else
            update_burning();
    }
    if (game->loaded_from_file) {
        // Overrides the time set from the options above. The flag is cleared last because the
        // earlier steps test it.
        game->time = loaded_time;
        game->loaded_from_file = false;
    }
    if (pl.controller != 0) input::position_mouse(320, 240);
}
