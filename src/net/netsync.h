// The start-of-turn synchronisation of a network game: the host advances
// fire and tells its clients every unit health it changed and the state of
// every tile; the clients wait for it.
#pragma once

#include "corvel/lowlevel/CvBytes.h"
#include "net/netcodec.h"  // the bodies: pack_unithealth, pack_tiledata

struct _unit;

void broadcast_unithealth(const _unit* u);
void broadcast_tiledata();
// Readers take the body without its identifier. A body that is short, names
// a tile off the map or holds values out of range is logged and dropped;
// false then.
bool get_unithealth(CvBytes* data);
bool get_tiledata(CvBytes* data);

// The handler of the synchronisation state: true when it is complete.
bool sync_burning();

// Fire damage and battle outcomes on the host of a network game go out to
// the clients; a client plays the battles its host decided.
void install_net_hooks();
