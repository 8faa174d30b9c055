// The map editor driven tick by tick through the input facade as the main
// loop runs screen 2: painting, resizing, copying, the map check, saving and
// loading back through the game's own readers, the AI profile and names.
#include <algorithm>
#include <filesystem>

#include "ai/ai_types.h"
#include "app/editor_ai.h"
#include "core/mapunit.h"
#include "menus/mapedit.h"
#include "front_end.h"

namespace menustest {
namespace {

struct Point {
    int x, y;
};

// Where the editor's buttons are.
const Point kNewMap{280, 585}, kLoadMap{390, 585}, kStartBack{60, 585}, kContinue{500, 585};
const Point kCreate{320, 225}, kWider{290, 167};
const Point kBuildings{720, 387}, kUnits{720, 427}, kLand{720, 307};
const Point kBack{40, 589}, kCheck{145, 589}, kAI{220, 589}, kResize{325, 589}, kCopy{400, 589}, kName{510, 589},
    kSave{595, 589};
const Point kResizeOk{320, 225}, kResizeWider{290, 167};

// Three columns of cells 40 pixels apart, starting at (665, 20); the 16 leads to the middle of a
// 32-pixel tile. Item 4 is in column 1 and row 1, so it gives (721, 76).
Point palette(int r) { return {665 + 40 * (r % 3) + 16, 20 + 40 * (r / 3) + 16}; }
// Tile (2, 2) gives (80, 80). This holds while the map is not scrolled.
Point tile_centre(int tx, int ty) { return {tx * 32 + 16, ty * 32 + 16}; }

// Palette items of the buildings: the HQs of players 0..3, then each other
// kind as neutral and for players 0..3.
int hq_item(int plyr) { return plyr; }
// An owner of -1 means neutral and comes first in each group of five: kind 1 neutral is item 4,
// and kind 2 of player 1 is 4 + 5 + 1 + 1 = 11.
int building_item(int kind, int owner) { return 4 + 5 * (kind - 1) + owner + 1; }
int unit_item(int type, int plyr) { return 4 * type + plyr; }

// This just queues the keys. They are used up when a prompt runs, so they must be queued before
// the press that opens it. Letters, digits and signs share KEY_A, as the character passed with it
// tells them apart.
void type_keys(const std::string& s) {
    for (char c : s) input::push_key(c == ' ' ? KEY_SPACE : KEY_A, c);
}
void press_enter() { input::push_key(KEY_ENTER, 13); }

class Editor : public FrontEnd {
protected:
    // The editor keeps its screen, map and units between ticks and so between tests, which is why
    // they are reset here. defaultai is filled before load_default_ai so that theai starts from
    // known values: weights 10, 11, 12 and so on, and limits of 5.
    void SetUp() override {
        FrontEnd::SetUp();
        std::filesystem::create_directories("maps");
        std::filesystem::create_directories("ai");
        install_editor_ai();
        defaultai = _ai_type();
        for (int i = 0; i < 30; ++i) {
            defaultai.weight[i] = 10 + i;
            defaultai.limit[i] = 5;
        }
        load_default_ai();
        reset_editor();
        clear_all_units();
    }

    static int tick() { return mapedit(); }
    // A tick with the mouse in the corner and no button down. Tests use it after a press so that
    // the next screen is drawn before shows() looks for its texts.
    static void idle() {
        mouse_at(799, 599, 0);
        tick();
    }
    static void press(Point p) { click(p.x, p.y, tick); }

    // From the start screen to painting a new map `extra` columns wider than 20.
    static void new_map(int extra = 0) {
        idle();
        press(kNewMap);
        idle();
        // Holding the button for four ticks widens the map by one column, so new_map(3) holds it
        // for twelve and ends at 23. The release after the loop makes the press on Create a new
        // one.
        for (int i = 0; i < 4 * extra; ++i) {
            mouse_at(kWider.x, kWider.y, 1);
            tick();
        }
        mouse_at(kWider.x, kWider.y, 0);
        tick();
        press(kCreate);
        idle();
    }
    // Holds a palette button of a category a moment, as a player picks an item.
    static void pick(Point category, int item) {
        press(category);
        // A page holds 18 items. Building kind 4 of player 0 is item 20, so it takes one press on
        // ">" and then place 2 of the second page. This counts on the category opening at its
        // first page.
        for (int page = 0; page < item / 18; ++page) press({760, 266});  // ">"
        press(palette(item % 18));
    }
    static void paint(Point category, int item, int tx, int ty) {
        pick(category, item);
        paint_at(tx, ty);
    }
    static void paint_at(int tx, int ty, bool ctrl = false) {
        const Point p = tile_centre(tx, ty);
        // Ctrl is held through both the press and the release, and let go afterwards so that later
        // painting doesn't remove units.
        input::set_key(KEY_LCONTROL, ctrl);
        mouse_at(p.x, p.y, 1);
        tick();
        mouse_at(p.x, p.y, 0);
        tick();
        input::set_key(KEY_LCONTROL, false);
    }
    // "Save", and the tick in which the save runs.
    static void save_now() {
        press(kSave);
        idle();
    }
    static void name_map(const std::string& name) {
        // The prompt starts out with the map's present name, so what is typed here is appended to
        // it if there is one.
        type_keys(name);
        press_enter();
        press(kName);
    }
    static int hqs_of(int plyr) {
        int n = 0;
        // The whole grid is searched, not just the map's current size, so an HQ hidden beyond the
        // edge would be counted too.
        for (int x = 0; x < MAP_MAX_L; ++x)
            for (int y = 0; y < MAP_MAX_H; ++y) n += worldmap.tile[x][y].is_HQ() && worldmap.tile[x][y].owner == plyr;
        return n;
    }
    static int units_in_table() {
        int n = 0;
        while (n < MAX_MAP_UNITS && mapunit[n].exist == 1) ++n;
        return n;
    }
    static bool message_shows(const std::string& line) { return shows(line); }
};

// ---------------------------------------------------------------------------
// Painting

TEST_F(Editor, EachPlayerKeepsOneHQWhereItWasPaintedLast) {
    new_map();
    paint(kBuildings, hq_item(2), 2, 2);
    paint(kBuildings, hq_item(1), 5, 5);
    // The second HQ of player 2 takes the place of the first, which turns into ownerless land.
    // Player 1's HQ, painted in between, must not be touched by that.
    paint(kBuildings, hq_item(2), 8, 8);
    EXPECT_EQ(hqs_of(2), 1);
    EXPECT_TRUE(worldmap.tile[8][8].is_HQ());
    EXPECT_EQ(worldmap.tile[8][8].owner, 2);
    EXPECT_TRUE(worldmap.tile[2][2].same_type(TILES_LAND, 3));
    EXPECT_EQ(worldmap.tile[2][2].owner, -1);
    EXPECT_EQ(hqs_of(1), 1);
    EXPECT_TRUE(map_changed);
}

TEST_F(Editor, BuildingsTakeTheOwnerOfTheItemAndLandLeavesOwnershipBehind) {
    new_map();
    struct Case {
        int kind, owner;
    };
    // The same tile is painted over and over, so a stale owner would show: it goes from 1 to 3,
    // then to neutral, then to 0.
    for (const Case& c : {Case{2, 1}, Case{2, 3}, Case{1, -1}, Case{4, 0}}) {
        paint(kBuildings, building_item(c.kind, c.owner), 4, 4);
        EXPECT_TRUE(worldmap.tile[4][4].is_building(c.kind)) << c.kind;
        EXPECT_EQ(worldmap.tile[4][4].owner, c.owner) << c.kind;
    }
    paint(kBuildings, building_item(2, 1), 4, 4);
    EXPECT_TRUE(base_exists(1));
    paint(kLand, 7, 4, 4);
    EXPECT_TRUE(worldmap.tile[4][4].same_type(TILES_LAND, 7));
    EXPECT_FALSE(base_exists(1));
}

TEST_F(Editor, UnitsReplaceInPlaceStopAtFiftyAndCtrlRemovesThem) {
    new_map();
    pick(kUnits, unit_item(world::TANK, 0));
    // Dragging places one unit on every tile it crosses.
    for (int i = 0; i < 51; ++i) {
        const Point p = tile_centre(i % 20, i / 20);
        mouse_at(p.x, p.y, 1);
        tick();
    }
    idle();
    EXPECT_EQ(units_for_player(0), 50);
    EXPECT_EQ(check_for_unit(10, 2), -1);  // the 51st

    paint(kUnits, unit_item(world::INFANTRY, 1), 3, 0);
    const int n = check_for_unit(3, 0);
    // The drag filled the table in order, so the unit on tile (3, 0) is entry 3. Removing it and
    // adding a new one would have put it at the end instead.
    ASSERT_EQ(n, 3);  // in place, same entry
    EXPECT_EQ(mapunit[n].player, 1);
    EXPECT_EQ(mapunit[n].type, world::INFANTRY);
    paint(kUnits, unit_item(world::TANK, 0), 3, 0);  // a change to a full player is not refused
    EXPECT_EQ(units_for_player(0), 50);

    paint_at(0, 0, true);
    paint_at(15, 15, true);  // no unit there: nothing
    EXPECT_EQ(check_for_unit(0, 0), -1);
    EXPECT_EQ(units_in_table(), 49);
    // Entry 0 was removed, and the unit of tile (1, 0) is now first. So the later entries move
    // down in order; moving the last one, from tile (9, 2), into the gap would give 9.
    EXPECT_EQ(mapunit[0].x, 1);  // the gap closed
}

// ---------------------------------------------------------------------------
// Resizing and copying

TEST_F(Editor, GrowingResetsTheOuterColumnAndCancelKeepsTheSize) {
    new_map(1);
    ASSERT_EQ(worldmap.l, 21);
    // Column 20 is the last one of a map 21 wide. The sea marks it, so the checks below can tell a
    // hidden column from a reset one.
    worldmap.tile[20][3].change_type(TILES_SEA, 1);
    press(kResize);
    idle();
    press({290, 197});  // width "-"
    press(kResizeOk);
    idle();
    EXPECT_EQ(worldmap.l, 20);
    EXPECT_TRUE(worldmap.tile[20][3].same_type(TILES_SEA, 1));  // hidden, not erased
    press(kResize);
    idle();
    press(kResizeWider);
    press(kResizeOk);
    idle();
    EXPECT_EQ(worldmap.l, 21);
    EXPECT_TRUE(worldmap.tile[20][3].same_type(TILES_LAND, 3));
    press(kResize);
    idle();
    // The dialog changes a width of its own: after one press on wider and then Cancel the map is
    // still 21 columns, not 22.
    press(kResizeWider);
    press({320, 260});  // Cancel
    idle();
    EXPECT_EQ(worldmap.l, 21);
}

// The corners (x1, y1) and (x2, y2) both belong to the block, and (column, row) is where its
// top-left tile goes. The HQs in after must be listed row by row, the order in which the test
// finds them.
struct CopyCase {
    const char* name;
    std::vector<std::pair<_loc, int>> hqs;  // position and owner before
    int x1, y1, x2, y2, column, row;
    std::vector<std::pair<_loc, int>> after;  // every HQ afterwards
};

// Without this, GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class Copying : public Editor, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(Copying, HQsMoveWithTheBlockAndNoneIsLost) {
    const CopyCase& c = GetParam();
    // These cases call move_tiles directly and run no editor ticks, so they need a clean grid but
    // no open map.
    worldmap.reset();
    for (const auto& h : c.hqs) {
        worldmap.tile[h.first.x][h.first.y].change_type(TILES_BUILDINGS, 0);
        worldmap.tile[h.first.x][h.first.y].owner = short(h.second);
    }
    move_tiles(c.x1, c.y1, c.x2, c.y2, c.column, c.row);
    std::vector<std::pair<_loc, int>> found;
    for (int y = 0; y < MAP_MAX_H; ++y)
        for (int x = 0; x < MAP_MAX_L; ++x)
            if (worldmap.tile[x][y].is_HQ()) found.push_back({_loc{x, y}, worldmap.tile[x][y].owner});
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(found.size(), c.after.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first.x, c.after[i].first.x) << i;
        EXPECT_EQ(found[i].first.y, c.after[i].first.y) << i;
        EXPECT_EQ(found[i].second, c.after[i].second) << i;
    }
}

// ShiftedOneRight moves the block by (1, 0), so the HQ goes from (3, 3) to (4, 3) though source
// and target overlap. In OverTheSourceHQ the first HQ lands on the second one's tile, which must
// have been read before it is overwritten. FiveHQs has player 0 twice, and both are kept. In
// PastTheGridEdge the HQ would land in column 45 + 9 = 54, off the grid, so it is gone from both
// places.
INSTANTIATE_TEST_SUITE_P(
    Table, Copying,
    ::testing::Values(
        CopyCase{"ShiftedOneRight", {{{3, 3}, 1}}, 2, 2, 4, 4, 3, 2, {{{4, 3}, 1}}},
        CopyCase{"ToAnotherPlace", {{{3, 3}, 1}}, 2, 2, 4, 4, 10, 10, {{{11, 11}, 1}}},
        CopyCase{"InPlace", {{{3, 3}, 0}, {{4, 3}, 1}}, 2, 2, 4, 4, 2, 2, {{{3, 3}, 0}, {{4, 3}, 1}}},
        CopyCase{"OverTheSourceHQ", {{{5, 5}, 0}, {{6, 5}, 1}}, 5, 5, 6, 5, 6, 5, {{{6, 5}, 0}, {{7, 5}, 1}}},
        CopyCase{"FiveHQs", {{{0, 0}, 0}, {{1, 0}, 1}, {{2, 0}, 2}, {{3, 0}, 3}, {{4, 0}, 0}}, 0, 0, 4, 0, 0, 1,
                 {{{0, 1}, 0}, {{1, 1}, 1}, {{2, 1}, 2}, {{3, 1}, 3}, {{4, 1}, 0}}},
        CopyCase{"PastTheGridEdge", {{{9, 0}, 2}}, 0, 0, 9, 0, 45, 49, {}}),
    [](const ::testing::TestParamInfo<CopyCase>& i) { return i.param.name; });

TEST_F(Editor, CopyingTakesTerrainAndOwnerButNotPositionOrUnit) {
    worldmap.reset();
    worldmap.tile[2][2].change_type(TILES_BUILDINGS, 2);
    worldmap.tile[2][2].owner = 3;
    // A unit number is 100 times the player plus the index, so this is unit 7 of player 1. Copying
    // it would put one unit on two tiles, and copying x and y would leave the target with another
    // tile's position.
    worldmap.tile[2][2].unit = 107;
    worldmap.tile[3][2].change_type(TILES_SEA, 1);
    move_tiles(2, 2, 3, 2, 45, 7);
    const _tile& t = worldmap.tile[45][7];
    EXPECT_TRUE(t.is_building(2));
    EXPECT_EQ(t.owner, 3);
    EXPECT_EQ(t.unit, -1);
    EXPECT_EQ(t.x, 45);
    EXPECT_EQ(t.y, 7);
    EXPECT_TRUE(worldmap.tile[46][7].same_type(TILES_SEA, 1));
}

TEST_F(Editor, CopyModeTakesThreePressesAndTheRightButtonCancels) {
    new_map();
    worldmap.tile[1][1].change_type(TILES_RIVER, 4);
    worldmap.tile[2][2].change_type(TILES_SEA, 1);
    press(kCopy);
    idle();
    EXPECT_TRUE(shows("Select top-left corner to be copied    Right Mouse: Cancel"));
    // The lower right corner is given first, yet (1, 1) must become the origin of the block. So
    // with the target at (10, 12), the river goes there and the sea from (2, 2) goes to (11, 13).
    Point a = tile_centre(2, 2), b = tile_centre(1, 1);
    mouse_at(a.x, a.y, 1);  // corners chosen in either order
    tick();
    mouse_at(b.x, b.y, 1);
    tick();
    mouse_at(b.x, b.y, 0);
    tick();
    EXPECT_TRUE(shows("Select top-left corner of new location    Right Mouse: Cancel"));
    paint_at(10, 12);
    EXPECT_TRUE(worldmap.tile[10][12].same_type(TILES_RIVER, 4));
    EXPECT_TRUE(worldmap.tile[11][13].same_type(TILES_SEA, 1));
    idle();
    EXPECT_TRUE(shows("Left mouse: Lay Tile [+Ctrl: Remove Unit]"));

    press(kCopy);
    paint_at(1, 1);
    // The right button is pressed after the first corner was chosen, so cancelling must also work
    // halfway through.
    mouse_at(400, 300, 2);
    tick();
    idle();
    EXPECT_TRUE(shows("Left mouse: Lay Tile [+Ctrl: Remove Unit]"));
}

// ---------------------------------------------------------------------------
// The map check

struct CheckCase {
    const char* name;
    std::vector<std::pair<_loc, int>> buildings;  // tile value at a place, owners by kind below
    std::vector<int> owners;
    std::vector<MapUnit> units;
    std::vector<std::string> lines;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class MapCheck : public Editor, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(MapCheck, ListsWhatWouldSpoilAGame) {
    const CheckCase& c = GetParam();
    new_map();
    for (size_t i = 0; i < c.buildings.size(); ++i) {
        _tile& t = worldmap.tile[c.buildings[i].first.x][c.buildings[i].first.y];
        t.change_type(c.buildings[i].second / 100, c.buildings[i].second % 100);
        t.change_owner(c.owners[i]);
    }
    for (const MapUnit& u : c.units) new_unit(u.x, u.y, u.type, u.player, 0);
    press(kCheck);
    mouse_at(799, 599, 0);
    tick();
    // The other texts on the screen are skipped; rfind with position 0 tests whether a line begins
    // with "Player ".
    std::vector<std::string> lines;
    for (const std::string& t : texts())
        if (t.rfind("Player ", 0) == 0) lines.push_back(t);
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(shows("Map Errors:"));
    EXPECT_EQ(shows("This map has no errors."), c.lines.empty());  // never an empty box
    // Enter is down for one tick, which closes the box, and released before the next so that it
    // isn't taken twice.
    input::set_key(KEY_ENTER, true);
    tick();
    input::set_key(KEY_ENTER, false);
    idle();
    EXPECT_TRUE(shows("Left mouse: Lay Tile [+Ctrl: Remove Unit]"));
}

// The messages count players from 1 while owners count from 0. An empty map complains about the
// first two players, and a third is named once it owns something, as in ThirdPlayerWithoutHQ. In
// FactoryAndUnit player 0 has just a factory and player 1 just a unit, which shows that either is
// enough.
INSTANTIATE_TEST_SUITE_P(
    Table, MapCheck,
    ::testing::Values(
        CheckCase{"Empty", {}, {}, {}, {"Player 1 has no HQ", "Player 2 has no HQ"}},
        CheckCase{"TwoBareHQs",
                  {{{1, 1}, 400}, {{5, 5}, 400}},
                  {0, 1},
                  {},
                  {"Player 1 has no bases or units", "Player 2 has no bases or units"}},
        CheckCase{"FactoryAndUnit", {{{1, 1}, 400}, {{5, 5}, 400}, {{2, 1}, 402}}, {0, 1, 0}, {{6, 6, 0, 1}}, {}},
        CheckCase{"NeutralFactoryCountsForNobody",
                  {{{1, 1}, 400}, {{5, 5}, 400}, {{2, 1}, 402}},
                  {0, 1, -1},
                  {},
                  {"Player 1 has no bases or units", "Player 2 has no bases or units"}},
        CheckCase{"ThirdPlayerWithoutHQ",
                  {{{1, 1}, 400}, {{5, 5}, 400}},
                  {0, 1},
                  {{2, 2, 0, 0}, {6, 6, 0, 1}, {9, 9, 0, 2}},
                  {"Player 3 has no HQ"}}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Saving and loading

TEST_F(Editor, ASavedMapAndItsProfileReadBackThroughTheGamesReaders) {
    new_map(3);
    paint(kBuildings, hq_item(0), 1, 1);
    // Player 3 is used without players 1 and 2, so the number of players read back has to come
    // from the highest one, giving 4.
    paint(kBuildings, hq_item(3), 18, 16);
    paint(kBuildings, building_item(2, 0), 2, 1);
    paint(kUnits, unit_item(world::TANK, 0), 3, 3);
    paint(kUnits, unit_item(world::INFANTRY, 3), 17, 16);
    press(kAI);
    idle();
    press({321, 80});  // weight ">" of unit type 0
    press({381, 80});  // limit ">" of unit type 0
    press({105, 422}); // Done
    name_map("Round Trip");
    ASSERT_EQ(worldmap.get_name(), "Round Trip");
    save_now();
    EXPECT_FALSE(map_changed);
    ASSERT_TRUE(std::filesystem::exists("maps/Round Trip.map"));
    // The save writes to a temporary file first, which must be gone once the map is in place.
    EXPECT_FALSE(std::filesystem::exists("maps/Round Trip.map.tmp"));

    // Profile and map are put back to their defaults, so what the checks find must have come from
    // the files.
    load_default_ai();
    worldmap.reset();
    ASSERT_TRUE(load_map("(4P) Round Trip", "maps/Round Trip.map", true));
    EXPECT_EQ(worldmap.l, 23);
    EXPECT_EQ(numplayers, 4);  // an HQ of player 3
    EXPECT_TRUE(worldmap.tile[1][1].is_HQ());
    EXPECT_EQ(worldmap.tile[1][1].owner, 0);
    EXPECT_TRUE(worldmap.tile[2][1].is_building(2));
    EXPECT_EQ(worldmap.tile[2][1].owner, 0);
    EXPECT_EQ(worldmap.tile[18][16].owner, 3);
    EXPECT_EQ(any_unit_here(3, 3) / 100, 0);
    // any_unit_here gives 100 times the player plus the unit's index, so the division yields the
    // player and the remainder the place in that player's list.
    EXPECT_EQ(player[0].unit[any_unit_here(3, 3) % 100].type, world::TANK);
    EXPECT_EQ(any_unit_here(17, 16) / 100, 3);
    load_ai("Round Trip");
    EXPECT_EQ(theai.weight[0], 11);
    EXPECT_EQ(theai.limit[0], 6);
    // Unit type 1 was not touched, so it keeps its default of 10 + 1.
    EXPECT_EQ(theai.weight[1], 11);

    // The editor's own load gives the same map back.
    worldmap.reset();
    // The editor's unit table is cleared as well, so the two units counted below must come from
    // the file. They return in the order they were painted, with the infantry of player 3 as entry
    // 1.
    clear_all_units();
    load_default_ai();
    std::string why;
    ASSERT_TRUE(editor_load_map("Round Trip", why)) << why;
    EXPECT_EQ(worldmap.get_name(), "Round Trip");
    EXPECT_EQ(units_in_table(), 2);
    EXPECT_EQ(mapunit[1].player, 3);
    EXPECT_EQ(theai.weight[0], 11);
}

TEST_F(Editor, UnitsTheReaderWouldRefuseAreDroppedWithAMessageBeforeSaving) {
    new_map(1);
    paint(kBuildings, hq_item(0), 1, 1);
    paint(kBuildings, hq_item(1), 2, 1);
    // new_unit fills the table without going through the palette. The fifty tanks cover rows 2 and
    // 3 and half of row 4, leaving tiles (5, 10) and (20, 12) for player 1.
    for (int i = 0; i < 50; ++i) new_unit(i % 20, 2 + i / 20, world::TANK, 0, 0);
    new_unit(5, 10, world::TANK, 1, 0);
    new_unit(20, 12, world::TANK, 1, 0);  // in the last column
    // Painting over player 1's tank changes its owner in place and adds no unit, which is how
    // player 0 gets past the limit.
    paint(kUnits, unit_item(world::TANK, 0), 5, 10);  // now 51 of player 0
    press(kResize);
    idle();
    press({290, 197});
    press(kResizeOk);  // the last column goes
    name_map("Crowded");
    save_now();
    EXPECT_TRUE(shows("Dropped 1 unit outside the map"));
    // The message counts players from 1, so this is player 0, whose 51 units are cut to 50.
    EXPECT_TRUE(shows("Dropped 1 unit of player 1 beyond fifty"));
    EXPECT_TRUE(shows("The map was saved"));
    EXPECT_EQ(units_for_player(0), 50);
    EXPECT_EQ(check_for_unit(20, 12), -1);
    _mapfile m;
    std::string why;
    // Both the file reader and the game's own loading must accept the result, as the units were
    // dropped for their sake.
    EXPECT_TRUE(read_map_file("maps/Crowded.map", -1, m, why)) << why;
    EXPECT_TRUE(load_map("(2P) Crowded", "maps/Crowded.map", true));
    input::set_key(KEY_ENTER, true);
    tick();
    input::set_key(KEY_ENTER, false);
    idle();
    EXPECT_TRUE(shows("Left mouse: Lay Tile [+Ctrl: Remove Unit]"));
}

TEST_F(Editor, AFailedSaveKeepsTheOldFilesAndIsTriedOnce) {
    new_map();
    name_map("Kept");
    save_now();
    const std::string before = read_file("maps/Kept.map");
    ASSERT_FALSE(before.empty());
    // A folder with the temporary file's name makes opening that file for writing fail, before the
    // old map is touched.
    std::filesystem::create_directories("maps/Kept.map.tmp");  // the temporary file can't be made
    paint(kLand, 7, 0, 0);
    press(kSave);
    // If the failed save were still pending, each of these ticks would try it again and add
    // another line to the log.
    for (int i = 0; i < 5; ++i) idle();
    EXPECT_TRUE(shows("Unable to save Kept"));
    EXPECT_EQ(read_file("maps/Kept.map"), before);
    const std::string log = read_file("ostdebug.txt");
    size_t saves = 0;
    for (size_t at = log.find("Saving map:"); at != std::string::npos; at = log.find("Saving map:", at + 1)) ++saves;
    // One line is from the first, successful save and one from the failed attempt.
    EXPECT_EQ(saves, 2u);
    EXPECT_TRUE(map_changed);
}

// ---------------------------------------------------------------------------
// Names

TEST(EditorNames, OnlyLettersDigitsBlanksUnderscoresAndHyphens) {
    for (const char* good : {"Island", "Twin Rivers", "map_2-b", "X"}) EXPECT_TRUE(plain_file_name(good)) << good;
    // Slashes and dots are refused because a name becomes part of a path, where "../up" would lead
    // out of the maps folder.
    for (const char* bad : {"", "../up", "a/b", "x.y", "semi;colon", "star*", "tab\t", "~home"})
        EXPECT_FALSE(plain_file_name(bad)) << bad;
    EXPECT_FALSE(plain_file_name(std::string(65, 'a')));
}

TEST_F(Editor, ARefusedNameIsAskedForAgainAndNothingIsWritten) {
    new_map();
    name_map("Plain");
    name_map("../escape");  // refused, asked again, then the script runs dry: cancelled
    EXPECT_EQ(worldmap.get_name(), "Plain");
    // The prompt begins with "Plain", so the first try reads "Plain../x" and is refused. It is
    // then offered again as typed, and four backspaces leave "Plain" for "Fixed" to follow.
    type_keys("../x");
    press_enter();
    for (int i = 0; i < 4; ++i) input::push_key(KEY_BACKSPACE, 8);  // the "../x" of the refused name
    type_keys("Fixed");
    press_enter();
    press(kName);
    EXPECT_EQ(worldmap.get_name(), "PlainFixed");

    press(kAI);
    idle();
    for (int i = 0; i < 11; ++i) input::push_key(KEY_BACKSPACE, 8);
    type_keys("../../evil");
    press_enter();
    press({137, 392});  // Save as a Preset
    // A refused preset name must not leave even a temporary file in the folder.
    EXPECT_TRUE(std::filesystem::is_empty("ai"));
    // "../../evil" has ten characters, so eleven backspaces empty the field.
    for (int i = 0; i < 11; ++i) input::push_key(KEY_BACKSPACE, 8);
    type_keys("Mine");
    press_enter();
    press({137, 392});
    EXPECT_TRUE(std::filesystem::exists("ai/Mine.ai"));
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("Mine"));
}

// ---------------------------------------------------------------------------
// Unsaved work, loading and previews

TEST_F(Editor, UnsavedWorkIsNotLostWithoutAQuestion) {
    new_map();
    paint(kLand, 5, 3, 3);
    // Back leads to the start screen but keeps the map in memory, which is why Continue can return
    // to it further down.
    press(kBack);
    idle();
    press(kNewMap);
    idle();
    EXPECT_TRUE(shows("Discard them?"));
    press({520, 330});  // Keep Editing
    idle();
    EXPECT_FALSE(shows("Discard them?"));
    input::set_key(KEY_ESC, true);
    tick();
    input::set_key(KEY_ESC, false);
    idle();
    EXPECT_TRUE(shows("Discard them?"));  // leaving asks too
    press({520, 330});
    press(kContinue);
    idle();
    EXPECT_TRUE(worldmap.tile[3][3].same_type(TILES_LAND, 5));
    // Saving clears the mark for unsaved changes, so New Map can then go straight to the size
    // screen.
    name_map("Saved");
    save_now();
    press(kBack);
    idle();
    press(kNewMap);
    idle();
    EXPECT_TRUE(shows("Size:"));  // nothing to lose: no question
}

TEST_F(Editor, CancellingANewMapGivesTheDefaultProfileAndCreatingKeepsIt) {
    // A weight of 77 differs from the default of 10, so the checks can tell a kept profile from a
    // reset one.
    theai.weight[0] = 77;
    idle();
    press(kNewMap);
    idle();
    press({320, 260});  // Cancel
    EXPECT_EQ(theai.weight[0], 10);
    EXPECT_TRUE(map_changed);  // what the map's file holds is no longer in force
    idle();
    theai.weight[0] = 77;
    press(kNewMap);
    idle();
    // The cancelled dialog left the map marked as changed, so this second attempt has to get past
    // the question first.
    press({320, 330});  // Discard
    idle();
    press(kCreate);
    EXPECT_EQ(theai.weight[0], 77);
    EXPECT_FALSE(map_changed);
}

TEST_F(Editor, DiscardingGoesOnToTheLoadScreen) {
    write_file("maps/Duel.map", map_text(20, 18, 2, {{{1, 1}, 400}}, {{4, 4, world::TANK, 1}}));
    new_map();
    paint(kLand, 5, 3, 3);
    press(kBack);
    idle();
    // The editor has to remember what was asked for, since the answer to the question leads on to
    // the load screen and not back to the start.
    press(kLoadMap);
    idle();
    press({320, 330});  // Discard
    idle();
    EXPECT_TRUE(shows("(2P) Duel"));
    const Point entry{250, 24};
    // The map is loaded on the press itself, without waiting for the release.
    mouse_at(entry.x, entry.y, 1);
    tick();
    EXPECT_EQ(worldmap.get_name(), "Duel");
    EXPECT_TRUE(worldmap.tile[1][1].is_HQ());
    // The land painted at (3, 3) had variant 5, so variant 3 shows that the loaded map replaced
    // it.
    EXPECT_TRUE(worldmap.tile[3][3].same_type(TILES_LAND, 3));
    EXPECT_EQ(check_for_unit(4, 4), 0);
    EXPECT_FALSE(map_changed);
}

// A right press on a listed map asks first, however long it is held; one
// press deletes one map at most, and only on "Delete it". The maps lie in the
// test's own folder.
TEST_F(Editor, OneRightPressDeletesOneMapAfterAConfirmation) {
    namespace fs = std::filesystem;
    for (const char* n : {"Alpha", "Beta", "Gamma"}) {
        // Each map gets a profile beside it, to show that deleting a map takes its .ai file along
        // and leaves the others.
        write_file(std::string("maps/") + n + ".map", map_text(20, 18, 2, {{{1, 1}, 400}, {{5, 5}, 400}}));
        write_file(std::string("maps/") + n + ".ai", "1 2 3");
    }
    const Point alpha{250, 24}, yes{335, 311}, no{465, 311};
    idle();
    press(kLoadMap);
    idle();
    for (int t = 0; t < 150; ++t) {  // three seconds held over Alpha
        mouse_at(alpha.x, alpha.y, 2);
        tick();
    }
    EXPECT_TRUE(fs::exists("maps/Alpha.map"));
    EXPECT_FALSE(shows("Delete the map \"Alpha\"?"));
    // The question appears once the button is released, which is why a long hold can't ask or
    // delete repeatedly.
    mouse_at(alpha.x, alpha.y, 0);
    tick();
    idle();
    EXPECT_TRUE(shows("Delete the map \"Alpha\"?"));
    // While it asks, neither button of the mouse acts on the list.
    click(alpha.x, alpha.y, tick, 2);
    click(alpha.x, alpha.y, tick, 1);
    idle();
    EXPECT_TRUE(shows("Delete the map \"Alpha\"?"));
    EXPECT_NE(worldmap.get_name(), "Alpha");  // not loaded either
    press(no);
    idle();
    EXPECT_FALSE(shows("Delete the map \"Alpha\"?"));
    EXPECT_TRUE(fs::exists("maps/Alpha.map"));

    click(alpha.x, alpha.y, tick, 2);
    idle();
    press(yes);
    idle();
    EXPECT_FALSE(fs::exists("maps/Alpha.map"));
    EXPECT_FALSE(fs::exists("maps/Alpha.ai"));
    for (const char* n : {"Beta", "Gamma"}) EXPECT_TRUE(fs::exists(std::string("maps/") + n + ".map")) << n;
    EXPECT_FALSE(shows("(2P) Alpha"));
    EXPECT_TRUE(shows("(2P) Beta"));
    EXPECT_FALSE(shows("Delete the map \"Beta\"?"));  // the answer's click asks nothing new
}

// The two hint lines of the load screen lie inside their box, clear of its frame.
TEST_F(Editor, TheLoadHintsFitTheirBox) {
    idle();
    press(kLoadMap);
    idle();
    drawthing frame;
    // The hint box is recognised by its position, a rectangle with its left edge at 195 in the
    // lower part of the screen.
    for (const drawthing& d : recording_kit::queued(DRAW_RECT))
        if (d.x == 195 && d.y > 400) frame = d;
    ASSERT_GT(frame.h, 0);
    int lines = 0;
    for (const drawthing& d : recording_kit::queued(DRAW_TEXT_CENTRE)) {
        if (d.str != "Left mouse: Select" && d.str != "Right mouse: Delete") continue;
        ++lines;
        // Centred text is queued with the x of its middle, so half the width lies on either side.
        const int half = d.fnt->Width(d.str) / 2;
        EXPECT_GT(d.y, frame.y) << d.str;
        EXPECT_LT(d.y + d.fnt->Height(d.str), frame.y + frame.h) << d.str;
        EXPECT_GT(d.x - half, frame.x) << d.str;
        EXPECT_LT(d.x + half, frame.x + frame.w) << d.str;
    }
    // Both hints must have been found, or the loop would pass without checking anything.
    EXPECT_EQ(lines, 2);
}

TEST_F(Editor, APreviewLeavesTheWorldAloneAndARefusedMapIsNotLoaded) {
    // Alpha is 30 wide and has a unit at (4, 4), so a preview that wrote into the open map, 20
    // wide and empty there, would be noticed.
    write_file("maps/Alpha.map", map_text(30, 20, 2, {{{1, 1}, 400}}, {{4, 4, world::TANK, 1}}));
    write_file("maps/Broken.map", map_text(20, 18, 2, {}, {{25, 4, world::TANK, 1}}));  // a unit off the map
    new_map();
    new_unit(2, 2, world::INFANTRY, 0, 0);
    worldmap.tile[6][6].change_type(TILES_SEA, 0);
    press(kBack);
    idle();
    press(kLoadMap);
    idle();
    mouse_at(250, 24, 0);  // hovering Alpha
    tick();
    mouse_at(250, 24, 0);
    tick();
    EXPECT_EQ(worldmap.l, 20);
    EXPECT_TRUE(worldmap.tile[6][6].same_type(TILES_SEA, 0));
    EXPECT_EQ(worldmap.tile[4][4].unit, -1);
    EXPECT_EQ(check_for_unit(2, 2), 0);
    EXPECT_EQ(check_for_unit(4, 4), -1);
    // The blip shows that a preview was really drawn, so the checks above don't pass for want of
    // one.
    const size_t blips = recording_kit::queued(DRAW_MAPBLIP).size();
    EXPECT_EQ(blips, 1u);

    // Rows of the list are 15 pixels apart, so the second entry is at 24 + 15 = 39.
    mouse_at(250, 39, 1);  // Broken
    tick();
    bool refused = false;
    // The start of the line is compared and the reason after it left open.
    for (const std::string& t : texts()) refused = refused || t.rfind("Can't be loaded: ", 0) == 0;
    EXPECT_TRUE(refused);
    EXPECT_EQ(worldmap.l, 20);
    EXPECT_EQ(check_for_unit(2, 2), 0);
    mouse_at(250, 39, 0);
    tick();
    EXPECT_TRUE(shows("(2P) Broken"));  // still on the load screen
}

}  // namespace
}  // namespace menustest
