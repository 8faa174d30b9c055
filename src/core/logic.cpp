/*
 * Holds the state of the running game and decides whose turn it is, who is out and whether an
 * action is still running. Seats are the four entries of player, and the playing flag decides
 * which of them count. Removing a player ties these together: the seat stops playing, the turn
 * moves on if it was theirs, and the state becomes PLAYER_DEFEATED. The functions that remove
 * players use game without a null check, while the action queries answer false when it is null.
 */
#include "core/logic.h"

#include <cstdio>

#include "core/battle.h"
#include "core/fire.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/surrender.h"
#include "core/units.h"

_ingameoptions gameoptions;
int loaded_time = 0;

gamestate::gamestate()
    : game_just_started(false), loaded_from_file(false), new_turn(false), typingchat(false),
      state(NOTHING_HAPPENING), attacker(nullptr), defender(nullptr), build_menu_factory_type(0),
      unload_slot(-1), windelay(0), pturn(0), loaded_time(0), time(0), theplayer(0), techlevel(0),
      cashturns(0), unitselected(nullptr) {
    // Runs last and overrides some of the values above: new_turn becomes true and
    // build_menu_factory_type becomes -1.
    reset();
}

gamestate* gamestate::getinstance() {
    static gamestate state;
    return &state;
}

void gamestate::reset() {
    new_turn = true;
    typingchat = false;
    // A loaded game keeps the turn it was saved with, so loaded_from_file must be set before
    // reset() runs.
    if (!loaded_from_file) pturn = 0;
    state = NOTHING_HAPPENING;
    attacker = nullptr;
    defender = nullptr;
    build_menu_factory_tile = _loc{-1, -1};
    build_menu_factory_type = -1;
    old_mouse_location = _loc{-1, -1};
    unload_slot = -1;
    windelay = 0;
}

void gamestate::next_turn() {
    bool found = false;
    for (int tries = 0; tries < 11 && !found; ++tries) {
        // Wraps from seat 3 to seat 0, and a pturn out of range also restarts at 0. When only the
        // current seat plays, the fourth try comes back to it.
        pturn = pturn >= 3 || pturn < 0 ? 0 : pturn + 1;
        found = player[pturn].playing;
    }
    if (!found) {
        ostdebug("Error: next_turn() is stuck in an infinite loop!  Setting pturn to 0.");
        pturn = 0;
    }
    new_turn = true;
    unitselected = nullptr;
    state = NOTHING_HAPPENING;
}

bool one_team_left() {
    bool any = false;
    int team = 0;
    for (const _player& p : player) {
        if (!p.playing) continue;
        if (any && p.team != team) return false;
        any = true;
        team = p.team;
    }
    return true;
}

void check_unit_positions() {
    for (int p = 0; p < 4; ++p) {
        if (!player[p].playing) continue;
        for (int s = 0; s < 50; ++s) {
            _unit& u = player[p].unit[s];
            if (u.exists != 1 || worldmap.in_bounds(u.tilex, u.tiley)) continue;
            // The type is checked before it indexes unitstats, since a misplaced unit may hold a
            // bad type as well.
            const std::string name = u.type >= 0 && u.type < NUM_UNITS ? unitstats[u.type].name : "?";
            char line[200];
            std::snprintf(line, sizeof line, "HORRIBLE ERROR: Player %d, unit %d (%s) is somehow at location (%d, %d)!",
                          p, s, name.c_str(), u.tilex, u.tiley);
            ostdebug(line);
            // Off the used map but on the grid, its tile may still name it.
            if (u.tilex >= 0 && u.tiley >= 0 && u.tilex < MAP_MAX_L && u.tiley < MAP_MAX_H &&
                worldmap.tile[u.tilex][u.tiley].unit == p * 100 + s)
                worldmap.tile[u.tilex][u.tiley].set_unit(-1, -1);
            // The unit is removed without kill(), so this adds nothing to the lost count.
            u.exists = 0;
            u.health = 0;
        }
    }
}

void remove_player(int d) {
    // Cleared first, so that next_turn() cannot hand the turn back to this seat.
    player[d].playing = false;
    transform_buildings(d, -1);
    if (game->pturn == d) game->next_turn();
    // Must follow next_turn(), which sets the state to NOTHING_HAPPENING.
    game->state = PLAYER_DEFEATED;
    destroy_player_units(d);
}

bool remove_defeated_players() {
    bool any = false;
    for (int d = 0; d < 4; ++d)
        if (player[d].playing && player[d].defeated(d)) {
            remove_player(d);
            any = true;
        }
    return any;
}

// Every state not listed here holds the timer off.
bool turn_may_time_out(logicstates s) {
    return s == NOTHING_HAPPENING || s == UNIT_SELECTED || s == IN_UNIT_BUILD_MENU || s == UNIT_UNLOADING;
}

bool action_playing_out() {
    if (!game) return false;
    switch (game->state) {
    case UNIT_MOVING:
    case IN_BATTLE:
    case TELEPORT_ANIMATION:
    case EXPLODING: return true;
    // Explosions queued where nothing happens are played from the next step on.
    case NOTHING_HAPPENING: return explosion_pending();
    // The computer player runs its battles and teleports in its own state.
    case AI_TURN: return explosion_pending() || battle_under_way() || ai_unit_animating;
    default: return false;
    }
}

bool action_under_way() {
    if (!game) return false;
    switch (game->state) {
    case UNIT_UNLOADING:
    case MECHANIC_CAPPING:
    case UNIT_TELEPORTING: return true;
    default: return action_playing_out();
    }
}
