#include "core/mapunit.h"

#include "core/map.h"
#include "core/ostrel.h"
#include "platform/color.h"
#include "present/sound.h"

setunit mapunit[MAX_MAP_UNITS];

namespace {

int editor_color(int plyr) {
    switch (plyr) {
    case 0: return makecol(255, 0, 0);
    case 1: return makecol(0, 0, 255);
    case 2: return makecol(0, 200, 0);
    case 3: return makecol(150, 150, 0);
    default: return makecol(0, 0, 0);
    }
}

}  // namespace

void new_unit(int x, int y, int type, int player) { new_unit(x, y, type, player, 1); }

void new_unit(int x, int y, int type, int player, int sound) {
    const int n = check_for_unit(x, y);
    if (n == -1) {
        const int f = find_free_unit();
        if (f == -1 || units_for_player(player) > 49) return;
        if (sound == 1) play_sound(16);
        mapunit[f] = setunit{x, y, player, type, 1};
    } else if (mapunit[n].type != type || mapunit[n].player != player) {
        if (sound == 1) play_sound(16);
        mapunit[n].type = type;
        mapunit[n].player = player;
    }
}

void remove_unit(int n) {
    if (n < 0 || n >= MAX_MAP_UNITS) return;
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

void draw_units(int scrollx, int scrolly) {
    for (int i = 0; i < MAX_MAP_UNITS; ++i) {
        const setunit& u = mapunit[i];
        if (u.exist != 1) continue;
        if (u.x < scrollx || u.x >= scrollx + XTILES || u.y < scrolly || u.y >= scrolly + YTILES) continue;
        draw_unit(i, (u.x - scrollx) * MAP_TILE_SIZE, (u.y - scrolly) * MAP_TILE_SIZE);
    }
}

void draw_unit(int num, int x, int y) {
    if (num < 0 || num >= MAX_MAP_UNITS) return;
    const setunit& u = mapunit[num];
    if (u.type < 0 || u.type >= NUM_UNITS) return;
    buffer_draw_tinted_sprite(units[u.type].bmp(0), x, y, ol::Rgba(editor_color(u.player), 150), 1.0f);
}
