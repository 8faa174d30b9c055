/*
 * Moves the map view in pixel steps, holding its position as a whole tile in scroll and a pixel
 * remainder in offset. A positive offset pushes the picture right or down, so part of the tile
 * before scroll shows. The arrow keys step this pair directly, while scroll_to_location() steps it
 * towards a target and scroll_to_hq() uses that to reach a headquarters. The smooth scrolls keep
 * their progress in statics and must be called every tick until they arrive.
 */
#include "present/scrolling.h"

#include <algorithm>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "platform/input.h"

namespace {

// A divider of 4 moves 32-pixel tiles by 8 pixels a tick. Zero or less counts as 1, which avoids
// dividing by zero.
int step_of(int divider) { return MAP_TILE_SIZE / std::max(1, divider); }

// One increment of one axis: back shows the tiles above or to the left.
void step_back(int& scroll, int& offset, int increment) {
    // With 32-pixel tiles and an increment of 8, scroll 5 and offset 28 become scroll 4 and offset
    // 4.
    offset += increment;
    if (offset >= MAP_TILE_SIZE) {
        --scroll;
        offset -= MAP_TILE_SIZE;
    }
}

void step_forward(int& scroll, int& offset, int increment) {
    // The reverse: scroll 5 and offset 4 become scroll 6 and offset 28.
    offset -= increment;
    if (offset < 0) {
        ++scroll;
        offset += MAP_TILE_SIZE;
    }
}

// One smooth step of one axis towards target.
void approach(int target, int& scroll, int& offset, int increment) {
    if (target < scroll) {
        step_back(scroll, offset, increment);
    } else if (target > scroll) {
        step_forward(scroll, offset, increment);
    } else if (offset != 0) {
        // Going forward, the target tile is entered with most of a tile still to cover, and this
        // runs it down. The last step stops at exactly 0, which the arrival test needs.
        offset = offset < increment ? 0 : offset - increment;
    }
    if (scroll == 0 && offset > 0) offset = 0;
}

}  // namespace

void check_scrolling() { check_scrolling(-1, -1); }

void check_scrolling(int forcex, int forcey) {
    static bool first = true;
    static int increment = 0;
    // The speed is read once and kept; a changed divider takes effect at the next forced jump.
    if (first) {
        increment = step_of(global.scroll_divider);
        first = false;
    }
    _map& m = worldmap;
    // The arrows move the chat line's caret while a line is typed.
    if (!(input::mouse_b() & 1) && !(game && game->typingchat)) {
        if (input::key(KEY_LEFT) && m.scroll_x > 0) step_back(m.scroll_x, m.offset_x, increment);
        // At the far edge, a step is still allowed while the offset has a full increment left. On
        // a map 30 wide with 20 tiles in view, scroll 10 is the last position, and its offset may
        // still run down to 0.
        if (input::key(KEY_RIGHT) && !(m.scroll_x + XTILES + 1 > m.l && m.offset_x < increment))
            step_forward(m.scroll_x, m.offset_x, increment);
        if (input::key(KEY_DOWN) && !(m.scroll_y + YTILES + 1 > m.h && m.offset_y < increment))
            step_forward(m.scroll_y, m.offset_y, increment);
        if (input::key(KEY_UP) && m.scroll_y > 0) step_back(m.scroll_y, m.offset_y, increment);
    }
    if (forcex != -1 && forcey != -1) {
        increment = step_of(global.scroll_divider);
        m.scroll_x = forcex;
        m.scroll_y = forcey;
        m.offset_x = m.offset_y = 0;
    }
}

int scroll_to_location(int x, int y) {
    static bool first = true;
    static int targetx = 0, targety = 0, increment = 0;
    static int askedx = -1, askedy = -1;
    _map& m = worldmap;
    // A scroll to another tile starts afresh rather than finishing the old one.
    if (first || x != askedx || y != askedy) {
        askedx = x;
        askedy = y;
        increment = step_of(global.AI_scroll_divider);
        // Aims to put the tile 8 columns from the left and 6 rows from the top, then keeps the
        // view inside the map: with 20 of 30 columns in view, x = 28 gives 20, cut to 10.
        targetx = std::max(x - 8, 0);
        if (targetx + XTILES > m.l) targetx = m.l - XTILES;
        targety = std::max(y - 6, 0);
        if (targety + YTILES > m.h) targety = m.h - YTILES;
        first = false;
    }
    approach(targetx, m.scroll_x, m.offset_x, increment);
    approach(targety, m.scroll_y, m.offset_y, increment);
    if (m.scroll_x == targetx && m.scroll_y == targety && m.offset_x == 0 && m.offset_y == 0) {
        // The next call then works out target and speed afresh, even for the same tile.
        first = true;
        return 1;
    }
    return 0;
}

void scroll_to_hq(int plyr) {
    static bool first = true;
    static int hqx = -1, hqy = -1;
    // The map is searched only at the start of a scroll. Until arrival the tile found is kept, so
    // plyr must stay the same from call to call.
    if (first) {
        bool found = false;
        for (int y = 0; y < worldmap.h && !found; ++y)
            for (int x = 0; x < worldmap.l && !found; ++x) {
                const _tile& t = worldmap.tile[x][y];
                if (t.is_HQ() && t.owned_by(plyr)) {
                    hqx = x;
                    hqy = y;
                    found = true;
                }
            }
        first = false;
    }
    if (scroll_to_location(hqx, hqy) == 1) {
        if (game) game->state = NOTHING_HAPPENING;
        first = true;
    }
}
