// The set-up screens are not built yet: both give up at once.
#include "app/netscreens.h"

#include "net/networking.h"

int net_hostgame() { return NET_QUIT; }
int net_joingame() { return NET_QUIT; }
