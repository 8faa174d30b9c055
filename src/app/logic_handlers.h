// What the running game calls of the other parts: the unit commands (built
// in unit_orders.h), the side panel, the general and build menus, the
// computer player and network play.
#pragma once

#include <string>

#include "app/unit_orders.h"

struct _unit;

// The side panel and the in-game menus.
void do_sidebar(int p, _unit* u, bool drawonly, bool reset);
std::string do_generalmenu();
int do_unitmenu(int type, int tx, int ty, int plyr);

// One tick of a computer player's turn: 0 going on, 1 done, 20 battle or
// scroll under way, 30 explosions waiting.
int do_ai(int plyr);

// Network play in a running game.
void netplayer();
