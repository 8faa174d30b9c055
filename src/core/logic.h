// The running game's state and its turns. The per-tick machine that runs the
// handlers of these states is the program's; what decides turns, defeat and
// victory is here.
#pragma once

#include "core/structs.h"

struct _unit;

enum logicstates {
    NOTHING_HAPPENING = 0,
    AI_TURN,
    IN_BATTLE,
    UNIT_SELECTED,
    UNIT_MOVING,
    SAVING_GAME,
    IN_GENERAL_MENU,
    IN_UNIT_BUILD_MENU,
    MECHANIC_CAPPING,
    UNIT_UNLOADING,
    UNIT_TELEPORTING,
    TELEPORT_ANIMATION,
    SCROLLING,
    ONE_TEAM_LEFT,
    BACK_TO_MAIN_MENU,
    WINNER,
    FADE_EXIT,
    TIME_UP_INDICATOR,
    EXPLODING,
    PLAYER_DEFEATED,
    IN_OPTIONS_MENU,
    NETPLAYER_TURN,
    NET_WAITING_FOR_RESPONSE,
    START_TURN_SYNC,
    IN_HELP_SCREEN,
};

constexpr int NO_TIME_LIMIT = -999;

class gamestate {
public:
    bool game_just_started;
    bool loaded_from_file;
    bool new_turn;
    bool typingchat;
    logicstates state;
    _unit* attacker;
    _unit* defender;
    _loc build_menu_factory_tile;
    int build_menu_factory_type;
    _loc old_mouse_location;
    int unload_slot;
    int windelay;
    int pturn;
    int loaded_time;
    int time;
    int theplayer;
    int techlevel;
    int cashturns;
    _unit* unitselected;

    static gamestate* getinstance();
    void reset();
    // Passes the turn to the next playing player; its turn start runs on the next tick.
    void next_turn();

protected:
    gamestate();
    gamestate(const gamestate&) = default;
    gamestate& operator=(const gamestate&) = default;
};

extern _ingameoptions gameoptions;
// The ticks left in the turn of a loaded saved game.
extern int loaded_time;

// Every playing player is of one team (also when nobody plays).
bool one_team_left();

// Units whose tile lies off the map can only have come from a file or a peer:
// each is logged and taken out of the game.
void check_unit_positions();

// Takes out every playing player whom the rules find defeated; true when one was.
bool remove_defeated_players();
// A player leaves the game: its buildings fall empty, its units are destroyed
// and, on its turn, the turn passes on.
void remove_player(int d);

// The turn timer may end the turn in state s: the player is choosing.
bool turn_may_time_out(logicstates s);

// The world is part-way through a change: a unit moves, a battle runs, a
// teleport or an explosion plays (the computer player's included). It ends on
// the world it began on, before anything else may change that world.
bool action_playing_out();
// An action is under way: one plays out, or the tile of an unload, the target
// of a Mechanic or the destination of a teleport is being chosen. End Turn,
// Space-Space, Options and Esc wait until it has ended (a choice ends with
// its click or is cancelled with the right button).
bool action_under_way();
