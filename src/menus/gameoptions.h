// The options screen.
#pragma once

// From the title menu 13 to stay, 10 back to it; in a running game (`ingame`)
// 1 to stay, 0 back to the general menu.
int do_gameoptions(bool ingame);
