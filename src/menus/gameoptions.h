// The options screen: the program-wide settings, changed in `global` and
// written back at shutdown.
#pragma once

#include <string>

// One tick of the screen. From the title menu (`ingame` false) 13 to stay and
// 10 on Back; in a running game 1 to stay and 0 on Back.
int do_gameoptions(bool ingame);

// The captions that follow a setting; a value the screen never sets gets a
// caption of its own instead of another value's.
std::string scroll_caption(int divider);
std::string maporder_caption(int order);
std::string windowres_caption(int res);
