// Texts that come from players: names and chat lines are cut to what the
// game shows, printable characters only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace lobby {

// What the game's name fields carry.
constexpr size_t kMaxNameLength = 49;
// A chat line: the game's 250 typed characters behind a name and ": ".
constexpr size_t kMaxChatLength = kMaxNameLength + 2 + 250;

// Printable ASCII only (anything else becomes '?'), at most cap characters.
std::string printable(const std::string& raw, size_t cap);

// A name as the lobby uses it: printable, no blanks at either end, at most
// 49 characters; "Player" when nothing is left.
std::string cleanName(const std::string& raw);

// The wanted name when nobody holds it, else the first free of
// "wanted(2)", "wanted(3)", ..., the name cut so that it stays within 49.
std::string freeName(const std::string& wanted, const std::function<bool(const std::string&)>& taken);

}  // namespace lobby
