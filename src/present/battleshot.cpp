/*
 * Animates the firing phase of a battle. An attack is split into single shots that are appended to
 * bshot with growing delays; each tick then moves them, extends their trails and queues the
 * drawing. A landed shot is only marked as gone, and the list is emptied on the first tick that
 * finds none alive. The draw queue keeps pointers into bshot, so it must be replayed before the
 * list grows or is cleared.
 */
#include "present/battleshot.h"

#include <cmath>

#include "core/battle.h"
#include "core/hooks.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/unloadables.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/random.h"
#include "present/draw.h"
#include "present/particle.h"
#include "present/scrolling.h"
#include "present/sound.h"

std::vector<_battleshot> bshot;

namespace {

constexpr int SMOKE = 2, SPARK = 9, BIG_BOOM = 12;
constexpr int HIT_SOUND = 21;
constexpr int MISSILE = 7, SHELL = 2;
constexpr int MISSILE_PICTURE = 37;
constexpr double PI = 3.14159265358979323846;

// How each shot type flies and looks. vdiv divides the distance into the
// velocity; lift is the upward start of a shell, ya its fall.
struct shot_kind {
    int origin_particle;  // -1 none
    bool white_flash;
    float vdiv, lift, ya;
    short striplen, time;
    ol::Rgba start, end;
};

// Indexed by shot type. In each row time equals vdiv, so the steps add up to the whole distance:
// 100 pixels at vdiv 20 are 5 a tick for 20 ticks.
const shot_kind kinds[] = {
    {-1, false, 10, 0, 0, 3, 10, {1.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
    {SMOKE, true, 5, 0, 0, 3, 5, {1.f, 1.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
    {SMOKE, false, 20, -9, 0.9f, 3, 20, {1.f, 1.f, 1.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
    {SMOKE, false, 20, -9, 0.9f, 20, 20, {1.f, 1.f, 1.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
    {-1, false, 10, 0, 0.225f, 2, 10, {.8f, .8f, .8f, 1.f}, {.8f, .8f, .8f, 1.f}},
    {-1, false, 30, 0, 0, 10, 30, {1.f, 1.f, 1.f, .9f}, {1.f, 1.f, 1.f, 0.f}},
    {SMOKE, false, 20, 0, 0, 5, 20, {1.f, 1.f, 0.f, 1.f}, {1.f, 0.f, 0.f, .5f}},
    {SMOKE, false, 40, -9, 0.45f, 3, 40, {1.f, 1.f, 1.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
    {-1, false, 5, 0, 0, 6, 5, {1.f, 1.f, 1.f, .9f}, {1.f, 1.f, 1.f, 0.f}},
};
constexpr int SHOT_KINDS = int(sizeof kinds / sizeof kinds[0]);

// What a shot leaves where it lands.
void leave_mark(const _battleshot& s) {
    const int x = int(s.x), y = int(s.y);
    switch (s.type) {
    case 2: create_particle(x, y + 6, SPARK); break;
    case 4:
        for (int i = 0; i < 3; ++i) {
            const int ry = qv_look_rand() % 7;
            const int rx = qv_look_rand() % 8 - 4;
            create_particle(x + rx, y - ry, SPARK);
        }
        break;
    case 5: create_particle(x, y, SPARK); break;
    case 7: create_particle(x, y, BIG_BOOM); break;
    default: break;
    }
}

void move(_battleshot& s) {
    // Played on the first move rather than at creation, so a delayed shot is heard when it starts.
    if (!s.playedsound) {
        play_sound(s.sound);
        s.playedsound = true;
    }
    --s.time;
    // The position moves before the velocity changes, so the first step uses the starting velocity
    // unaltered.
    s.x += s.xv;
    s.y += s.yv;
    s.xv += s.xa;
    s.yv += s.ya;
}

ol::Vec2D screen_point(const _battleshot& s) {
    // Scrolling counts whole tiles and the offset pixels. Trail points are converted once, when
    // added, so a scroll in mid-flight leaves the older ones where they were.
    return ol::Vec2D(s.x - float(worldmap.scroll_x * MAP_TILE_SIZE) + float(worldmap.offset_x),
                     s.y - float(worldmap.scroll_y * MAP_TILE_SIZE) + float(worldmap.offset_y));
}

}  // namespace

std::vector<_loc> bulletpoints(_unit* a, _unit*) {
    // Eight pixels from (16, 16) towards one side: 2 is down, 3 up, 4 left, and any other
    // direction right.
    switch (a->direction) {
    case 2: return {_loc{16, 24}};
    case 3: return {_loc{16, 8}};
    case 4: return {_loc{8, 16}};
    default: return {_loc{24, 16}};
    }
}

void create_battleshot(int type, int ox, int oy, int tx, int ty, int delay, int sound) {
    // The velocity is computed from the shifted origin, so the jitter moves the start but not the
    // landing point.
    ox += qv_look_rand() % 6 - 3;
    oy += qv_look_rand() % 6 - 3;
    _battleshot s;
    s.type = short(type);
    s.delay = short(delay);
    s.sound = sound;
    s.x = float(ox);
    s.y = float(oy);
    s.dx = float(tx);
    s.dy = float(ty);
    s.exists = true;
    s.playedsound = false;
    s.time = 10;
    // An unknown type stays where it is and ends after its ten ticks.
    if (type >= 0 && type < SHOT_KINDS) {
        const shot_kind& k = kinds[type];
        if (k.white_flash)
            create_particle(ox, oy, k.origin_particle, makecol(255, 255, 255), "");
        else if (k.origin_particle != -1)
            create_particle(ox, oy, k.origin_particle);
        s.xv = float(tx - ox) / k.vdiv;
        // Lift and fall nearly cancel: over 20 ticks a type 2 shot gains -9 * 20 + 0.9 * 190 = -9,
        // ending nine pixels above its target.
        s.yv = float(ty - oy) / k.vdiv + k.lift;
        s.ya = k.ya;
        s.striplen = k.striplen;
        s.time = k.time;
        s.start = k.start;
        s.end = k.end;
    }
    bshot.push_back(s);
}

bool do_battleshots() {
    bool none = true;
    for (_battleshot& s : bshot) {
        if (!s.exists) continue;
        // A waiting shot counts as alive too, so the phase cannot end before it has flown.
        none = false;
        if (s.delay > 0) {
            --s.delay;
            continue;
        }
        move(s);
        const ol::Vec2D p = screen_point(s);
        // Dropping the oldest point first caps the trail: with striplen 3, four points become
        // three before the new one is added.
        if (s.strip.GetNumOfVertices() > s.striplen) s.strip.DeleteLast();
        s.strip.AddToBegin(p);
        if (s.time <= 0) {
            leave_mark(s);
            s.exists = false;
            play_sound(HIT_SOUND);
        }
        // The strip is passed by address. A shot that has just landed queues no trail, though a
        // missile's picture is still drawn below.
        if (s.exists && s.strip.GetNumOfVertices() > 1) buffer_linestrip(&s.strip, s.start, s.end);
        if (s.type == MISSILE) {
            // Angles count 255 to the circle, as the draw queue expects. Flying right gives 0 +
            // 64, about a quarter turn; straight down gives 63 + 64.
            const int r = int(std::atan2(s.yv, s.xv) * 255 / (2 * PI)) + 64;
            buffer_rotate_sprite(glb.bmp(MISSILE_PICTURE), int(p.x), int(p.y), r, 1.0f);
        }
    }
    // The tick on which the last shot lands still returns false; the next one clears the list and
    // returns true.
    if (none) bshot.clear();
    return none;
}

void create_attack_shots(_unit* a, _unit* d, int btype) {
    const std::vector<_loc> points = bulletpoints(a, d);
    const int n = btype == MISSILE ? 1 : rounded_health(a->health);
    const bool spread = btype == SHELL && unitstats[a->type].blastradius > 0;
    for (int i = 0; i < n; ++i) {
        const _loc& m = points[size_t(qv_look_rand()) % points.size()];
        int xoff = 0, yoff = 0;
        if (spread) {
            xoff = qv_look_rand() % 42 - 21;
            yoff = qv_look_rand() % 42 - 21;
        }
        // The delay grows by three ticks per shot, so the third starts after six. Adding 16 aims
        // at the target's tile centre before any spread.
        create_battleshot(btype, a->tilex * MAP_TILE_SIZE + m.x, a->tiley * MAP_TILE_SIZE + m.y,
                          d->tilex * MAP_TILE_SIZE + 16 + xoff, d->tiley * MAP_TILE_SIZE + 16 + yoff, 3 * i,
                          unitstats[a->type].attacksound);
    }
}

void install_battle_presentation() {
    // These three hooks are not touched by install_core_hooks(), so the two installers can run in
    // either order.
    core_hooks.scroll_to = scroll_to_location;
    core_hooks.fire = create_attack_shots;
    core_hooks.shots = do_battleshots;
}
