// The world model drawn into the draw queue: tiles, units and the editor's
// starting units. Members of core types are defined here; core never calls them.
#include <algorithm>
#include <cstdio>

#include "core/logic.h"
#include "core/map.h"
#include "core/mapunit.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/unloadables.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/draw.h"
#include "present/draw_map.h"
#include "present/particle.h"

// ---------------------------------------------------------------------------
// Tiles

namespace {

// A set number outside the listed cases falls back to the shoal pictures, so callers get a real
// set whatever a map holds.
bitmapdat& tile_set(int set) {
    switch (set) {
    case TILES_LAND: return land;
    case TILES_RIVER: return river;
    case TILES_SEA: return sea;
    case TILES_SHOAL: return shoal;
    case TILES_BUILDINGS: return buildings;
    case TILES_SPECIAL: return special;
    default: return shoal;
    }
}

int height_of(bitmapdat& set, int i) { return set.bmp(i)->Height(); }

// The tile under the mouse; off-view positions round toward the top left.
int mouse_tile(int m, int offset, int scroll) {
    int t = scroll + (m - offset) / MAP_TILE_SIZE;
    // Integer division truncates toward zero, so a pointer 5 pixels left of the offset would
    // divide to 0 and claim the first tile in view; the decrement turns that into -1.
    if (m < offset) --t;
    return t;
}

}  // namespace

void _tile::draw(int sx, int sy) {
    // The search of animated_tiles runs only when the tile's picture has changed since the last
    // draw, and its result is cached in animated (-1 for a still picture). A tile drawn before
    // init_tile_animations fills the list therefore stays still until its set or number changes.
    if (set != oldset || number != oldnum) {
        animframe = 0;
        oldset = set;
        oldnum = number;
        animated = -1;
        for (size_t i = 0; i < animated_tiles.size(); ++i)
            if (animated_tiles[i].set == set && animated_tiles[i].num == number) {
                animated = short(i);
                break;
            }
    }

    bitmapdat& pics = tile_set(set);
    if (animated >= 0 && size_t(animated) < animated_tiles.size()) {
        const animtiles& a = animated_tiles[size_t(animated)];
        // The animation advances per draw, not by time: at a frameinc of 0.1 each frame lasts
        // about ten draws.
        animframe += a.frameinc;
        if (int(animframe) >= a.framenum) animframe = 0;
        ol::Bitmap* b = pics.bmp(number);
        // Frames lie side by side in one picture, so the frame number selects the source column. A
        // picture taller than a tile is moved up by the excess to keep its foot on the cell's
        // bottom edge.
        buffer_blit_clipped(b, sx, sy + b->Height() - MAP_TILE_SIZE, int(animframe) * MAP_TILE_SIZE, 0, MAP_TILE_SIZE,
                            b->Height(), 1.0f);
    } else if (set == TILES_BUILDINGS) {
        buffer_draw_sprite(land.bmp(3), sx, sy + MAP_TILE_SIZE - height_of(land, 2), 1.0f);
        ol::Bitmap* b = pics.bmp(number);
        // Only owners 0..3 may index player; a building with another owner is drawn in its own
        // colours.
        if (owner < 0 || owner > 3) {
            buffer_draw_sprite(b, sx, sy + MAP_TILE_SIZE - b->Height(), 1.0f);
        } else {
            ol::Rgba tint(player[owner].tintcolor, 150);
            // Building 0 pulses with white. draw_tiles holds HQglow within 0..150, so the weight
            // runs from 0 to about 0.59.
            if (number == 0) tint = tint.MixWith(ol::Rgba(255, 255, 255, 255), HQglow / 255.0f);
            buffer_draw_tinted_sprite(b, sx, sy, tint, 1.0f);
        }
    } else {
        ol::Bitmap* b = pics.bmp(number);
        buffer_draw_sprite(b, sx, sy + MAP_TILE_SIZE - b->Height(), 1.0f);
    }

    if (burning) {
        // Steps through glb pictures 29, 30 and 31, about five draws each.
        burnframe += 0.2f;
        if (burnframe >= 3) burnframe = 0;
        glb.draw(29 + int(burnframe), sx, sy, 0.7f);
        if (qv_look_rand() % 2 == 0) {
            // Particles take map pixels, not the screen position sx, sy. The two random calls sit
            // in separate statements because C++ leaves the evaluation order of function arguments
            // open, which would make the sequence compiler dependent.
            int px = x * MAP_TILE_SIZE + 16 + qv_look_rand() % 12 - 6;
            int py = y * MAP_TILE_SIZE + 16 + qv_look_rand() % 12 - 6;
            create_particle(px, py, PARTICLE_FLAME);
        }
    }
}

// The unit comes from the tile's own reference; the pointer argument is ignored. The marker is
// queued before the unit, so it lies underneath.
void _tile::draw_unit(int sx, int sy, _unit*) {
    const int mx = mouse_tile(input::mouse_x(), worldmap.offset_x, worldmap.scroll_x);
    const int my = mouse_tile(input::mouse_y(), worldmap.offset_y, worldmap.scroll_y);
    _unit* u = unit_of_reference(unit);
    if (!u) return;
    // With no game running, turn is -1 and matches none of the players 0..3.
    const int turn = game ? game->pturn : -1;
    const bool hover = mx == x && my == y && u->owner == turn && u->ready == 1 && u->canmove;
    const float alpha = translucent_units ? 0.3f : 1.0f;

    if (u->exists == 1) {
        if (u->moving == 1) return;  // the walking unit draws itself
        if (hover) {
            glb.draw(43, sx, sy, alpha);
        } else if (u->owner == turn && player[turn].controller == 0 && u->canmove && u->ready == 1) {
            // Marks the units that can still act, for a player whose controller is 0; under the
            // pointer, picture 43 takes the place of this one.
            glb.draw(42, sx, sy, alpha);
        }
        u->draw();
    } else if (!(game && game->state == TELEPORT_ANIMATION) && !ai_unit_animating) {
        // A unit whose exists is not 1 is still drawn here, except during the teleport animation
        // or while an AI unit is animating.
        u->draw();
    }
}

void _map::draw_tiles(bool showunits) {
    // Cells outside the map are skipped below, so this fill is what shows there. The grid starts
    // one cell left of and above the view, so a positive scroll offset opens no gap at those
    // edges.
    buffer_rectfill(0, 0, 640, 576, makecol(0, 50, 0), 1.0f);
    draw_tiles(-1, -1, 21, 19, showunits);
}

void _map::draw_tiles(int gridx, int gridy, int numx, int numy, bool showunits) {
    // The glow moves one step per call and turns round at 0 and 150. It is clamped before any tile
    // reads it.
    HQglow += HQglowdir;
    if (HQglow > 150) {
        HQglow = 150;
        HQglowdir = -HQglowdir;
    } else if (HQglow < 0) {
        HQglow = 0;
        HQglowdir = -HQglowdir;
    }
    // All tiles are queued before any unit; in a single pass, the next cell's ground or a tall
    // picture from the row below could cover a unit already queued.
    for (int pass = 0; pass < (showunits ? 2 : 1); ++pass)
        for (int i = gridy; i < gridy + numy; ++i)
            for (int j = gridx; j < gridx + numx; ++j) {
                const int tx = scroll_x + j, ty = scroll_y + i;
                if (tx < 0 || ty < 0 || tx >= MAP_MAX_L || ty >= MAP_MAX_H || !in_bounds(tx, ty)) continue;
                const int sx = j * MAP_TILE_SIZE + offset_x, sy = i * MAP_TILE_SIZE + offset_y;
                if (pass == 0)
                    tile[tx][ty].draw(sx, sy);
                else
                    tile[tx][ty].draw_unit(sx, sy, nullptr);
            }
}

void init_tile_animations() {
    struct TileSet {
        short number;
        bitmapdat* set;
    };
    const TileSet sets[] = {{TILES_LAND, &land},      {TILES_RIVER, &river},         {TILES_SEA, &sea},
                            {TILES_SHOAL, &shoal},    {TILES_BUILDINGS, &buildings}, {TILES_SPECIAL, &special}};
    for (const TileSet& t : sets) {
        // Needs the picture sets loaded, since their sizes and widths are read here. Each call
        // appends to animated_tiles without clearing it.
        set_tile_picture_count(t.number, t.set->size);
        for (int i = 0; i < t.set->size; ++i) {
            int w = t.set->b[size_t(i)]->Width();
            // Frames are 32 wide, so 64 is the least width that holds two; a 96 wide picture gives
            // three frames.
            if (w >= 64) animated_tiles.push_back(animtiles{t.number, short(i), short(w / 32), 0.1f});
        }
    }
}


// ---------------------------------------------------------------------------
// Units

void _unit::draw(bool increment_frame) {
    // A tile may name a slot that never held a unit: nothing to draw.
    if (type < 0 || type >= NUM_UNITS || owner < 0 || owner > 3) return;
    const unitprops& t = unitstats[type];
    bitmapdat& pics = units[type];
    // x and y are map pixels, which lets a walking unit stand between tiles; the scroll is in
    // whole tiles and the offset in pixels.
    const int sx = x - worldmap.scroll_x * MAP_TILE_SIZE + worldmap.offset_x;
    const int sy = y - worldmap.scroll_y * MAP_TILE_SIZE + worldmap.offset_y;
    const float alpha = translucent_units ? 0.3f : 1.0f;

    // Each direction has two pictures: direction 1 starts at 0, direction 2 at 2. The later steps
    // shift this base to other blocks of the set.
    int s = direction * 2 - 2;
    const _tile* here = grid_tile(tilex, tiley);
    if (t.cancapture && here && here->is_building() && !here->is_unit_producing() && !here->is_HQ() &&
        pics.size > 8)
        s = 8;
    // Ten pictures per health step: a rounded health of 5 gives 5 / 2 - 1 = 1 and adds 10, while 1
    // would give -1 and is held at 0.
    if (t.healthdrawhack) s += 10 * std::max(rounded_health(health) / 2 - 1, 0);
    if (attackdelay > 0) s += 8;

    if (moving == 1) {
        switch (t.moveparticle) {
        case PARTICLE_DUST: create_particle(x + 16, y + 27, PARTICLE_DUST); break;
        case PARTICLE_GLINT:
            create_particle(x + 16, y + 11, PARTICLE_GLINT);
            create_particle(x + 16, y + 11, PARTICLE_GLINT);
            break;
        case PARTICLE_SPRAY:
            for (int i = 0; i < 2; ++i) {
                const int px = x + 15 + qv_look_rand() % 10;
                const int py = y + 23 + qv_look_rand() % 10;
                create_particle(px, py, PARTICLE_SPRAY);
            }
            break;
        }
    } else {
        while (rotation < 0) rotation += 256;
        while (rotation > 255) rotation -= 256;
        // The loops above have brought rotation into 0..255, 256 being a full turn, so -64 becomes
        // 192. A moving unit skips this and keeps the direction it has.
        direction = short(angle_direction(rotation));
    }

    if (increment_frame) {
        // frame stays below 2 and selects one of the two pictures, about 25 draws each. Callers
        // pass false to redraw without advancing it.
        frame += 0.04f;
        if (frame >= 2) frame -= 2;
    }

    // The parity test lets smoke out on roughly every second animation step; below 3 health the
    // amount doubles.
    if (health < 5 && t.movetype != 0 && t.movetype != 4 && int(frame / 0.04f) % 2 == 0) {
        create_particle(x + 18, y + 15, PARTICLE_SMOKE);
        if (health < 3) create_particle(x + 18, y + 15, PARTICLE_SMOKE);
    }

    const ol::Rgba base(player[owner].tintcolor, 100);
    ol::Rgba color = base;
    int image = s;
    // Only a unit that is ready and can move is animated. One that is not ready is tinted halfway
    // to black, and one that is ready but cannot move keeps its colour and stands still.
    if (ready == 1 && canmove)
        image = s + int(frame);
    else if (ready != 1)
        color = ol::Rgba(0, 0, 0, 100).MixWith(base, 0.5f);
    // The picture already faces its direction, so only the remaining angle is turned, about the
    // middle of the tile.
    buffer_rotate_tinted_sprite(pics.bmp(image), sx + 16, sy + 16, rotation - angle(direction), color, alpha);

    const int team = player[owner].team;
    // Drawing also updates game state here: the generator's shielding flag is set on each draw.
    // The unit is recognised by its name text, so renaming it in the unit data would disable this.
    if (t.name == "Shield Generator") {
        shielding = !shieldgen_nearby(tilex, tiley, team, true);
    } else if (shieldgen_nearby(tilex, tiley, team, false)) {
        // The random part makes the glow flicker between 0.5 and 0.7, before alpha. It is centred
        // on the unit's tile rather than on its pixel position.
        const float glow = (float(qv_look_rand() % 5) / 20 + 0.5f) * alpha;
        const int cx = (tilex - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x + 16;
        const int cy = (tiley - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y + 16;
        buffer_circlefill_gradient(cx, cy, 16, ol::Rgba(1.0f, 1.0f, 1.0f, glow), ol::Rgba(0.0f, 0.0f, 0.0f, 0.0f));
    }

    const int shown = rounded_health(health);
    if (shown <= 9) {
        char num[16];
        std::snprintf(num, sizeof num, "%-1d", shown);
        // In the unit's own bottom-right corner on a dark plate, measured at every
        // window size: the numbers of neighbours never touch or run together.
        const double f = window_scale();
        // The font measures in window pixels while the queue takes logical ones: at a scale of
        // 1.28, a width of 16 becomes 12.
        const int w = int(normal.Width(num) / f), h = int(normal.Height(num) / f);
        const int nx = sx + MAP_TILE_SIZE - 2 - w, ny = sy + MAP_TILE_SIZE - 1 - h;
        buffer_rectfill(nx - 2, ny, sx + MAP_TILE_SIZE - 1, sy + MAP_TILE_SIZE - 1, makecol(0, 0, 0), 0.5f);
        buffer_textout_ex(normal, num, nx, ny, makecol(255, 255, 255), 1.0f);
    }
}

// ---------------------------------------------------------------------------
// The editor's starting units

int editor_color(int plyr) {
    switch (plyr) {
    case 0: return makecol(255, 0, 0);
    case 1: return makecol(0, 0, 255);
    case 2: return makecol(0, 200, 0);
    case 3: return makecol(150, 150, 0);
    default: return makecol(0, 0, 0);
    }
}

void draw_units(int scrollx, int scrolly) {
    for (int i = 0; i < MAX_MAP_UNITS; ++i) {
        const setunit& u = mapunit[i];
        if (u.exist != 1) continue;
        // Positions are in tiles; subtracting the scroll then gives a cell inside the view.
        if (u.x < scrollx || u.x >= scrollx + XTILES || u.y < scrolly || u.y >= scrolly + YTILES) continue;
        draw_unit(i, (u.x - scrollx) * MAP_TILE_SIZE, (u.y - scrolly) * MAP_TILE_SIZE);
    }
}

void draw_unit(int num, int x, int y) {
    if (num < 0 || num >= MAX_MAP_UNITS) return;
    const setunit& u = mapunit[num];
    // The type indexes the picture sets, so an entry with an unknown type draws nothing.
    if (u.type < 0 || u.type >= NUM_UNITS) return;
    buffer_draw_tinted_sprite(units[u.type].bmp(0), x, y, ol::Rgba(editor_color(u.player), 150), 1.0f);
}
