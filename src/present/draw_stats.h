// The information box of the unit under the pointer.
#pragma once

struct _unit;

// Queues u's box (type, health, cargo) with its top-left corner at (x, y).
void draw_unitstats(const _unit* u, int x, int y);
