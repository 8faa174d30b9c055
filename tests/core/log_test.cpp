/*
 * Checks the debug log and the text dumps of the world by writing them and comparing the files
 * character by character. The files have relative names, so every test holds a TempDir while it
 * writes. The log tests also capture standard error, where each entry is echoed. The dump tests
 * share a fixture that fills the global map with 4 by 2 tiles and resets it afterwards; the unit
 * dump also needs the global players and unit types, which its test clears again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "testdir.h"

namespace {

// Text, whole numbers and floats each take one line; a float is written with six decimals.
TEST(DebugLog, AppendsEchoesAndClears) {
    TempDir dir;
    testing::internal::CaptureStderr();
    ostdebug("first");
    ostdebug("");
    ostdebug(-3);
    ostdebug(2.5f);
    std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("ostdebug.txt"), "first\n\n-3\n2.500000\n");
    EXPECT_EQ(echoed, "first\n\n-3\n2.500000\n");

    testing::internal::CaptureStderr();
    // This entry is a command: it empties the file and is neither logged nor echoed. The second
    // call finds the file already empty.
    ostdebug("-CLEAR-");
    ostdebug("-CLEAR-");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::exists("ostdebug.txt"));
    EXPECT_EQ(read_file("ostdebug.txt"), "");
}

TEST(DebugLog, UnwritableFileStillEchoes) {
    TempDir dir;
    std::filesystem::create_directory("ostdebug.txt");  // a folder in its place
    testing::internal::CaptureStderr();
    ostdebug("still seen");
    // The echo must not depend on whether the file could be opened.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "still seen\n");
}

class Dumps : public ::testing::Test {
protected:
    void SetUp() override {
        worldmap.reset();
        worldmap.l = 4;
        worldmap.h = 2;
        // Written as rows of columns, the way the dumps read, while the map is indexed by x first;
        // the loop below swaps the two.
        const short steps[2][4] = {{5, 42, 99, 999}, {0, 10, 98, 100}};
        const short units[2][4] = {{-1, 5, 150, 0}, {9, 10, 99, 100}};
        const short owners[2][4] = {{-1, 0, 3, -1}, {1, -1, -1, 2}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                worldmap.tile[x][y].step = steps[y][x];
                worldmap.tile[x][y].unit = units[y][x];
                worldmap.tile[x][y].owner = owners[y][x];
            }
    }
    void TearDown() override { worldmap.reset(); }
    // As a member it exists before SetUp and outlasts TearDown.
    TempDir dir;
};

TEST_F(Dumps, MapDumpsHaveFixedWidths) {
    save_pathmap_info();
    save_unitmap_info();
    save_ownermap_info();
    // A step has a space on both sides, but 999 has none in front, so 100 takes five characters
    // and 999 four. The other two dumps pad to three characters and add a space.
    EXPECT_EQ(read_file("pathmap.txt"), " 5  42  99 999 \n 0  10  98  100 \n");
    EXPECT_EQ(read_file("unitmap.txt"), " -1   5 150   0 \n  9  10  99 100 \n");
    EXPECT_EQ(read_file("ownermap.txt"), " -1   0   3  -1 \n  1  -1  -1   2 \n");
}

// A reader that opened the last dump keeps all of it while the next is written.
TEST_F(Dumps, ADumpWrittenAgainReplacesTheFileWhole) {
    save_ownermap_info();
    std::ifstream earlier("ownermap.txt");
    worldmap.tile[0][0].owner = 2;
    save_ownermap_info();
    std::stringstream seen;
    // Read only after the second dump. The old text can still be there only if the new one was
    // written to another file and then moved into place.
    seen << earlier.rdbuf();
    EXPECT_EQ(seen.str(), " -1   0   3  -1 \n  1  -1  -1   2 \n");
    EXPECT_EQ(read_file("ownermap.txt"), "  2   0   3  -1 \n  1  -1  -1   2 \n");
    // The temporary file is renamed, not copied and left behind.
    EXPECT_FALSE(std::filesystem::exists("ownermap.txt.part"));
}

TEST_F(Dumps, FullSizeMapHasOneLinePerRow) {
    worldmap.reset();
    save_pathmap_info();
    std::string s = read_file("pathmap.txt");
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 18);
    // A reset map has 20 columns of four characters each, the width of "999 ".
    EXPECT_EQ(s.substr(0, s.find('\n')).size(), size_t(20 * 4));
}

TEST_F(Dumps, UnitDumpListsPlayingPlayersOnly) {
    // The dump looks up type names and cargo capacity here, so the types are set before any unit
    // uses them.
    NUM_UNITS = 2;
    unitstats[0] = unitprops();
    unitstats[0].name = "Infantry";
    unitstats[1] = unitprops();
    unitstats[1].name = "APC";
    unitstats[1].loadcapacity = 2;
    for (auto& p : player) p = _player();
    player[1].playing = true;
    player[2].playing = false;
    player[2].unit[0].exists = 1;  // not playing: not dumped
    _unit& u = player[1].unit[3];
    u.exists = 1;
    u.type = 1;
    u.tilex = 4;
    u.tiley = 7;
    u.ready = 1;
    u.owner = 1;
    u.number = 3;
    u.health = 7.5f;
    u.load[0].loaded = 1;
    u.load[0].type = 0;
    u.load[0].health = 10;
    // Slot 1 is used and slot 0 left empty: only the filled one is printed, under the number of
    // the load that carries it.
    u.load[0].subload[1].loaded = 1;
    u.load[0].subload[1].type = 0;
    u.load[0].subload[1].health = 2.25f;

    save_debug_info();
    std::string s = read_file("ostreldump.txt");
    EXPECT_EQ(s.find("PLAYER 2"), std::string::npos);
    // rfind with position 0 matches only at the start, so nothing may come before player 1. An
    // empty slot shows "-" as its type.
    EXPECT_EQ(s.rfind("PLAYER 1\n  UNIT 0\n    exists:         0\n    type:           -\n", 0), 0u);
    // Both cargo slots of the APC's capacity are printed, even the empty one.
    const std::string unit3 =
        "  UNIT 3\n"
        "    exists:         1\n"
        "    type:           APC\n"
        "    tilex:          4\n"
        "    tiley:          7\n"
        "    ready:          1\n"
        "    owner:          1\n"
        "    number:         3\n"
        "    health:         7.5\n"
        "      UNIT LOAD 0\n"
        "        loaded:  1\n"
        "        type:    Infantry\n"
        "        health:  10\n"
        "          UNIT LOAD 0 SUBLOAD\n"
        "            loaded:  1\n"
        "            type:    Infantry\n"
        "            health:  2.25\n"
        "      UNIT LOAD 1\n"
        "        loaded:  0\n"
        "        type:    -\n"
        "        health:  -1\n"
        "\n"
        "  UNIT 4\n";
    EXPECT_NE(s.find(unit3), std::string::npos) << s.substr(0, 1200);
    EXPECT_EQ(s.substr(s.size() - 3), "\n\n\n");  // last unit's blank line, then the player's
    // Players and types are global, so later tests must not find these.
    for (auto& p : player) p = _player();
    NUM_UNITS = 0;
}

}  // namespace
