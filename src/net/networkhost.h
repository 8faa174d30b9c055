// The host's side of the game set-up: what it sends its clients, its seats
// besides its own, computer seats and the game options. The screen owns the
// widgets; after an operation it redraws the rows from the seats.
#pragma once

#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"

// The host's record of one seat besides its own.
struct hostclient {
    bool maploaded = false;
    bool isai = false;  // a computer player run by the host, no connection
    bool ready = false;
    short baddata = 0;  // bad NET_PLAYERDATA messages so far
};

// Entry s is seat s+1, in seat order without gaps; at most 3.
extern std::vector<hostclient> clients;
constexpr int NET_MAX_CLIENTS = 3;
// A client's third bad name closes its connection.
constexpr int NET_MAX_BADDATA = 2;

// Messages to one game-engine slot, or to every client.
void send_inidata(int thread);
CvBytes mapdata();
void send_mapdata(int thread);
void broadcast_mapdata();
CvBytes menudata();
void send_menudata(int thread);
void broadcast_menudata();
// The table of players with placement as the receiver's seat.
void send_playerdata(int thread, int placement);
// Every client's table, each with its own seat.
void send_playerdata_to_all();
void broadcast_unreadyall();
// The identifier alone, to one slot or to all.
void send_id(int thread, int id);
void broadcast_id(int id);

// A client's name for seat p from a NET_PLAYERDATA body (compressed);
// false, changing nothing, for a bad or empty name.
bool load_client_playerdata(int p, const CvBytes& body);

// A chat connection on chat slot j belongs to the client whose game
// connection holds the same slot and comes from the same address: 1 paired;
// 0 not yet, while its game connection may still come; -1 gone or closed
// (another address, or no game connection in time).
int pair_chat_connection(int j, bool game_may_come);

// Closes game and chat slot thread where connected.
void disconnect(int thread);
// Seat p's first tint of its army, from shade colors[p] on, that no other seat uses.
void net_assign_tintcolor(int p, int* colors);

// Seats. The screen keeps colors[4], each seat's shade.
// A new client on game slot `thread`: a seat, and everything it must know;
// -1 (the slot closed) when every seat is taken.
int admit_client(int thread, int* colors);
// A client whose connection is gone: its seat goes, later seats move up.
void client_lost(int s, int* colors);
// Removes entry s (seat s+1) and moves the later seats up with their links.
void remove_player(int s, int* colors);
// A computer seat on the next free seat; false when none is free.
bool add_ai_seat(int* colors);
// Slot of the client at entry s looked for at every game-engine slot: the
// clients whose slot is no longer connected are lost.
void check_lost_clients(int* colors);

// One message from the client of entry s, identifier first. The seat is the
// one its connection holds, whatever the message names. True when a seat
// or a flag changed (the screen redraws the rows). A bad message is logged
// and refused.
bool host_client_message(int s, CvBytes& msg, int* colors);
// Seat p's army, team or tint one step on (or back), announced to every
// client; a new army or team clears every ready flag, a tint does not. A
// seat without army has no tint to step (false).
void host_step_army(int p, int step, int* colors);
void host_step_team(int p, int step);
bool host_step_tint(int p, int step, int* colors);
// At the start: an army drawn for seat p, which had none, and a free tint,
// both announced.
void host_random_army(int p, int* colors);
// NET_OHNOYOUDONT with the refused message behind it, to client entry s.
void refuse_client(int s, const CvBytes& msg);

// The options: one step, wrapped; every ready flag cleared, then the new
// value broadcast. Each returns its button's caption.
std::string cycle_startcash(int step);
std::string cycle_funding(int step);
std::string cycle_techlevel(int step);
std::string cycle_cashturns(int step);
std::string toggle_showdamage();
