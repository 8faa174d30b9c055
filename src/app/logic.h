// The running game's screen.
#pragma once

// Screen 1: one tick of the running game; returns the next screen.
int logic();
