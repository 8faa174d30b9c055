#include "menus/gameoptions.h"

// The options screen arrives with its own work; until then its button leads
// straight back: to the title menu, or in a game to the general menu.
int do_gameoptions(bool ingame) { return ingame ? 0 : 10; }
