// What the running game calls of the parts that arrive with their own work:
// unit commands, the side panel, the general and build menus, the computer
// player and network play. Their stand-ins are in logic_pending.cpp; the
// turn machine enters none of their states until they are built.
#pragma once

#include <string>

struct _unit;

// Selecting, moving and ordering units; capture; unloading and teleporting.
void nothing_happening();
void unit_selected();
void unit_moving();
void mechanic_capping();
void unit_unloading();
void unit_teleporting();
void teleport_animation(_unit* initunit, int tx, int ty);
void draw_net_icon(int x, int y);

// The side panel and the in-game menus.
void do_sidebar(int p, _unit* u, bool drawonly, bool reset);
std::string do_generalmenu();
int do_unitmenu(int type, int tx, int ty, int plyr);

// One tick of a computer player's turn: 0 going on, 1 done, 20 battle or
// scroll under way, 30 explosions waiting.
int do_ai(int plyr);

// Network play in a running game.
void netplayer();
void logic_netchat(std::string message);
void broadcast_chat_message(std::string mesg);
int reconnect();
bool clientconnected(int client);
