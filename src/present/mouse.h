// Mouse input of a tick: clicks count on the tick their button is released.
#pragma once

extern int mouse_type;

void reset_mouse_counter();
void check_mouse_stuff();
