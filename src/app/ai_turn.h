// The computer player's turn, one tick per call, carried out through the
// running game's own movement, battle, unload and teleport code.
#pragma once

#include "ai/ai_types.h"

struct _unit;

// One tick of plyr's turn: 0 going on, 1 done, 20 a battle step or a scroll
// ended, 30 explosions waiting. With reset the next call starts a fresh turn.
int do_ai(int plyr);
int do_ai(int plyr, bool reset);
// Carries out one decided action of u.
void act(_unit* u, _action a);
// One tick of u's teleport to dest.
void ai_teleport(_unit* u, _loc dest);
// Network games: the host's purchases are told to its clients, a client's
// are asked of its host.
void install_ai_network();
// A computer seat's turn sorts its unit slots, and network messages name
// units by slot: in a network game every machine sorts that seat's slots as
// the turn starts, so the slots agree whichever machine runs the seat. A seat
// handed to the computer in the middle of its turn is sorted at its next
// turn start, on every machine alike.
void agree_on_unit_slots(int plyr);
// Forgets any turn under way, its battle and its teleport: a new game starts.
void reset_ai_turn();
