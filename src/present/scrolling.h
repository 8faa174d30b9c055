// Moving the map view: arrow keys, smooth scrolls to a tile, and to an HQ.
#pragma once

// One tick of arrow-key scrolling.
void check_scrolling();
// The same, then, unless an argument is -1, a jump to tile (forcex, forcey)
// with the scroll speed read again.
void check_scrolling(int forcex, int forcey);
// One tick of the smooth scroll that brings tile (x, y) into view; 1 on arrival.
int scroll_to_location(int x, int y);
// One tick of the scroll to player plyr's HQ; on arrival nothing is happening.
void scroll_to_hq(int plyr);
