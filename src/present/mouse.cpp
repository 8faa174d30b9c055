#include "present/mouse.h"

int mouse_type = 0;

// The per-tick click bookkeeping arrives with the map and mouse work.
void reset_mouse_counter() {}
void check_mouse_stuff() {}
