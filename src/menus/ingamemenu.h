// The in-game menus: the save menu.
#pragma once

// One tick of the save menu: 1 while it is open, 0 when it closes (saved or
// cancelled).
int do_savemenu();
