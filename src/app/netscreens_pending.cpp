// The network screens are not built yet: screen 7 leads back to the title menu.
#include "app/netscreens.h"

#include "net/networking.h"

int network() { return 0; }
int net_serverconnect() { return NET_QUIT; }
int net_lobby() { return NET_QUIT; }
int net_connect_to_host() { return NET_QUIT; }
