// Chat is not built yet: lines go nowhere.
#include "app/netchat.h"

void broadcast_chat_message(const std::string&) {}
bool do_hostchat(_listbox*, std::string) { return false; }
bool do_clientchat(_listbox*, std::string) { return false; }
bool hostcommand(_listbox*, std::string) { return false; }
void logic_netchat(std::string) {}
