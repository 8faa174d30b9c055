// Stand-ins for what the running game calls of work not built yet. Each
// arrives with its own work, which deletes its entry here; until then the
// turn machine never enters the state that would need it.
#include "app/logic_handlers.h"

#include "core/logic.h"
#include "core/ostrel.h"

// Arrives with its own work; netplayer is network play's.
int reconnect() { return -1; }
