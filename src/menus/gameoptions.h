// The options screen.
#pragma once

// 13 to stay, 10 back to the title menu; `ingame` when opened from a running game.
int do_gameoptions(bool ingame);
