#include "core/units.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ai/ai_types.h"
#include "core/battle.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/unloadables.h"
#include "platform/color.h"
#include "platform/random.h"
#include "present/particle.h"

bool translucent_units = false;

namespace {

// Tiles of the grid only: a position off the grid has no tile to name a unit.
_tile* grid_tile(int tx, int ty) {
    if (tx < 0 || ty < 0 || tx >= MAP_MAX_L || ty >= MAP_MAX_H) return nullptr;
    return &worldmap.tile[tx][ty];
}

void set_reference(int tx, int ty, int ref) {
    if (_tile* t = grid_tile(tx, ty)) t->unit = short(ref);
}

int reference_at(int tx, int ty) {
    const _tile* t = grid_tile(tx, ty);
    return t ? t->unit : -1;
}

}  // namespace

_unit* unit_of_reference(int ref) {
    if (ref < 0) return nullptr;
    const int p = ref / 100, s = ref % 100;
    if (p > 3 || s > 49) return nullptr;
    return &player[p].unit[s];
}

int angle(int dir) {
    switch (dir) {
    case 2: return 64;
    case 3: return 192;
    case 4: return 128;
    default: return 0;
    }
}

int angle_direction(int rot) {
    int n = rot + 32;
    while (n > 256) n -= 256;
    if (n <= 63) return 1;
    if (n <= 127) return 2;
    if (n <= 191) return 4;
    return 3;
}

int unit_price(int type, int army) {
    const int p = unitstats[type]._price;
    return p + p * (armystats[army].pricefraction - 100) / 100;
}

bool shieldgen_nearby(int tx, int ty, int team, bool ignore_shieldstatus) {
    for (int y = std::max(ty - 3, 0); y <= ty + 3 && y < worldmap.h; ++y)
        for (int x = std::max(tx - 3, 0); x <= tx + 3 && x < worldmap.l; ++x) {
            if (std::abs(x - tx) + std::abs(y - ty) > 3 || (x == tx && y == ty)) continue;
            const _unit* u = unit_of_reference(any_unit_here(x, y));
            if (!u || u->owner < 0 || u->type < 0 || u->type >= NUM_UNITS) continue;
            if (player[u->owner].team == team && unitstats[u->type].name == "Shield Generator" &&
                (u->shielding || ignore_shieldstatus))
                return true;
        }
    return false;
}

void _unit::create(int utype, int tx, int ty, int towner, int tnum) {
    const unitprops& t = unitstats[utype];
    const int army = player[towner].number;
    const _armystats& a = armystats[army];

    move = t._move;
    rangemin = t._rangemin;
    rangemax = t._rangemax;
    price = unit_price(utype, army);
    for (int k = 0; k < 3; ++k) {
        attack[k] = t._attack[k];
        resist[k] = short(t._resist[k] + a.resistfraction[k] - 100);
        if (t.attacktype != -1) attack[k] = short(attack[k] + a.attackfraction[k] - 100);
    }
    move = short(move + a.movemod);
    if (move <= 1) move = 2;
    rangemax = short(rangemax + a.rangemaxmod);

    attackdelay = 0;
    shielding = false;
    health = 10;
    x = short(tx * MAP_TILE_SIZE);
    y = short(ty * MAP_TILE_SIZE);
    rotation = 0;
    destx = desty = 0;
    tilex = short(tx);
    tiley = short(ty);
    set_reference(tx, ty, towner * 100 + tnum);

    type = short(utype);
    number = short(tnum);
    exists = 1;
    owner = short(towner);
    direction = 1;
    frame = 0;
    ready = 0;
    moving = 0;
    otherunit = -1;

    for (_loadedunit& l : load) {
        l.loaded = 0;
        l.type = -1;
        l.health = -1;
        l.subload[0].loaded = 0;
        l.subload[1].loaded = 0;
    }
    mlist.clear();
}

void _unit::do_move() {
    switch (direction) {
    case 1: x = short(x + 4); break;
    case 2: y = short(y + 4); break;
    case 3: y = short(y - 4); break;
    case 4: x = short(x - 4); break;
    }
    tilex = short(x / MAP_TILE_SIZE);
    tiley = short(y / MAP_TILE_SIZE);
}

void _unit::do_movement() {
    if (moving == 1) {
        rotation = angle(direction);
        if (otherunit == -1) {
            set_reference(tilex, tiley, -1);
        } else {
            set_reference(tilex, tiley, otherunit);
            worldmap.draw_tiles(tilex - worldmap.scroll_x, tiley - worldmap.scroll_y, 1, 1, true);
        }
        do_move();
        otherunit = short(reference_at(tilex, tiley));
        if (_unit* other = unit_of_reference(otherunit)) other->draw();
        set_reference(tilex, tiley, owner * 100 + number);
        if (x == destx * MAP_TILE_SIZE && y == desty * MAP_TILE_SIZE) {
            if (!mlist.empty()) mlist.erase(mlist.begin());
            moving = 0;
            if (!mlist.empty()) direction = short(mlist.front());
        }
        frame += 0.08f;
    }
    if (moving == 0 && !mlist.empty()) {
        const int d = mlist.front();
        destx = tilex;
        desty = tiley;
        switch (d) {
        case 1: ++destx; break;
        case 2: ++desty; break;
        case 3: --desty; break;
        case 4: --destx; break;
        }
        direction = short(d);
        moving = 1;
    }
    if (moving == 0) {
        rotation = angle(direction) + qv_rand() % 10 - 5;
        otherunit = -1;
    }
}

void _unit::kill() {
    health = 0;
    exists = 0;
    init_explode(tilex, tiley);
}

void _unit::set_tiles(int tx, int ty) {
    set_reference(tilex, tiley, -1);
    tilex = short(tx);
    tiley = short(ty);
    x = short(tx * MAP_TILE_SIZE);
    y = short(ty * MAP_TILE_SIZE);
    set_reference(tx, ty, owner * 100 + number);
}

void _unit::draw(bool increment_frame) {
    // A tile may name a slot that never held a unit: nothing to draw.
    if (type < 0 || type >= NUM_UNITS || owner < 0 || owner > 3) return;
    const unitprops& t = unitstats[type];
    bitmapdat& pics = units[type];
    const int sx = x - worldmap.scroll_x * MAP_TILE_SIZE + worldmap.offset_x;
    const int sy = y - worldmap.scroll_y * MAP_TILE_SIZE + worldmap.offset_y;
    const float alpha = translucent_units ? 0.3f : 1.0f;

    int s = direction * 2 - 2;
    const _tile* here = grid_tile(tilex, tiley);
    if (t.cancapture && here && here->is_building() && !here->is_unit_producing() && !here->is_HQ() &&
        pics.size > 8)
        s = 8;
    if (t.healthdrawhack) s += 10 * std::max(rounded_health(health) / 2 - 1, 0);
    if (attackdelay > 0) s += 8;

    if (moving == 1) {
        switch (t.moveparticle) {
        case 1: create_particle(x + 16, y + 27, 1); break;
        case 3:
            create_particle(x + 16, y + 11, 3);
            create_particle(x + 16, y + 11, 3);
            break;
        case 4:
            for (int i = 0; i < 2; ++i) {
                const int px = x + 15 + qv_rand() % 10;
                const int py = y + 23 + qv_rand() % 10;
                create_particle(px, py, 4);
            }
            break;
        }
    } else {
        while (rotation < 0) rotation += 256;
        while (rotation > 255) rotation -= 256;
        direction = short(angle_direction(rotation));
    }

    if (increment_frame) {
        frame += 0.04f;
        if (frame >= 2) frame -= 2;
    }

    if (health < 5 && t.movetype != 0 && t.movetype != 4 && int(frame / 0.04f) % 2 == 0) {
        create_particle(x + 18, y + 15, 2);
        if (health < 3) create_particle(x + 18, y + 15, 2);
    }

    const ol::Rgba base(player[owner].tintcolor, 100);
    ol::Rgba color = base;
    int image = s;
    if (ready == 1 && canmove)
        image = s + int(frame);
    else if (ready != 1)
        color = ol::Rgba(0, 0, 0, 100).MixWith(base, 0.5f);
    buffer_rotate_tinted_sprite(pics.bmp(image), sx + 16, sy + 16, rotation - angle(direction), color, alpha);

    const int team = player[owner].team;
    if (t.name == "Shield Generator") {
        shielding = !shieldgen_nearby(tilex, tiley, team, true);
    } else if (shieldgen_nearby(tilex, tiley, team, false)) {
        const float glow = (float(qv_rand() % 5) / 20 + 0.5f) * alpha;
        const int cx = (tilex - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x + 16;
        const int cy = (tiley - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y + 16;
        buffer_circlefill_gradient(cx, cy, 16, ol::Rgba(1.0f, 1.0f, 1.0f, glow), ol::Rgba(0.0f, 0.0f, 0.0f, 0.0f));
    }

    const int shown = rounded_health(health);
    if (shown <= 9) {
        char num[16];
        std::snprintf(num, sizeof num, "%-1d", shown);
        buffer_textout_ex(normal, num, sx + 25, sy + 22, makecol(255, 255, 255), 1.0f);
    }
}
