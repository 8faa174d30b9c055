// Mouse input of a tick: clicks count on the tick their button is released,
// and the pointer is drawn from the mouse picture set.
#pragma once

extern int mouse_type;        // the pointer picture the running game draws
extern bool clicked;          // a left click completed in this tick
extern bool rclicked;         // a right click completed in this tick
extern bool new_logic_frame;  // set at the start of every tick

// The main loop calls these two, in this order, at the start of every tick.
void reset_mouse_counter();
void check_mouse_stuff();

bool mouse_clicked();
bool mouse_rclicked();

// Queues pointer picture `frame` with its top-left corner at the mouse.
void draw_mouse(int frame);
