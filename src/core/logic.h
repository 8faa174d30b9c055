// The running game's state: its state machine and turns.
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

protected:
    gamestate();
    gamestate(const gamestate&) = default;
    gamestate& operator=(const gamestate&) = default;
};

extern _ingameoptions gameoptions;
// The ticks left in the turn of a loaded saved game.
extern int loaded_time;
