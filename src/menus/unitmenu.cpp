/*
 * Runs the build menu one tick per do_unitmenu call. The first call after a reset fills a static
 * unit_menu with the free cells around the building and the types on offer; each later call draws
 * it, lets the player pick a cell, and buys when a type is clicked. first_tick ties the calls
 * together: leave and reset_unitmenu set it, and the next call then builds everything again. The
 * cell is handled before the list, so that the checks on each type use the cell just picked.
 */
#include "menus/unitmenu.h"

#include <vector>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/purchase.h"
#include "core/units.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/button.h"
#include "present/draw.h"

void (*unit_purchase)(int plyr, int type, int x, int y) = nullptr;

namespace {

// The list shows this many rows; a building that offers more shows them a
// page at a time, the last row leading to the next page.
constexpr int kRows = 14;
// The cells of a 3 by 3 grid numbered row by row, which puts the building itself in the middle, at
// 4.
constexpr int kCells = 9, kOwnCell = 4;

struct unit_menu {
    std::vector<int> types;  // the types offered, in type order
    std::vector<_button> items;  // one per type
    _button more;
    _button close;
    int page = 0;
    _button pos[kCells];
    bool buildable[kCells] = {};
    // The cell where the bought unit will stand.
    int buildpos = kOwnCell;
    int unittype = -1;
    // True when the player already has 50 units; the list is then empty and a notice replaces it.
    bool limit = false;
};

unit_menu& menu() {
    static unit_menu m;
    return m;
}

const int kWhite = makecol(255, 255, 255);

bool paged() { return int(menu().types.size()) > kRows; }
// With more than 14 types the last row goes to "More...", which leaves 13 a page: 14 types fit on
// one page, 15 make pages of 13 and 2.
int per_page() { return paged() ? kRows - 1 : kRows; }

// Column d % 3 and row d / 3, shifted by one so that cell 4 is (tx, ty). Cell 5 gives (tx + 1,
// ty), cell 0 gives (tx - 1, ty - 1).
_loc cell_tile(int d, int tx, int ty) { return {tx + d % 3 - 1, ty + d / 3 - 1}; }

void cover_cell(int d, int color) {
    // The same 19-pixel spacing as the `pos` buttons that build() lays out; the two must be
    // changed together.
    const int x = 240 + 19 * (d % 3), y = 80 + 19 * (d / 3);
    buffer_rectfill(x, y, x + 18, y + 18, color, 0.75f);
}

void build(unit_menu& m, int type, int tx, int ty, int pturn) {
    m.limit = false;
    for (int d = 0; d < kCells; ++d) {
        const _loc t = cell_tile(d, tx, ty);
        // Free means on the map with no unit there. Whether a given type can stand on the tile is
        // asked later, in do_unitmenu.
        m.buildable[d] = worldmap.in_bounds(t.x, t.y) && any_unit_here(t.x, t.y) == -1;
    }
    m.buildpos = random_buildpos(m.buildable);
    m.types.clear();
    for (int i = 0; i < NUM_UNITS; ++i)
        if (buildable_at(i, type, pturn)) m.types.push_back(i);
    if (player[pturn].units_in_play() > 49) {
        m.types.clear();
        m.limit = true;
    }
    m.items.assign(m.types.size(), _button());
    for (size_t j = 0; j < m.types.size(); ++j) {
        // The row restarts on each page: with paging, item 13 is row 0 of the second page. `types`
        // must be complete by now, because per_page() depends on its size.
        const int row = int(j) % per_page();
        m.items[j].init(190, 148 + 20 * row, 100, 15, unit_name(m.types[j]), 0, kWhite);
    }
    m.more.init(190, 148 + 20 * (kRows - 1), 100, 15, "More...", 0, kWhite);
    m.close.init(168, 80, 22, 22, "", 0, kWhite);
    m.page = 0;
    m.unittype = -1;
    // Puts the mouse into the list; leave() moves it back to the place kept in
    // game->old_mouse_location.
    input::position_mouse(220, 195);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.pos[3 * r + c].init(240 + 19 * c, 80 + 19 * r, 18, 18, "", 0, kWhite);
}

void grid(unit_menu& m) {
    for (int d = 0; d < kCells; ++d) {
        // Taken cells are painted red and their buttons never checked, so buildpos can't be moved
        // to one of them.
        if (!m.buildable[d]) {
            cover_cell(d, makecol(128, 0, 0));
            continue;
        }
        m.pos[d].check();
        if (m.pos[d].clicked()) m.buildpos = d;
    }
}

// Shows the type under the mouse. The price depends on the player's army and turns red when the
// cash falls short; the chosen cell turns green or red by `fits`.
void show_type(const unit_menu& m, int type, bool fits, int pturn) {
    const _player& p = player[pturn];
    const int price = unit_price(type, p.number);
    buffer_textout_centre_ex(med, unit_name(type), 385, 105, makecol(0, 0, 0), 0.7f);
    buffer_textout_centre_ex(normal, "Price: " + std::to_string(price), 385, 125,
                             p.cash < price ? makecol(255, 0, 0) : makecol(0, 0, 0), 1.0f);
    bigunits.draw(type, 335, 165, 1.0f);
    multiline_textout_ex(normal, unitstats[type].description, 320, 285, 130, makecol(0, 0, 0), 1.0f);
    cover_cell(m.buildpos, fits ? makecol(0, 255, 0) : makecol(255, 0, 0));
}

void leave(bool& first) {
    input::position_mouse(game->old_mouse_location.x, game->old_mouse_location.y);
    first = true;
}

}  // namespace

// The building's own cell is left out of the draw even when it is free, and is returned only when
// there is no other.
int random_buildpos(const bool* buildarray) {
    std::vector<int> free;
    for (int d = 0; d < kCells; ++d)
        if (d != kOwnCell && buildarray[d]) free.push_back(d);
    if (free.empty()) return kOwnCell;
    return free[size_t(qv_rand()) % free.size()];
}

namespace {
bool first_tick = true;
}  // namespace

void reset_unitmenu() { first_tick = true; }

int do_unitmenu(int type, int tx, int ty, int pturn) {
    bool& first = first_tick;
    unit_menu& m = menu();
    if (first) {
        build(m, type, tx, ty, pturn);
        first = false;
    }
    glb.draw(35, 160, 70, 0.9f);
    bool hovered = false;
    if (!m.limit) {
        grid(m);
        const _loc at = cell_tile(m.buildpos, tx, ty);
        const int from = m.page * per_page();
        // The last page may be short: 20 types on page 1 run from 13 to min(20, 26) = 20.
        const int to = std::min(int(m.types.size()), from + per_page());
        for (int j = from; j < to; ++j) {
            _button& b = m.items[size_t(j)];
            b.check();
            const int t = m.types[size_t(j)];
            const bool fits = unit_placeable(t, at.x, at.y, pturn);
            if (b.mouseover()) {
                hovered = true;
                m.unittype = t;
                show_type(m, t, fits, pturn);
            }
            // `fits` only colours the cell; this check decides. It gets both the building's tile
            // and the target tile, and when it refuses, the menu stays open.
            if (b.clicked() && purchase_check_at(pturn, t, type, tx, ty, at.x, at.y) == PURCHASE_OK) {
                if (unit_purchase)
                    unit_purchase(pturn, t, at.x, at.y);
                else
                    buy_unit(pturn, t, at.x, at.y);
                leave(first);
                return 1;
            }
        }
        if (paged()) {
            m.more.check();
            // Wraps to the first page after the last one. With 20 types, page 0 tests 13 >= 20 and
            // goes on to page 1, where 26 >= 20 leads back to 0.
            if (m.more.clicked()) m.page = (m.page + 1) * per_page() >= int(m.types.size()) ? 0 : m.page + 1;
        }
        // With a type under the mouse, show_type has coloured the cell already.
        if (!hovered) cover_cell(m.buildpos, kWhite);
    } else {
        buffer_textout_ex(normal, "Unit Limit Reached", 320, 285, makecol(255, 0, 0), 1.0f);
    }
    m.close.check();
    if (m.close.clicked()) {
        leave(first);
        return -1;
    }
    return 0;
}
