/*
 * Runs short effects that each live for a counted number of ticks. create_particle() sets one up
 * by its kind and puts it at the front of p_effects; do_particles() then moves, draws and finally
 * erases it. Since moving comes before drawing, draw() sees life from one below its starting value
 * down to 0, and sizes, colours and opacities are worked out from that. Some kinds spawn others
 * while being drawn; these land in front of the walk and get their first turn on the next pass.
 */
#include "present/particle.h"

#include <cmath>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/random.h"
#include "present/draw.h"

// draw() can add particles while do_particles() is walking the container, so insertion must leave
// iterators valid, as a list does.
std::list<_particle> p_effects;

namespace {

// A whole number below m, returned as a float so that dividing by 10 keeps the fraction: 17
// becomes 1.7.
float roll(int m) { return float(qv_look_rand() % m); }

}  // namespace

void _particle::create(int _x, int _y, int _type, int _color, std::string _text) {
    x = float(_x);
    y = float(_y);
    type = short(_type);
    color = _color;
    text = std::move(_text);
    const float s1 = qv_look_rand() % 2 ? 1.0f : -1.0f;
    const float s2 = qv_look_rand() % 2 ? 1.0f : -1.0f;
    // Kinds that set no speed below therefore stay where they were created.
    xv = yv = xa = ya = 0;
    // A random velocity of up to (m - 1) / 10 pixels a tick on each axis.
    auto scatter = [&](int m) {
        xv = roll(m) / 10 * s1;
        yv = roll(m) / 10 * s2;
    };
    switch (type) {
    case PARTICLE_SPARK:
        scatter(30);
        life = 8;
        break;
    case PARTICLE_DUST:
        scatter(5);
        // The scatter gives at most 0.4 either way, so yv ends between -0.9 and -0.1 and dust
        // always rises.
        yv -= 0.5f;
        life = 10;
        break;
    case PARTICLE_SMOKE:
        xv = roll(5) / 10 * s1;
        yv = roll(2) / 10 * s1;
        // The upward pull cancels even the fastest downward start, 0.1, after five ticks.
        ya = -0.02f;
        life = 25;
        break;
    case PARTICLE_GLINT:
        scatter(6);
        life = 10;
        break;
    case PARTICLE_SPRAY:
        scatter(5);
        life = 30;
        break;
    case PARTICLE_SHRAPNEL:
        xv = (roll(12) + 3) * s1;
        life = 20;
        break;
    case PARTICLE_SCREEN_TEXT: life = 50; break;
    case PARTICLE_FLASH: life = 25; break;
    case PARTICLE_BEAM: life = 16; break;
    case PARTICLE_BLAST: life = 6; break;
    case PARTICLE_CASH:
        yv = -1.5f;
        life = 50;
        break;
    case PARTICLE_FLAME: {
        const int c = qv_look_rand() % 3;
        // Flames pick red, orange or yellow themselves and ignore the colour passed in.
        color = c == 0 ? makecol(255, 0, 0) : c == 1 ? makecol(255, 128, 0) : makecol(255, 255, 0);
        xv = roll(20) / 10 - 1;
        yv = roll(10) / 10 + 0.25f;
        // A flame starts downwards at 0.25 to 1.15, and this pull of at least 0.3 a tick turns it
        // upwards within its five ticks.
        ya = -0.3f - roll(10) / 10;
        life = 5;
        break;
    }
    // The length fits the explosion frames: draw() turns life 51 to 0 into frames 1 to 26, two
    // ticks each.
    case PARTICLE_NUKE: life = 52; break;
    case PARTICLE_REPAIR:
        yv = -1;
        life = 50;
        break;
    case PARTICLE_CAPTURE: life = 50; break;
    case PARTICLE_SCREEN_ICON:
        xv = (roll(20) + 10) / 10 * s1;
        yv = (roll(20) + 10) / 10 * s2;
        life = 100;
        break;
    default: life = 1; break;  // unknown kinds show nothing and end at once
    }
    exists = 1;
}

void _particle::move() {
    // Speed changes before position, so acceleration already counts in the first tick. A particle
    // whose life runs out here is still drawn once more before do_particles() erases it.
    xv += xa;
    x += xv;
    yv += ya;
    y += yv;
    --life;
    if (life <= 0) exists = 0;
}

void _particle::draw() {
    const int sx = int(x) - worldmap.scroll_x * MAP_TILE_SIZE + worldmap.offset_x;
    const int sy = int(y) - worldmap.scroll_y * MAP_TILE_SIZE + worldmap.offset_y;
    // The two screen kinds hold screen positions, so the world conversion above says nothing about
    // whether they are visible. For the others, leaving here also skips what their case would do
    // beyond its own spot: a blast out of view leaves no smoke, and a nuke out of view does not
    // whiten the screen.
    if (type != PARTICLE_SCREEN_TEXT && type != PARTICLE_SCREEN_ICON && !(sx > -10 && sx <= 649 && sy > -10 && sy <= 609)) return;
    const int white = makecol(255, 255, 255);
    // Sizes step in whole pixels; opacities fade smoothly.
    const float l = float(life);
    switch (type) {
    // Whole-number division gives radius 0 at life 7 and 6, 1 from 5 to 1, and 2 at 0.
    case PARTICLE_SPARK: buffer_circlefill(sx, sy, float((10 - life) / 5), color, 1.0f); break;
    case PARTICLE_DUST: buffer_circlefill(sx, sy, float((10 - life) / 5 + 1), makecol(192, 192, 192), l * 0.3f); break;
    case PARTICLE_SMOKE: buffer_circlefill(sx, sy, float((25 - life) / 5), color, l / 15); break;
    case PARTICLE_GLINT: buffer_putpixel(sx, sy, white, 0.6f); break;
    case PARTICLE_SPRAY: buffer_putpixel(sx, sy, makecol(170, 170, 255), 1.0f); break;
    case PARTICLE_SHRAPNEL:
        buffer_putpixel(sx, sy, color, 1.0f);
        // Every fifth tick the arms are upright instead of diagonal, which makes the piece
        // twinkle.
        if (life % 5 == 0) {
            buffer_putpixel(sx + 1, sy, color, 1.0f);
            buffer_putpixel(sx - 1, sy, color, 1.0f);
            buffer_putpixel(sx, sy + 1, color, 1.0f);
            buffer_putpixel(sx, sy - 1, color, 1.0f);
        } else {
            buffer_putpixel(sx + 1, sy + 1, color, 1.0f);
            buffer_putpixel(sx - 1, sy - 1, color, 1.0f);
            buffer_putpixel(sx - 1, sy + 1, color, 1.0f);
            buffer_putpixel(sx + 1, sy - 1, color, 1.0f);
        }
        break;
    case PARTICLE_SCREEN_TEXT: buffer_textout_ex(big, text, int(x), int(y), color, l / 50); break;
    case PARTICLE_FLASH: buffer_circlefill(sx, sy, float((25 - life) * 3), white, l / 25); break;
    case PARTICLE_BEAM: {
        const int cx = sx + 16, cy = sy + 16;
        // The beam widens, then narrows: w is 2 at life 15, 14 at 9, 16 at 8, and back to 0 at the
        // end.
        const int w = life > 8 ? (16 - life) * 2 : life * 2;
        buffer_rectfill(cx - w, 0, cx + w, cy, white, 1.0f);
        buffer_circlefill(cx, cy, float(w), white, 1.0f);
        break;
    }
    case PARTICLE_BLAST:
        buffer_circlefill(sx, sy, l, makecol(220 - 20 * life, 0, 0), 0.5f);
        // Each tick of the blast leaves a puff of smoke behind, in world pixels like the blast
        // itself.
        create_particle(int(x), int(y), PARTICLE_SMOKE);
        break;
    case PARTICLE_CASH: buffer_textout_ex(big, "$", sx, sy, makecol(0, 0, 0), l / 50); break;
    case PARTICLE_FLAME: {
        buffer_additive_circlefill(sx, sy, 3, color, l / 5);
        const int ry = qv_look_rand() % 16 - 8;
        const int rx = qv_look_rand() % 16 - 8;
        buffer_putpixel(sx + rx, sy + ry, color, l / 4);
        break;
    }
    case PARTICLE_NUKE:
        // The opacity comes to life / 52, so the white starts almost solid and clears steadily.
        buffer_rectfill(0, 0, 800, 600, white, 1 - (52 - l) / 52);
        nukeboom.draw(26 - life / 2, sx - 112, sy - 200, 1.0f);
        break;
    case PARTICLE_REPAIR: glb.draw(38, sx, sy, l / 50); break;
    case PARTICLE_CAPTURE: {
        for (int k = 0; k < 4; ++k) {
            const double a = life / 18 + k * M_PI / 2;
            // The four discs sit a quarter turn apart at a radius of half the remaining life, so
            // they close in from about 24 pixels to the centre.
            buffer_circlefill(sx + int(std::cos(a) * life * 0.5), sy + int(std::sin(a) * life * 0.5), 5, color, 0.7f);
        }
        const int ry = qv_look_rand() % 32 - 16;
        const int rx = qv_look_rand() % 32 - 16;
        create_particle(int(x) + rx, int(y) + ry, PARTICLE_DUST);
        break;
    }
    case PARTICLE_SCREEN_ICON: {
        float a = 1;
        // Fades in from life 99 to 61, stays solid from 60 to 41, then fades out over the last 40.
        if (life > 60)
            a = (100 - l) / 40;
        else if (life <= 40)
            a = l / 40;
        glb.draw(40, int(x), int(y), a);
        break;
    }
    default: break;
    }
}

void create_particle(int x, int y, int type, int color, std::string text) {
    // With particles switched off nothing is ever queued, so callers need not test the setting.
    if (global.particles == 0) return;
    _particle p;
    p.create(x, y, type, color, std::move(text));
    p_effects.push_front(std::move(p));
}

void create_particle(int x, int y, int type) {
    create_particle(x, y, type, type == PARTICLE_SMOKE ? makecol(128, 128, 128) : makecol(255, 255, 255), "");
}

void do_particles() {
    const bool scrolling = game && game->state == SCROLLING;
    for (auto it = p_effects.begin(); it != p_effects.end();) {
        // While the view scrolls, a cash sign is neither moved nor drawn and its life stands
        // still, so it plays in full afterwards.
        if (!(it->type == PARTICLE_CASH && scrolling)) {
            it->move();
            it->draw();
        }
        if (it->exists == 0)
            it = p_effects.erase(it);
        else
            ++it;
    }
}

void clear_particles() { p_effects.clear(); }
