// The client's side of the game set-up: the host's rules, map, options and
// table of players applied to this machine, and its own name sent.
#pragma once

#include "corvel/lowlevel/CvBytes.h"

// Set when the host's rules have another number of unit types; the client
// then leaves the game.
extern bool error_different_numunits;

// Each takes the body without its identifier. A bad body is logged and
// changes nothing; false then.
bool load_inidata(CvBytes* data);
bool load_mapdata(CvBytes* data);
bool load_menudata(CvBytes* data);
bool load_playerdata(CvBytes* data);

// This machine's network name to the host.
void send_client_playerdata();
