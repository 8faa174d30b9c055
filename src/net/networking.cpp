#include "net/networking.h"

#include "core/ostrel.h"

_netstuff net;

// Network play is not built yet: no socket layer, and its screen leads back
// to the title menu.
bool init_networking() { return false; }

void stop_networking() {}

int network() { return SCREEN_MENU; }
