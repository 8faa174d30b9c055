// Stand-ins for what the running game calls of work not built yet. Each
// arrives with its own work, which deletes its entry here; until then the
// turn machine never enters the state that would need it.
#include "app/logic_handlers.h"

#include "core/logic.h"
#include "core/ostrel.h"

// Arrive with their own work; netplayer is network play's.
void logic_netchat(std::string) {}
void broadcast_chat_message(std::string) {}
int reconnect() { return -1; }
