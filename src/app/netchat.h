// Chat of a network game: the host relays every line to all clients; the
// set-up screens pass their own box and line, the running game has an overlay.
#pragma once

#include <string>

struct _listbox;

// text as one message to every connected chat slot.
void broadcast_chat_message(const std::string& text);
// One tick of chat on the host / a client; text is the line just typed
// ("/NOTHING YET/" or empty for none). True when a line arrived.
bool do_hostchat(_listbox* box, std::string text);
bool do_clientchat(_listbox* box, std::string text);
// A host command ("/list", "/AIify n"); true when text was one.
bool hostcommand(_listbox* box, std::string text);
// The running game's overlay: a non-empty line is only shown; an empty one
// runs the overlay for this tick.
void logic_netchat(std::string line);
