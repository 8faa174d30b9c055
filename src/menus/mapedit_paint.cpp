// The painting screen of the map editor: the view, the palette, the command
// bar, and the modes that take over its tick (AI profile, resize, copying).
#include <cstring>

#include "core/map.h"
#include "core/mapunit.h"
#include "core/ostrel.h"
#include "menus/fileselect.h"
#include "menus/mapedit.h"
#include "menus/mapedit_parts.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/draw_map.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/sound.h"

// The palette's buttons, one page of them. The size must match kPaletteButtons, which bounds the
// loops over this array.
_button selection[18];

namespace {

constexpr int kPaintSound = 14;
constexpr int kPaletteButtons = 18;
// Both the drawing of the minimap and minimap_jump use this corner, so that a press lands on the
// tile shown there.
constexpr int kMinimapX = 645, kMinimapY = 447;

// Command and category buttons in the option array.
enum {
    OPT_PAGE_DOWN = 0,
    OPT_PAGE_UP = 1,
    OPT_LAND = 20,
    OPT_RIVER = 21,
    OPT_SEA = 22,
    OPT_SAVE = 23,
    OPT_NAME = 24,
    OPT_BACK = 25,
    OPT_BUILDINGS = 26,
    OPT_UNITS = 27,
    OPT_CHECK = 28,
    OPT_SHOAL = 29,
    OPT_AI = 30,
    OPT_RESIZE = 31,
    OPT_COPY = 32,
    // The highest index of the command buttons. The hit array in run_commands has 34 places to
    // hold it and must grow with it.
    OPT_SPECIAL = 33,
};

struct command_button {
    int index;
    const char* caption;
    int x, y, w, h;
    // run_commands opens this palette for an index that its switch has no case for.
    int category;  // the palette it opens, -1 for a command
};

// In the order they are checked.
const command_button kCommands[] = {
    {OPT_LAND, "Land", 645, 300, 150, 15, TILES_LAND},
    {OPT_RIVER, "River", 645, 320, 150, 15, TILES_RIVER},
    {OPT_SEA, "Sea", 645, 340, 150, 15, TILES_SEA},
    {OPT_SHOAL, "Shoal", 645, 360, 150, 15, TILES_SHOAL},
    {OPT_BUILDINGS, "Buildings", 645, 380, 150, 15, TILES_BUILDINGS},
    {OPT_SPECIAL, "Special", 645, 400, 150, 15, TILES_SPECIAL},
    {OPT_UNITS, "Units", 645, 420, 150, 15, PALETTE_UNITS},
    {OPT_BACK, "Back", 5, 582, 70, 15, -1},
    {OPT_CHECK, "Check", 110, 582, 70, 15, -1},
    {OPT_AI, "AI", 185, 582, 70, 15, -1},
    {OPT_RESIZE, "Resize", 290, 582, 70, 15, -1},
    {OPT_COPY, "Copy Tiles", 365, 582, 70, 15, -1},
    {OPT_NAME, "Name", 470, 582, 80, 15, -1},
    {OPT_SAVE, "Save", 555, 582, 80, 15, -1},
};

int white() { return makecol(255, 255, 255); }

ol::Rgba editor_tint(int plyr) { return ol::Rgba(editor_color(plyr), 150); }

// What the painting screen keeps between ticks.
struct paint_state {
    // 1 makes the next tick set up the buttons and the palette again. It is set on leaving for the
    // map check or the start screen, but not for a save, so the palette stays as it was.
    int drawfirst = 1;
    int set = TILES_LAND;
    // The page of the palette, from 0; its first button shows item t * 18.
    int t = 0;
    // The chosen item, -1 for none. Its meaning depends on set: a picture number for tiles and
    // buildings, four times the type plus the player for units. A change of set therefore has to
    // clear it.
    int selected = -1;
    int owner = -1;
    // The view's position in fractions of a tile. worldmap.scroll_x and scroll_y hold the whole
    // part, and code that moves the view must set both pairs.
    float scrx = 0, scry = 0;
    int ai_select = 0;
    int resize_select = 0;
    // Set on leaving for the map check, so that build_screen brings back the same palette page and
    // selection.
    int gone_to_mapcheck = 0;
    copy_mode copy;
};

paint_state& paint() {
    static paint_state s;
    return s;
}

int palette_items(int set) {
    if (set == PALETTE_UNITS) return 4 * NUM_UNITS;
    // Picture 0 comes in four player colours, the others in those four and a neutral one. Six
    // buildings make 4 + 5 * 5 = 29 items, which is 5 * 6 - 1.
    if (set == TILES_BUILDINGS) return buildings.size > 0 ? 5 * buildings.size - 1 : 0;
    return set_datafile(set)->size;
}

// The pages of the palette end here (for buildings not at its last item).
int page_limit(int set) {
    if (set == PALETTE_UNITS) return 4 * NUM_UNITS;
    if (set == TILES_BUILDINGS) return 4 * buildings.size;
    return set_datafile(set)->size;
}

// Building item n: the picture and its owner.
void building_item(int n, int& image, int& owner) {
    if (n <= 3) {
        image = 0;
        owner = n;
    } else {
        // Items 4 to 8 are picture 1 with owners -1 to 3, and item 9 starts picture 2: (9 - 4) / 5
        // + 1 = 2, with owner 5 % 5 - 1 = -1.
        image = (n - 4) / 5 + 1;
        owner = (n - 4) % 5 - 1;
    }
}

// The map view is the left 640 by 576 pixels; the palette lies to its right and the command bar
// below.
bool in_view(int mx, int my) { return mx >= 0 && my >= 0 && mx <= 639 && my <= 575; }

void build_screen(paint_state& s) {
    option[OPT_PAGE_DOWN].init(650, 256, 60, 20, "<", 0, white());
    option[OPT_PAGE_UP].init(730, 256, 60, 20, ">", 0, white());
    for (const command_button& c : kCommands) option[c.index].init(c.x, c.y, c.w, c.h, c.caption, 0, white());
    // Taken over from the map, or keyboard_scroll would see a difference and jump to the old
    // position.
    s.scrx = float(worldmap.scroll_x);
    s.scry = float(worldmap.scroll_y);
    // Back from the map check, the palette page and the selected item are kept. On other entries
    // the palette starts at the first page of land with nothing selected.
    if (s.gone_to_mapcheck) {
        draw_selection(s.set, s.t * kPaletteButtons);
        s.gone_to_mapcheck = 0;
    } else {
        draw_selection(TILES_LAND, 0);
        s.set = TILES_LAND;
        s.t = 0;
        s.selected = -1;
    }
    // A copy begun before leaving is given up, whichever way the screen is entered.
    s.copy.stage = COPY_OFF;
    input::position_mouse(320, 240);
    s.drawfirst = 0;
    s.ai_select = 0;
    ostdebug("Entered the map editor's painting screen");
}

void draw_view() {
    worldmap.draw_tiles(0, 0, XTILES, YTILES, false);
    draw_units(worldmap.scroll_x, worldmap.scroll_y);
    buffer_rectfill_gradient(0, 576, 640, 581, white(), white(), makecol(32, 32, 32), makecol(32, 32, 32));
    buffer_rectfill_gradient(640, 0, 643, 600, white(), makecol(64, 64, 64), makecol(0, 0, 0), white());
    buffer_rectfill_gradient(643, 0, 800, 600, makecol(128, 128, 128), makecol(128, 128, 128), makecol(64, 64, 64),
                             makecol(64, 64, 64));
    for (int i = 0; i < XTILES; ++i) buffer_vline(MAP_TILE_SIZE * i, 0, 576, white(), 0.5f);
    for (int j = 0; j < YTILES; ++j) buffer_hline(0, MAP_TILE_SIZE * j, 640, white(), 0.5f);
}

// The name box; a name that can't be a file name is asked for again.
void ask_map_name() {
    char buf[20] = {};
    const std::string old = worldmap.get_name();
    // At most 18 characters go into 20 zeroed places, so the text stays terminated. A longer name
    // is cut.
    std::strncpy(buf, old.c_str(), 18);
    // The box says what it asks for; a refused name is asked for again with the reason.
    std::string title = "Name of the map:";
    for (;;) {
        // Cancelling leaves the old name in place, even after a refused attempt. buf keeps what
        // was typed, so the next round starts from it.
        const textbox_status r = text_box(215, 200, 220, 40, buf, 18, 1, title);
        if (r == TEXTBOX_CANCELLED) return;
        if (plain_file_name(buf)) break;
        title = "Only letters, digits, blank, _ and -";
    }
    // Confirming the same name does not mark the map as changed.
    if (old != buf) map_changed = true;
    worldmap.set_name(buf);
}

void open_category(paint_state& s, int category) {
    s.set = category;
    s.t = 0;
    s.selected = -1;
    draw_selection(category, 0);
}

// The command bar and the categories; -1 to stay on this screen, else the next status.
int run_commands(paint_state& s) {
    buffer_textout_ex(normal, "Left mouse: Lay Tile [+Ctrl: Remove Unit]", 5, 562, white(), 1.0f);
    bool hit[34] = {};
    for (const command_button& c : kCommands) option[c.index].check();
    // The clicks are gathered before a command runs. The loop below then acts on the first one in
    // table order and returns, so one tick carries out one command at most.
    for (const command_button& c : kCommands) hit[c.index] = option[c.index].clicked();
    for (const command_button& c : kCommands) {
        if (!hit[c.index]) continue;
        switch (c.index) {
        case OPT_CHECK:
            s.gone_to_mapcheck = 1;
            s.drawfirst = 1;
            return EDIT_CHECK;
        case OPT_BACK: s.drawfirst = 1; return EDIT_START;
        case OPT_SAVE: return EDIT_SAVE;
        case OPT_NAME: ask_map_name(); break;
        // Just a flag: medit shows the dialog from the next tick on and skips the painting until
        // it closes.
        case OPT_AI: s.ai_select = 1; break;
        case OPT_RESIZE: s.resize_select = 1; break;
        case OPT_COPY: s.copy.stage = COPY_TOP_LEFT; break;
        default: open_category(s, c.category); break;
        }
        return -1;
    }
    return -1;
}

// Arrow keys move the view a quarter tile a tick, within the map.
void keyboard_scroll(paint_state& s) {
    // With the left button held the view stays still, so that tiles don't slide under the brush.
    if (input::mouse_b() & 1) return;
    if (input::key(KEY_LEFT) && s.scrx > 0) s.scrx -= 0.25f;
    // Quarter steps are exact in a float, so the position meets the edge precisely: a map five
    // tiles wider than the view stops at 5.0.
    if (input::key(KEY_RIGHT) && s.scrx + XTILES < worldmap.l) s.scrx += 0.25f;
    if (input::key(KEY_DOWN) && s.scry + YTILES < worldmap.h) s.scry += 0.25f;
    if (input::key(KEY_UP) && s.scry > 0) s.scry -= 0.25f;
    // The map moves when the whole part changes: 2.75 still shows column 2, and the next step,
    // 3.0, moves on to column 3.
    if (int(s.scrx) != worldmap.scroll_x || int(s.scry) != worldmap.scroll_y) {
        worldmap.scroll_x = int(s.scrx);
        worldmap.scroll_y = int(s.scry);
    }
}

void run_palette(paint_state& s) {
    option[OPT_PAGE_DOWN].check();
    option[OPT_PAGE_UP].check();
    const bool down = option[OPT_PAGE_DOWN].clicked(), up = option[OPT_PAGE_UP].clicked();
    if (down && s.t > 0) draw_selection(s.set, --s.t * kPaletteButtons);
    // The page is turned if its first item lies below the limit: with a limit of 40, page 2 starts
    // at 36 and opens, while page 3 would start at 54.
    if (up && (s.t + 1) * kPaletteButtons < page_limit(s.set)) draw_selection(s.set, ++s.t * kPaletteButtons);

    const int items = palette_items(s.set);
    for (int r = 0; r < kPaletteButtons; ++r) {
        const int n = s.t * kPaletteButtons + r;
        _button& b = selection[r];
        b.check();
        if (n >= items) continue;
        if (s.set == TILES_BUILDINGS) {
            int image, owner;
            building_item(n, image, owner);
            // Drawn first, so that the building's picture lies on top of the ground.
            land.draw(3, b.x, b.y, 1.0f);
            if (owner == -1)
                buffer_draw_sprite(buildings.bmp(image), b.x, b.y, 1.0f);
            else
                buffer_draw_tinted_sprite(buildings.bmp(image), b.x, b.y, editor_tint(owner), 1.0f);
            if (b.mousedown()) {
                s.selected = image;
                s.owner = owner;
            }
        } else if (s.set == PALETTE_UNITS) {
            // Units are listed by type, then by player: item 9 is type 2 in the colour of player
            // index 1. paint_tile splits the number the same way.
            buffer_draw_tinted_sprite(units[n / 4].bmp(0), b.x, b.y, editor_tint(n % 4), 1.0f);
            if (b.mousedown()) s.selected = n;
        } else if (b.mousedown()) {
            s.selected = n;
        }
    }

    const int mx = input::mouse_x(), my = input::mouse_y();
    // The rest draws a faint copy of the chosen tile at the mouse. Units get none, and outside the
    // view there is nothing to paint on.
    if (s.selected == -1 || !in_view(mx, my) || s.set == PALETTE_UNITS) return;
    if (s.set == TILES_BUILDINGS) {
        if (s.owner == -1)
            buffer_draw_sprite(buildings.bmp(s.selected), mx - 16, my - 16, 0.75f);
        else
            buffer_draw_tinted_sprite(buildings.bmp(s.selected), mx - 16, my - 16, editor_tint(s.owner), 0.75f);
    } else {
        draw_trans_tile(s.set, s.selected, mx - 16, my - 16);
    }
}

// The starting unit on a tile, as far as a change is concerned.
struct unit_on_tile {
    // index is the place in mapunit. All three are -1 for a tile without a unit, so placing a
    // first unit also shows up as a difference.
    int index, type, player;
    bool operator!=(const unit_on_tile& o) const { return index != o.index || type != o.type || player != o.player; }
};

unit_on_tile unit_at(int tx, int ty) {
    const int n = check_for_unit(tx, ty);
    return n < 0 ? unit_on_tile{-1, -1, -1} : unit_on_tile{n, mapunit[n].type, mapunit[n].player};
}

// One tick of the held left button on tile (tx, ty) while painting.
void paint_tile(paint_state& s, int tx, int ty) {
    _tile* t = grid_tile(tx, ty);
    if (!t) return;
    // Tested before the selection, so units can be removed with nothing chosen and with any
    // palette open.
    if (input::key(KEY_LCONTROL) || input::key(KEY_RCONTROL)) {
        const int n = check_for_unit(tx, ty);
        if (n >= 0) {
            remove_unit(n);
            map_changed = true;
        }
        return;
    }
    if (s.selected == -1) return;
    if (s.set == PALETTE_UNITS) {
        // The tile is compared before and after, as laying the same unit again on each tick of a
        // held button is no change to the map.
        const unit_on_tile before = unit_at(tx, ty);
        new_unit(tx, ty, s.selected / 4, s.selected % 4);
        if (unit_at(tx, ty) != before) map_changed = true;
        return;
    }
    // A held button comes here each tick; without this return the sound and the new minimap would
    // come each time too. For buildings the owner counts as well, so a base can be given to
    // another player.
    if (t->same_type(s.set, s.selected) && (s.set != TILES_BUILDINGS || t->owner == s.owner)) return;
    // Picture 0 is the HQ, and a player keeps one: laying a second clears that player's others.
    // The tile being painted is spared.
    if (s.set == TILES_BUILDINGS && s.selected == 0) remove_previous_HQ(s.owner, tx, ty);
    play_sound(kPaintSound);
    t->change_type(s.set, s.selected);
    t->change_owner(s.owner);
    minimap.create(false);
    map_changed = true;
}

// A press on the minimap centres the view there, within the map.
void minimap_jump(paint_state& s) {
    if (!(input::mouse_b() & 1)) return;
    // The minimap is centred in a 150 pixel box with three pixels to a tile. If it is 90 wide the
    // margin is 30, and a press at x 690 gives (690 - 30 - 645) / 3 = column 5.
    const int column = (input::mouse_x() - (150 - minimap.l) / 2 - kMinimapX) / 3;
    const int row = (input::mouse_y() - (150 - minimap.h) / 2 - kMinimapY) / 3;
    if (!worldmap.in_bounds(column, row)) return;
    int c = column - XTILES / 2, r = row - YTILES / 2;
    if (c < 0) c = 0;
    // The far edge is checked after the near one. The result can't fall below 0 as long as the map
    // is at least as wide as the view, which resize_map sees to.
    if (c + XTILES >= worldmap.l) c = worldmap.l - XTILES;
    if (r < 0) r = 0;
    if (r + YTILES >= worldmap.h) r = worldmap.h - YTILES;
    worldmap.scroll_x = c;
    worldmap.scroll_y = r;
    worldmap.offset_x = worldmap.offset_y = 0;
    // Without this, keyboard_scroll would put the view back on the next tick.
    s.scrx = float(c);
    s.scry = float(r);
}

}  // namespace

void reset_paint_screen() { paint() = paint_state(); }

// Other values fall through to shoal, PALETTE_UNITS among them, so callers have to deal with the
// unit palette before asking here.
bitmapdat* set_datafile(int set) {
    switch (set) {
    case TILES_LAND: return &land;
    case TILES_RIVER: return &river;
    case TILES_SEA: return &sea;
    case TILES_BUILDINGS: return &buildings;
    case TILES_SPECIAL: return &special;
    default: return &shoal;
    }
}

void draw_trans_tile(int set, int num, int x, int y) {
    buffer_blit_clipped(set_datafile(set)->bmp(num), x, y, 0, 0, MAP_TILE_SIZE, MAP_TILE_SIZE, 0.66f);
}

// Looks through the map for HQs of this player and resets their tiles, except the one at the given
// position, which paint_tile is about to change.
void remove_previous_HQ(int plyr, int ignorex, int ignorey) {
    for (int x = 0; x < worldmap.l && x < MAP_MAX_L; ++x)
        for (int y = 0; y < worldmap.h && y < MAP_MAX_H; ++y) {
            _tile& t = worldmap.tile[x][y];
            if ((x != ignorex || y != ignorey) && t.is_HQ() && t.owner == plyr) t.reset();
        }
}

// x is the first item to show, not a page number: callers pass the page times 18.
void draw_selection(int set, int x) {
    const int items = palette_items(set);
    for (int i = 0; i < kPaletteButtons; ++i) {
        // Three columns, 40 pixels apart: button 7 is in column 1 and row 2, at (705, 100).
        const int bx = 665 + 40 * (i % 3), by = 20 + 40 * (i / 3);
        // Places past the last item get a button of no size above the screen. Buildings and units
        // get buttons without a picture, as run_palette draws those itself in the owner's colour.
        if (x + i >= items)
            selection[i].init(0, -10, 0, 0, "", 0, white());
        else if (set == TILES_BUILDINGS || set == PALETTE_UNITS)
            selection[i].init(bx, by, 32, 32, "", nullptr, 0, white());
        else
            selection[i].init(bx, by, 32, 32, "", set_datafile(set)->bmp(x + i), 0, makecol(0, 0, 0));
    }
}

// One tick of the painting screen; the value returned names the screen for the next tick. An open
// dialog takes the whole tick, so that a click in it doesn't also paint the map beneath.
int medit() {
    paint_state& s = paint();
    if (s.drawfirst == 1) build_screen(s);
    draw_view();

    if (s.ai_select == 1) {
        s.ai_select = do_aiselect();
        return EDIT_PAINT;
    }
    if (s.resize_select == 1) {
        s.resize_select = resize_map();
        // The dialog has closed. The view goes back to the top left, a place that exists at any
        // size.
        if (s.resize_select == 0) {
            worldmap.scroll_x = worldmap.scroll_y = 0;
            s.scrx = s.scry = 0;
        }
        return EDIT_PAINT;
    }
    // Settled once for the tick: run_commands may start a copy and copy_prompts may end one, and
    // the steps below must still treat the tick as one kind.
    const bool painting = s.copy.stage == COPY_OFF;
    if (painting) {
        const int next = run_commands(s);
        if (next >= 0) return next;
    } else {
        copy_prompts(s.copy);
    }
    keyboard_scroll(s);
    if (painting) run_palette(s);
    copy_release(s.copy);

    const int mx = input::mouse_x(), my = input::mouse_y();
    if ((input::mouse_b() & 1) && in_view(mx, my)) {
        const int tx = mx / MAP_TILE_SIZE + worldmap.scroll_x, ty = my / MAP_TILE_SIZE + worldmap.scroll_y;
        if (!painting) {
            // The button is still down when the copy is done and the next tick is a painting one.
            // With nothing selected, it lays no tile there.
            if (copy_press(s.copy, tx, ty)) s.selected = -1;
        } else {
            paint_tile(s, tx, ty);
        }
    }
    minimap.draw(true, kMinimapX, kMinimapY, true, false);
    minimap_jump(s);
    if (in_view(mx, my))
        buffer_textout_ex(normal, std::to_string(mx / MAP_TILE_SIZE + worldmap.scroll_x) + ", " +
                                      std::to_string(my / MAP_TILE_SIZE + worldmap.scroll_y),
                          5, 5, white(), 1.0f);
    do_particles();
    // Drawn last, so that the pointer lies over everything else.
    draw_mouse(0);
    return EDIT_PAINT;
}
