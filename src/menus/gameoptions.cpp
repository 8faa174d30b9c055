#include "menus/gameoptions.h"

// The options screen arrives with its own work; until then the title menu's
// Options button leads straight back.
int do_gameoptions(bool) { return 10; }
