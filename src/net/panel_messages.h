// The bodies of the side panel's and the build menu's orders on the wire:
// every value one byte, its low eight bits, after the identifier byte; the
// cash four bytes, most significant first.
#pragma once

#include "corvel/lowlevel/CvBytes.h"

// NET_STANDBY, NET_CLIENT_STANDBY and NET_DEPLOYPORTAL: the player, the unit's
// slot. NET_CLIENT_DEPLOY leaves the player out (plyr -1).
void pack_unit_order(CvBytes& out, int id, int plyr, int slot);
// NET_NEWUNIT: the buyer, the type, the tile, the buyer's cash afterwards.
void pack_newunit(CvBytes& out, int plyr, int type, int x, int y, int cash);
// NET_CLIENT_NEWUNIT: the type and the tile.
void pack_client_newunit(CvBytes& out, int type, int x, int y);
// NET_NEWTURN: the player whose turn it is now.
void pack_newturn(CvBytes& out, int pturn);
