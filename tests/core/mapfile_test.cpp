// Map files: reading into the world model, refusing malformed files, the
// shipped maps, and the editor's table of starting units.
#include "world_fixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "core/mapunit.h"
#include "shipped_content.h"
#include "platform/alleg.h"
#include "platform/ol.h"

namespace fs = std::filesystem;

namespace world {
namespace {

// One starting unit, with its fields in the order the file stores them.
struct Unit {
    int x, y, type, player;
};

// A map file as the editor writes it: every tile plain land unless given.
std::string map_text(int l, int h, int players, const std::vector<std::pair<int, int>>& tiles = {},
                     const std::vector<Unit>& units = {}, bool end_line = true) {
    std::ostringstream s;
    s << l << "\n" << h << "\n" << players << "\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < l; ++x) {
            // Tiles are stored row by row. The list may be shorter than the map; the tiles it
            // doesn't reach become land with no owner.
            const size_t i = size_t(x + l * y);
            if (i < tiles.size())
                s << tiles[i].first << " " << tiles[i].second << " ";
            else
                s << "3 -1 ";
        }
        s << "\n";
    }
    for (const Unit& u : units) s << u.x << "\n" << u.y << "\n" << u.type << "\n" << u.player << "\n";
    // A -1 where the next x would stand ends the unit list. Leaving it out lets a test add its own
    // broken records or end the file early.
    if (end_line) s << "-1\n";
    return s.str();
}

class MapFiles : public World {};

TEST_F(MapFiles, ReadsSizeTilesOwnersAndUnits) {
    // A tile's value is its set * 100 + its number, so 400 is number 0 of set 4. With 25 columns,
    // index 25 + 3 is the tile at x 3, y 1.
    std::vector<std::pair<int, int>> tiles(25 * 20, {3, -1});
    tiles[0] = {400, 0};       // HQ of player 0
    tiles[1] = {401, 2};       // derrick of player 2
    tiles[2] = {3, 2};         // land: the owner value is not applied
    tiles[25 + 3] = {602, 1};  // a special tile
    write_file("maps/Test.map", map_text(25, 20, 3, tiles, {{1, 1, TANK, 0}, {24, 19, APC, 2}, {5, 5, TANK, 3}}));
    // Set before loading, to see whether the load keeps it.
    player[0].team = 5;
    ASSERT_TRUE(load_map("Test", "maps/Test.map", false));
    EXPECT_EQ(worldmap.get_name(), "Test");
    EXPECT_EQ(worldmap.l, 25);
    EXPECT_EQ(worldmap.h, 20);
    EXPECT_EQ(numplayers, 3);
    EXPECT_TRUE(worldmap.tile[0][0].is_HQ());
    EXPECT_TRUE(worldmap.tile[0][0].owned_by(0));
    EXPECT_TRUE(worldmap.tile[1][0].same_type(401));
    EXPECT_TRUE(worldmap.tile[1][0].owned_by(2));
    EXPECT_EQ(worldmap.tile[2][0].owner, -1);
    EXPECT_TRUE(worldmap.tile[3][1].same_type(6, 2));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(player[p].playing, p < 3) << p;
    EXPECT_EQ(player[0].team, 5) << "seats keep their choices when not reset";
    EXPECT_EQ(worldmap.tile[1][1].unit, 0);
    // A tile names its unit as player * 100 + slot, so 200 is slot 0 of player 2.
    EXPECT_EQ(worldmap.tile[24][19].unit, 200);
    EXPECT_EQ(player[3].units_in_play(), 1) << "units of a seat beyond the count are still created";
    EXPECT_EQ(player[2].unit[0].type, APC);

    // Loading again replaces everything; a reset clears the seats' choices.
    write_file("maps/Small.map", map_text(20, 18, 2, {}, {{0, 0, INFANTRY, 1}}, false));
    ASSERT_TRUE(load_map("Small", "maps/Small.map", true));
    EXPECT_EQ(worldmap.l, 20);
    EXPECT_EQ(player[0].team, 0);
    EXPECT_EQ(player[0].units_in_play(), 0);
    EXPECT_EQ(player[1].units_in_play(), 1) << "a list without its end line ends with the file";
    // This tile lies outside the new 20x18 map but still in the array, and must be cleared as
    // well.
    EXPECT_EQ(worldmap.tile[24][19].unit, -1);
}

TEST_F(MapFiles, TakesNoMoreThanFiftyRecordsPerPlayerCount) {
    std::vector<Unit> units;
    for (int i = 0; i < 50; ++i) units.push_back({i % 20, i / 20, TANK, 0});
    for (int i = 0; i < 50; ++i) units.push_back({i % 20, 10 + i / 20, TANK, 1});
    // Two players allow 100 records, all used above. A valid record and then plain text follow;
    // the reader must stop before both, or the text would get the file refused.
    std::string text = map_text(20, 18, 2, {}, units, false) + "19\n17\n0\n0\nnonsense after the list\n";
    write_file("maps/Full.map", text);
    ASSERT_TRUE(load_map("Full", "maps/Full.map", true));
    EXPECT_EQ(player[0].units_in_play(), 50);
    EXPECT_EQ(player[1].units_in_play(), 50);
    EXPECT_EQ(worldmap.tile[19][17].unit, -1);
}

// A file that can't be opened still resets the world and sets the new name, unlike a malformed
// one, which leaves everything as it was.
TEST_F(MapFiles, MissingFileLeavesTheMapResetAndLogs) {
    player[0].create_unit(TANK, 3, 3, 0);
    worldmap.l = 30;
    EXPECT_FALSE(load_map("Gone", "maps/Gone.map", false));
    EXPECT_EQ(worldmap.l, 20);
    EXPECT_EQ(worldmap.get_name(), "Gone");
    EXPECT_EQ(player[0].units_in_play(), 0);
    EXPECT_NE(read_file("ostdebug.txt").find("Couldn't load map file: maps/Gone.map"), std::string::npos);
}

struct Malformed {
    const char* what;
    std::string text;
    std::string why;  // the reason logged
};

// Changes the first match only. If nothing matches, the text stays a good map, and the test that
// expects a refusal fails.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Each text breaks one rule and leaves the rest valid where it can, so the logged reason shows
// which check caught it.
std::vector<Malformed> malformed_maps() {
    const std::string good = map_text(20, 18, 2, {}, {{2, 2, TANK, 0}});
    // One entry is enough, as map_text fills the other tiles with land; a bad value always lands
    // on tile 0,0.
    std::vector<std::pair<int, int>> one_bad(1, {3, -1});
    auto bad_tile = [&](int v, int o) {
        one_bad[0] = {v, o};
        return map_text(20, 18, 2, one_bad);
    };
    // A good record goes first, so the bad one is number 1 and the reason must count from 0.
    auto bad_unit = [](Unit u) { return map_text(20, 18, 2, {}, {{1, 1, TANK, 0}, u}); };
    std::vector<Unit> many;
    // All 51 stand on different tiles, so the limit per player is what refuses them and not a
    // shared tile.
    for (int i = 0; i < 51; ++i) many.push_back({i % 20, i / 20, TANK, 0});
    // Sizes too big are made by changing the header alone, since the size has to be refused before
    // the tiles are read. A number that doesn't fit an int fails to parse like a word and gives
    // the same reason.
    return {
        {"an empty file", "", "the header is incomplete"},
        {"only the size", "20\n18\n", "the header is incomplete"},
        {"a header only", "20\n18\n2\n", "the tiles end early"},
        {"too narrow", map_text(19, 18, 2), "its size 19x18 is outside 20x18..50x50"},
        // Before the full one: a reader without the bound says why here rather than crash there.
        {"too wide, with a single tile", "51\n18\n2\n3 -1\n", "its size 51x18 is outside 20x18..50x50"},
        {"too wide", replaced(good, "20\n", "51\n"), "its size 51x18 is outside 20x18..50x50"},
        {"too low", map_text(20, 17, 2), "its size 20x17 is outside 20x18..50x50"},
        {"too high", replaced(good, "20\n18\n", "20\n51\n"), "its size 20x51 is outside 20x18..50x50"},
        {"a negative size", replaced(good, "20\n", "-20\n"), "its size -20x18 is outside 20x18..50x50"},
        {"one player", map_text(20, 18, 1), "its player count 1 is outside 2..4"},
        {"five players", map_text(20, 18, 5), "its player count 5 is outside 2..4"},
        {"tile set 5", bad_tile(503, -1), "tile 0,0 holds 503 -1"},
        {"tile set 7", bad_tile(700, -1), "tile 0,0 holds 700 -1"},
        {"a negative tile", bad_tile(-3, -1), "tile 0,0 holds -3 -1"},
        {"building kind 5", bad_tile(405, 0), "tile 0,0 holds 405 0"},
        {"owner 4", bad_tile(402, 4), "tile 0,0 holds 402 4"},
        {"owner -2", bad_tile(3, -2), "tile 0,0 holds 3 -2"},
        {"a tile with no picture", bad_tile(603, -1), "tile 0,0 holds 603, but set 6 has 3 pictures"},
        {"tiles cut short", good.substr(0, good.size() / 2), "the tiles end early"},
        {"a word among the tiles", replaced(good, "3 -1 3 -1", "3 -1 x -1"), "the tiles end early"},
        {"a number too big for an int", replaced(good, "3 -1 3 -1", "3 -1 99999999999 -1"), "the tiles end early"},
        {"unit type NUM_UNITS", bad_unit({3, 3, TYPES, 0}), "unit record 1 has unknown type " + std::to_string(TYPES)},
        {"unit type -1", bad_unit({3, 3, -1, 0}), "unit record 1 has unknown type -1"},
        {"unit player 4", bad_unit({3, 3, TANK, 4}), "unit record 1 has player 4"},
        {"unit player -1", bad_unit({3, 3, TANK, -1}), "unit record 1 has player -1"},
        {"unit x off the map", bad_unit({20, 3, TANK, 0}), "unit record 1 lies off the map"},
        {"unit y off the map", bad_unit({3, 18, TANK, 0}), "unit record 1 lies off the map"},
        {"unit x negative", bad_unit({-5, 3, TANK, 0}), "unit record 1 lies off the map"},
        {"two units on one tile", bad_unit({1, 1, APC, 1}), "two units stand on tile 1,1"},
        {"51 units for one player", map_text(20, 18, 2, {}, many), "player 0 has more than 50 units"},
        {"a unit record cut short", map_text(20, 18, 2, {}, {}, false) + "4\n5\n", "unit record 0 is incomplete"},
        {"a word in a unit record", map_text(20, 18, 2, {}, {}, false) + "4\n5\ntank\n0\n-1\n", "unit record 0 is incomplete"},
        {"a word for a unit x", map_text(20, 18, 2, {}, {}, false) + "x\n", "unit record 0 is not a number"},
    };
}

// Picture counts as the drawing tells them; the shipped sets are larger.
struct PictureCounts {
    // Counts are global and -1 means unknown. They hold while this object lives, so the checks on
    // tile numbers end with the test that asked for them. Set 5 is missing because no tile may use
    // it.
    PictureCounts() {
        for (int set : {0, 1, 2, 3, 4, 6}) set_tile_picture_count(set, set == TILES_SPECIAL ? 3 : 30);
    }
    ~PictureCounts() {
        for (int set : {0, 1, 2, 3, 4, 6}) set_tile_picture_count(set, -1);
    }
};

// Loads a good map, changes what a load would overwrite, and then tries each bad file. The world
// has to match the copy every time, so a file must be checked to its end before anything is
// applied.
TEST_F(MapFiles, MalformedMapsAreRefusedAndChangeNothing) {
    const PictureCounts counts;
    std::vector<std::pair<int, int>> tiles(40 * 30, {3, -1});
    // Index 41 is 40 + 1, the tile at 1,1: a building of player 1, so the comparison also covers
    // an owner.
    tiles[41] = {402, 1};
    write_file("maps/Good.map", map_text(40, 30, 4, tiles, {{5, 6, TANK, 1}, {39, 29, APC, 3}}));
    ASSERT_TRUE(load_map("Good", "maps/Good.map", true));
    // A load with reset would clear these choices, so they show that a refused file doesn't reach
    // the seats.
    player[1].team = 2;
    player[1].cash = 500;
    worldmap.scroll_x = 7;
    const _map before = worldmap;
    const int units_before[4] = {player[0].units_in_play(), player[1].units_in_play(), player[2].units_in_play(),
                                 player[3].units_in_play()};

    for (const Malformed& m : malformed_maps()) {
        SCOPED_TRACE(m.what);
        write_file("maps/Bad.map", m.text);
        // Emptied for each case, or the reason of an earlier file could pass for this one.
        write_file("ostdebug.txt", "");
        boom.clear();
        EXPECT_FALSE(load_map("Bad", "maps/Bad.map", true));
        const std::string log = read_file("ostdebug.txt");
        // The closing line break pins the end of the reason, so a longer message doesn't pass.
        EXPECT_TRUE(log.find("Refused map file maps/Bad.map: " + m.why + "\n") != std::string::npos)
            << "expected the reason: " << m.why << "\nlogged: " << log;
        EXPECT_EQ(worldmap.get_name(), "Good");
        EXPECT_EQ(worldmap.l, 40);
        EXPECT_EQ(worldmap.h, 30);
        EXPECT_EQ(worldmap.scroll_x, 7);
        EXPECT_EQ(numplayers, 4);
        bool same = true;
        // Covers the whole array, also beyond the 40x30 map, and gathers the result in one flag so
        // that a failure is reported once and not for each tile.
        for (int x = 0; x < MAP_MAX_L; ++x)
            for (int y = 0; y < MAP_MAX_H; ++y) {
                const _tile &a = worldmap.tile[x][y], &b = before.tile[x][y];
                same = same && a.set == b.set && a.number == b.number && a.owner == b.owner && a.unit == b.unit;
            }
        EXPECT_TRUE(same);
        EXPECT_EQ(player[1].team, 2);
        EXPECT_EQ(player[1].cash, 500);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(player[p].units_in_play(), units_before[p]);
        // Clearing a player's units leaves explosions, so none means that no units were removed
        // and made again.
        EXPECT_TRUE(boom.empty()) << "no unit was killed";
    }
}

// With 3 pictures the numbers run from 0 to 2, so 602 is the last that passes and 603 the first
// that fails.
TEST_F(MapFiles, PictureCountsBoundTileNumbersOnlyOnceKnown) {
    write_file("maps/Last.map", map_text(20, 18, 2, {{602, -1}}));
    write_file("maps/Past.map", map_text(20, 18, 2, {{603, -1}}));
    _mapfile m;
    std::string why;
    EXPECT_TRUE(read_map_file("maps/Past.map", -1, m, why)) << "no pictures loaded, as in a headless run";
    // Created only now, because the read above needs the counts unknown.
    const PictureCounts counts;
    EXPECT_TRUE(read_map_file("maps/Last.map", -1, m, why)) << why;
    EXPECT_FALSE(read_map_file("maps/Past.map", -1, m, why));
}

TEST_F(MapFiles, ReaderChecksForOtherReaders) {
    // The editor reads up to 200 records, a preview 50 per player.
    std::vector<Unit> units;
    // 40 units each for players 0, 1 and 2, on a map for two.
    for (int i = 0; i < 120; ++i) units.push_back({i % 20, i / 20, INFANTRY, i / 40});
    write_file("maps/Big.map", map_text(20, 18, 2, {}, units));
    _mapfile m;
    std::string why;
    ASSERT_TRUE(read_map_file("maps/Big.map", 200, m, why)) << why;
    EXPECT_EQ(m.units.size(), 120u);
    // -1 stands for 50 records per player of the map, here 100. The list is replaced and not
    // extended, or it would hold 220.
    ASSERT_TRUE(read_map_file("maps/Big.map", -1, m, why)) << why;
    EXPECT_EQ(m.units.size(), 100u);
    EXPECT_EQ(m.players, 2);
    EXPECT_FALSE(read_map_file("maps/None.map", -1, m, why));
    EXPECT_EQ(m.units.size(), 100u) << "a failed read leaves the result alone";
}

// The maps that ship with the game, with the shipped unit types: the world is
// compared with the file's own numbers, read here token by token, and with
// what the plans make, written out by hand.
TEST_F(MapFiles, ShippedMapsLoad) {
    // What a shipped map has to contain; units_each is the same for every seat in play.
    struct Shipped {
        const char* name;
        int l, h, players, units_each;
    };
    const Shipped shipped[] = {
        {"Crossroads", 50, 50, 4, 15}, {"Ford", 20, 18, 2, 13}, {"Straits", 40, 30, 2, 18}, {"Triad", 36, 36, 3, 12}};
    const fs::path root = QV_SOURCE_DIR;
    // A map added to the folder without a row in the table fails here, so none ships untested.
    for (const auto& e : fs::directory_iterator(root / "maps")) {
        if (e.path().extension() != ".map") continue;
        EXPECT_TRUE(std::any_of(std::begin(shipped), std::end(shipped),
                                [&](const Shipped& s) { return e.path().stem() == s.name; }))
            << e.path() << " needs a row here";
    }
    // A fatal failure inside a helper leaves only the helper, so this macro is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(use_shipped_content(root));
    for (const Shipped& s : shipped) {
        const std::string name = s.name;
        SCOPED_TRACE(name);
        const std::string path = "maps/" + name + ".map";
        ASSERT_TRUE(load_map(name, path.c_str(), true));
        EXPECT_EQ(worldmap.l, s.l);
        EXPECT_EQ(worldmap.h, s.h);
        EXPECT_EQ(numplayers, s.players);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(player[p].units_in_play(), p < s.players ? s.units_each : 0) << p;

        // Read a second time with plain stream input, independent of the game's reader, so that a
        // mistake there can't confirm itself.
        std::ifstream in(path);
        int l = 0, h = 0, players = 0;
        ASSERT_TRUE(in >> l >> h >> players);
        int tiles_differ = 0, hqs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < l; ++x) {
                int v = 0, o = 0;
                ASSERT_TRUE(in >> v >> o);
                const _tile& t = worldmap.tile[x][y];
                // Value 402 has to give set 4, number 2. Owners are compared in set 4 alone, as
                // other ground doesn't take over the owner in the file.
                tiles_differ += t.set != v / 100 || t.number != v % 100 || (t.set == 4 && t.owner != o);
                // An HQ counts only if it belongs to a seat in play; one without an owner would
                // leave the total short.
                hqs += t.is_HQ() && t.owner >= 0 && t.owner < s.players;
            }
        EXPECT_EQ(tiles_differ, 0);
        EXPECT_EQ(hqs, s.players) << "one HQ for each player";
        // Ends at the -1 or at the end of the file. x is tested before the rest of the record is
        // read, since nothing has to follow the -1.
        for (int x, y, type, owner; in >> x && x != -1 && in >> y >> type >> owner;) {
            const _unit* u = unit_of_reference(worldmap.tile[x][y].unit);
            ASSERT_NE(u, nullptr) << x << "," << y;
            EXPECT_EQ(u->type, type) << x << "," << y;
            EXPECT_EQ(u->owner, owner) << x << "," << y;
        }
    }
}

// The world model on its own, as the computer player and network play run
// it: a shipped map, then units made, walked, sorted and killed, with no
// presentation in the process (this program links only the core).
TEST_F(MapFiles, ShippedMapRunsWithoutPresentation) {
    const fs::path root = QV_SOURCE_DIR;
    ASSERT_NO_FATAL_FAILURE(use_shipped_content(root));
    ASSERT_TRUE(load_map("Ford", "maps/Ford.map", true));

    _player& p = player[0];
    const int before = p.units_in_play();
    ASSERT_GT(before, 0);
    int fx = -1, fy = -1;  // a free tile with a free tile to its right
    // Both loops stop at the first pair found. x + 1 stays below l, so the right-hand tile is on
    // the map.
    for (int y = 0; y < worldmap.h && fx < 0; ++y)
        for (int x = 0; x + 1 < worldmap.l && fx < 0; ++x)
            if (any_unit_here(x, y) == -1 && any_unit_here(x + 1, y) == -1) fx = x, fy = y;
    ASSERT_GE(fx, 0);
    // Returns the slot of the new unit. For player 0 the number on the tile is 0 * 100 + slot, so
    // it can be compared with s directly.
    const int s = p.create_unit(0, fx, fy, 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(any_unit_here(fx, fy), s);
    _unit& u = p.unit[s];
    // A single step with the value 1, which moves the unit one tile to the right.
    u.set_moves({1});
    // One call may do only part of a step, so it is repeated until the unit stands still and its
    // list is empty; 20 ticks bound the wait.
    for (int tick = 0; tick < 20 && (u.is_moving() || !u.get_movelist().empty()); ++tick) u.do_movement();
    EXPECT_EQ(u.tilex, fx + 1);
    EXPECT_EQ(any_unit_here(fx + 1, fy), s);
    EXPECT_EQ(any_unit_here(fx, fy), -1);

    p.ready_units();
    // Sorting may give units other slots, so the checks after it go by slot number and no longer
    // use u or s.
    p.sort_units();
    EXPECT_EQ(p.units_in_play(), before + 1);
    for (int k = 0; k < 50; ++k) {
        if (p.unit[k].exists == 1) {
            // Each unit's tile must name the slot it has now; a stale number would point at a
            // different unit or at none.
            EXPECT_EQ(any_unit_here(p.unit[k].tilex, p.unit[k].tiley), k);
        }
    }
    // Emptied first, so that the count below covers only the units removed by the next call.
    boom.clear();
    p.clear_units();
    EXPECT_EQ(p.units_in_play(), 0);
    EXPECT_EQ(boom.size(), size_t(before + 1)) << "every unit leaves its explosion";
    EXPECT_FALSE(p.defeated(0)) << "its buildings still stand";
    save_unitmap_info();
    EXPECT_FALSE(read_file("unitmap.txt").empty());
}

// ---------------------------------------------------------------------------
// The editor's table of starting units

class StartingUnits : public World {
protected:
    // The table is global, so entries of an earlier test have to go before each one.
    void SetUp() override {
        World::SetUp();
        clear_all_units();
    }
};

TEST_F(StartingUnits, PlaceChangeAndRemove) {
    new_unit(3, 4, TANK, 1, 0);
    new_unit(5, 4, APC, 2, 0);
    EXPECT_EQ(check_for_unit(3, 4), 0);
    EXPECT_EQ(check_for_unit(5, 4), 1);
    EXPECT_EQ(check_for_unit(6, 4), -1);
    // Gives the lowest free index: 0 and 1 are taken.
    EXPECT_EQ(find_free_unit(), 2);
    new_unit(3, 4, INFANTRY, 3, 0);  // the entry on the tile changes
    EXPECT_EQ(mapunit[0].type, INFANTRY);
    EXPECT_EQ(mapunit[0].player, 3);
    EXPECT_TRUE(munit_exists(3));
    EXPECT_FALSE(munit_exists(1));
    // Removing closes the gap: the entry on (5, 4) moves from index 1 to 0, so an index kept from
    // before may now mean another unit.
    remove_unit(0);
    EXPECT_EQ(mapunit[0].x, 5);
    EXPECT_EQ(mapunit[1].exist, 0);
    EXPECT_EQ(find_free_unit(), 1);
}

// A player can be given 50 units, but the limit is checked only when an entry is added, so
// changing another player's entry can raise the count to 51.
TEST_F(StartingUnits, FiftyPerPlayerAndTwoHundredInAll) {
    for (int i = 0; i < 50; ++i) new_unit(i % 20, i / 20, TANK, 0, 0);
    new_unit(10, 10, TANK, 0, 0);
    EXPECT_EQ(units_for_player(0), 50) << "the 51st is refused";
    new_unit(12, 12, TANK, 1, 0);
    new_unit(12, 12, TANK, 0, 0);
    EXPECT_EQ(units_for_player(0), 51) << "changing an existing entry is not limited";
    clear_all_units();
    // 50 for each of the four players, one row apiece, which fills the table without reaching any
    // player's limit too early.
    for (int i = 0; i < 200; ++i) new_unit(i % 50, i / 50, TANK, i / 50, 0);
    EXPECT_EQ(find_free_unit(), -1);
    // Player 0 has its 50 and the table is full, so the call adds nothing.
    new_unit(49, 49, APC, 0, 0);
    EXPECT_EQ(check_for_unit(49, 49), -1);
    remove_unit(0);
    // The other 199 entries move down by one, and the free place is at the end.
    EXPECT_EQ(mapunit[199].exist, 0);
    EXPECT_EQ(find_free_unit(), 199);
}

// Random changes of the shipped maps, each checked and loaded, half the runs
// with the shipped picture counts known: the world is then the file as read,
// or, for a refused file, as it was.
TEST_F(MapFiles, FuzzedMapsLoadWholeOrChangeNothing) {
    const fs::path root = QV_SOURCE_DIR;
    ASSERT_NO_FATAL_FAILURE(use_shipped_content(root));
    std::vector<std::string> seeds;
    for (const char* n : {"Crossroads", "Ford", "Straits", "Triad"}) seeds.push_back(read_file(root / "maps" / (std::string(n) + ".map")));
    ASSERT_TRUE(load_map("Ford", "maps/Ford.map", true));
    // The fixed seed gives the same edits in every run, so a failure can be repeated. The time
    // limit below can only cut the series short.
    std::mt19937 rng(13);
    auto before = std::make_unique<_map>();
    auto m = std::make_unique<_mapfile>();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int run = 0; run < 400 && std::chrono::steady_clock::now() < until; ++run) {
        // One count for each set, by index. Set 5 stays at -1, unknown, as no valid tile belongs
        // to it.
        const int counts[7] = {24, 16, 21, 45, 5, -1, 4};
        for (int set = 0; set < 7; ++set) set_tile_picture_count(set, run % 2 ? counts[set] : -1);
        std::string f = seeds[size_t(run) % seeds.size()];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // A number's start, so that most edits change one value and many files still pass.
            size_t at = rng() % f.size();
            while (at > 0 && f[at - 1] != ' ' && f[at - 1] != '\n') --at;
            // The last number may end with the file instead of a space or line break; the search
            // then finds nothing and the size is used.
            const size_t end = std::min(f.find_first_of(" \n", at), f.size());
            switch (rng() % 6) {
            // A believable tile value, from 0 to 649: set 0 to 6, number 0 to 49.
            case 0: f.replace(at, end - at, std::to_string(int(rng() % 7) * 100 + int(rng() % 50))); break;
            // From -100 to 699, so negative values and numbers past the pictures turn up too.
            case 1: f.replace(at, end - at, std::to_string(int(rng() % 800) - 100)); break;
            // From -2 to 4, around the valid owners and players; a -1 can also end the unit list
            // early.
            case 2: f.replace(at, end - at, std::to_string(int(rng() % 7) - 2)); break;
            // An extra number shifts every later value by one place.
            case 3: f.insert(at, std::to_string(int(rng())) + " "); break;
            // A single byte changes, half the time to a character common in map files and
            // otherwise to any value, even in the middle of a number.
            case 4: f[rng() % f.size()] = rng() % 2 ? " -0123456789\nx"[rng() % 14] : char(rng()); break;
            // Removes up to six characters or cuts the file off at this number.
            default: if (rng() % 2) f.erase(at, 1 + rng() % 6); else f.resize(at); break;
            }
            // The next edit takes a remainder by the file's size, which must not be zero.
            if (f.empty()) f = "2";
        }
        write_file("maps/Fuzzed.map", f);
        *before = worldmap;
        std::string why;
        // The reader alone gives the verdict and the values first; load_map has to agree with it,
        // whether or not it resets the seats.
        const bool valid = read_map_file("maps/Fuzzed.map", -1, *m, why);
        ASSERT_EQ(load_map("Fuzzed", "maps/Fuzzed.map", run % 3 == 0), valid) << f;
        const _map& want = *before;
        // An accepted file must give the size and player count just read, a refused one the name
        // and size from before.
        bool as_expected = valid ? worldmap.l == m->l && worldmap.h == m->h && numplayers == m->players
                                 : worldmap.get_name() == want.get_name() && worldmap.l == want.l && worldmap.h == want.h;
        for (int x = 0; x < MAP_MAX_L; ++x)
            for (int y = 0; y < MAP_MAX_H; ++y) {
                const _tile& t = worldmap.tile[x][y];
                if (!valid)
                    as_expected = as_expected && t.set == want.tile[x][y].set && t.number == want.tile[x][y].number &&
                                  t.unit == want.tile[x][y].unit;
                else if (x < m->l && y < m->h)
                    as_expected = as_expected && t.set * 100 + t.number == m->value[x][y];
            }
        ASSERT_TRUE(as_expected) << (valid ? "loaded as read: " : "refused and unchanged: ") << why << "\n" << f;
        if (valid) {
            size_t units = 0;
            for (const _player& p : player) units += size_t(p.units_in_play());
            // Each unit in play needs a record of its own, so units left from the map before would
            // push the total above the list.
            EXPECT_LE(units, m->units.size());
        }
    }
    // Back to unknown, or later tests would have their tile numbers checked against these counts.
    for (int set = 0; set < 7; ++set) set_tile_picture_count(set, -1);
}

}  // namespace
}  // namespace world
