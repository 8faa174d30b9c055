// The in-game menus: the save menu, the general menu and the cargo chooser.
#pragma once

#include <string>

// One tick of the save menu: 1 while it is open, 0 when it closes (saved or
// cancelled).
int do_savemenu();
// The next call builds the save menu afresh, with the slots as they are then.
void reset_savemenu();

struct _unit;

// One tick of the general menu: "-" while it is open, else the choice:
// "Save", "Options", "Help", "Surrender" (the player surrendered to in
// global.surrenderval, -1 for nobody), "Quit" or "Cancel" (also after the
// seat was handed to the computer).
std::string do_generalmenu();

// The cargo chooser: -1 while open, 0 or 1 for the cargo slot chosen, 2 for Cancel.
int do_unloadmenu(_unit* u);
