#include "core/logic.h"

_ingameoptions gameoptions;
int loaded_time = 0;

gamestate::gamestate()
    : game_just_started(false), loaded_from_file(false), new_turn(false), typingchat(false),
      state(NOTHING_HAPPENING), attacker(nullptr), defender(nullptr), build_menu_factory_type(0),
      unload_slot(-1), windelay(0), pturn(0), loaded_time(0), time(0), theplayer(0), techlevel(0),
      cashturns(0), unitselected(nullptr) {
    reset();
}

gamestate* gamestate::getinstance() {
    static gamestate state;
    return &state;
}

void gamestate::reset() {
    new_turn = true;
    typingchat = false;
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
