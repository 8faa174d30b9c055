/*
 * Keeps the map editor's starting units packed at the front of one table: a new unit takes the
 * first free entry, and removing one shifts the later entries down. Placing a unit on an occupied
 * tile changes the entry already there instead of adding a second.
 */
#include "core/mapunit.h"

#include "core/hooks.h"

setunit mapunit[MAX_MAP_UNITS];

void new_unit(int x, int y, int type, int player) { new_unit(x, y, type, player, 1); }

void new_unit(int x, int y, int type, int player, int sound) {
    const int n = check_for_unit(x, y);
    if (n == -1) {
        const int f = find_free_unit();
        // A player with 49 units still gets a fiftieth; with 50 the call returns without a sound.
        if (f == -1 || units_for_player(player) > 49) return;
        if (sound == 1) hook_sound(16);
        mapunit[f] = setunit{x, y, player, type, 1};
    } else if (mapunit[n].type != type || mapunit[n].player != player) {
        if (sound == 1) hook_sound(16);
        mapunit[n].type = type;
        mapunit[n].player = player;
    }
}

void remove_unit(int n) {
    if (n < 0 || n >= MAX_MAP_UNITS) return;
    // Ascending order matters: each entry is copied down before it is itself overwritten.
    for (int i = n; i < MAX_MAP_UNITS - 1; ++i) mapunit[i] = mapunit[i + 1];
    mapunit[MAX_MAP_UNITS - 1] = setunit();
}

int check_for_unit(int x, int y) {
    for (int i = 0; i < MAX_MAP_UNITS; ++i)
        if (mapunit[i].exist == 1 && mapunit[i].x == x && mapunit[i].y == y) return i;
    return -1;
}

int find_free_unit() {
    for (int i = 0; i < MAX_MAP_UNITS; ++i)
        if (mapunit[i].exist != 1) return i;
    return -1;
}

bool munit_exists(int playernum) { return units_for_player(playernum) > 0; }

int units_for_player(int plyr) {
    int n = 0;
    for (const setunit& u : mapunit)
        if (u.exist == 1 && u.player == plyr) ++n;
    return n;
}

void clear_all_units() {
    for (setunit& u : mapunit) u.exist = 0;
}
