// The shipped settings file read by the game's own reader gives exactly the
// values the content checks passed: nothing is clamped, dropped or defaulted.
#include <gtest/gtest.h>

#include "ai/ai_types.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "platform/alleg.h"
#include "platform/ol.h"
#include "test_util.h"

namespace fs = std::filesystem;
using namespace content_test;

namespace {

// Every test runs in a temporary working folder of its own with a copy of the settings file,
// because the game's reader uses relative paths. The same file is also loaded through mapgen into
// rules_, which gives the values to compare with.
class GameReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The backend has to be chosen before the program is set up.
        ol::Setup::UseRecordingBackend(true);
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    }
    void SetUp() override {
        ASSERT_FALSE(tmp_.path().empty());
        mapgen::Problems p;
        ASSERT_TRUE(mapgen::load_tree_rules(kRoot, ini_, rules_, p)) << joined(p);
        // The reader logs into the working folder.
        old_ = fs::current_path();
        // kRoot is still used after this, so it must be an absolute path.
        fs::current_path(tmp_.path());
        fs::create_directories("data");
        fs::copy_file(kRoot / mapgen::kIniPath, mapgen::kIniPath);
        alleg::set_config_file(mapgen::kIniPath);
    }
    // Runs before tmp_ is destroyed, so the process is no longer inside the folder by then.
    void TearDown() override { fs::current_path(old_); }

    TempFolder tmp_;
    fs::path old_;
    mapgen::IniFile ini_;
    mapgen::Rules rules_;
};

}  // namespace

TEST_F(GameReader, ReadsTheSettingsAtTheirDefaults) {
    load_global_settings();
    EXPECT_EQ(global.mspeed, 2);
    EXPECT_EQ(global.volume, 50);
    EXPECT_EQ(global.music_volume, 50);
    EXPECT_EQ(global.fullscreen, 0);
    EXPECT_EQ(global.particles, 1);
    EXPECT_EQ(global.maporder, 0);
    EXPECT_EQ(global.windowed_resolution, 0);
    EXPECT_EQ(global.scroll_divider, 4);
    EXPECT_EQ(global.AI_scroll_divider, 2);
    EXPECT_EQ(global.battle_animation, 1);
    EXPECT_EQ(global.orignetname, "Default");
    // The host name is compared with the file instead of a fixed text, so changing it there needs
    // no change here. The key must exist, as the result of get is used directly.
    EXPECT_EQ(global.netlobby, *ini_.get("ostrelsettings", "netlobby"));
    EXPECT_EQ(global.lastmap, "");
}

TEST_F(GameReader, ReadsArmiesAndUnitTypesUnchanged) {
    load_army_settings();
    for (int a = 0; a < 3; ++a) {
        // Armies are matched by position, so both readers must keep the same order.
        const mapgen::Army& want = rules_.armies[static_cast<size_t>(a)];
        const _armystats& got = armystats[a];
        EXPECT_EQ(got.pricefraction, want.pricefraction) << want.name;
        EXPECT_EQ(got.movemod, want.movemod) << want.name;
        EXPECT_EQ(got.rangemaxmod, want.rangemaxmod) << want.name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got.attackfraction[k], want.attackfraction[static_cast<size_t>(k)]) << want.name;
            EXPECT_EQ(got.resistfraction[k], want.resistfraction[static_cast<size_t>(k)]) << want.name;
        }
    }

    load_unit_settings();
    // Stops the test on a difference, since the loop below indexes both lists up to NUM_UNITS.
    ASSERT_EQ(NUM_UNITS, static_cast<int>(rules_.types.size()));
    for (int i = 0; i < NUM_UNITS; ++i) {
        const mapgen::UnitType& want = rules_.types[static_cast<size_t>(i)];
        const unitprops& got = unitstats[i];
        // Adds the name of the unit type to every failure in this round of the loop.
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.description, want.description);
        // Each pair holds the game's value and the expected one. A failure reports the position in
        // this list counted from 0, so "field 5" is the maximum range.
        const std::pair<int, int> fields[] = {
            {got._move, want.move},
            {got.movetype, want.movetype},
            {got.attacktype, want.attacktype},
            {got.basetype, want.basetype},
            {got._rangemin, want.rangemin},
            {got._rangemax, want.rangemax},
            {got.loadcapacity, want.loadcapacity},
            {got.loadtype, want.loadtype},
            {got.canhit, want.canhit},
            {got.attackparticle, want.attackparticle},
            {got.attacksound, want.attacksound},
            {got.movesound, want.movesound},
            {got.moveparticle, want.moveparticle},
            {got.techlevel, want.techlevel},
            {got.blastradius, want.blastradius},
            {got.attackdelay, want.attackdelay},
            {got.cancapture, want.cancapture},
            {got.attacksburn, want.attacksburn},
            {got.healthdrawhack, want.healthdepdraw},
            {got._price, want.price},
        };
        for (size_t f = 0; f < sizeof(fields) / sizeof(fields[0]); ++f)
            EXPECT_EQ(fields[f].first, fields[f].second) << "field " << f;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got._attack[k], want.attack[static_cast<size_t>(k)]);
            EXPECT_EQ(got._resist[k], want.resist[static_cast<size_t>(k)]);
            // The game's flag is compared as true or false, while the rules hold a number.
            EXPECT_EQ(got.isarmy[k], want.isarmy[static_cast<size_t>(k)] != 0);
        }
    }
    // The rules that go by name find their types.
    EXPECT_EQ(unit_type("Mechanic"), 1);
    EXPECT_EQ(unit_type("Shield Generator"), 10);
    EXPECT_EQ(unit_type("Deployable Portal"), 11);
}

// Every shipped map loads through the game's own reader with all its starting
// units, every tile naming a picture of the shipped tile sets, and its AI
// profile and the presets read in full.
TEST_F(GameReader, ShippedMapsAndProfilesLoadInTheGame) {
    load_army_settings();
    load_unit_settings();
    const std::pair<int, const char*> sets[] = {{0, "land"}, {1, "river"}, {2, "sea"}, {3, "shoal"}, {4, "buildings"}, {6, "special"}};
    for (const auto& [set, folder] : sets) {
        int pictures = 0;
        // Counts the pictures in the folder by their ending; other files add 0.
        for (const auto& e : fs::directory_iterator(kRoot / "data/graphics/tiles" / folder)) pictures += e.path().extension() == ".png";
        // Gives the game the number of pictures in each set without loading any, so a map can be
        // tested for tiles that have none.
        set_tile_picture_count(set, pictures);
    }
    fs::create_directories("maps");
    fs::create_directories("ai");
    std::vector<std::string> maps;
    for (const auto& e : fs::directory_iterator(kRoot / "maps")) {
        fs::copy_file(e.path(), fs::path("maps") / e.path().filename());
        // The stem drops the ending: "Ford.map" gives "Ford", the name the map and its profile are
        // loaded by.
        if (e.path().extension() == ".map") maps.push_back(e.path().stem().string());
    }
    for (const auto& e : fs::directory_iterator(kRoot / "ai")) fs::copy_file(e.path(), fs::path("ai") / e.path().filename());
    // With no maps found, the loop below would pass without testing anything.
    ASSERT_GE(maps.size(), 4u);
    for (const std::string& name : maps) {
        std::string path = "maps/" + name + ".map";
        ASSERT_TRUE(load_map(name, path.c_str(), true)) << name;
        EXPECT_EQ(worldmap.get_name(), name);
        EXPECT_GE(worldmap.l, 20);
        EXPECT_GE(worldmap.h, 18);
        int units = 0, hqs = 0;
        // Goes through all four player slots, whatever the map's number of players, and counts the
        // units marked as existing.
        for (int p = 0; p < 4; ++p)
            for (const _unit& u : player[p].unit) units += u.exists == 1;
        for (int x = 0; x < worldmap.l; ++x)
            for (int y = 0; y < worldmap.h; ++y) hqs += worldmap.tile[x][y].is_HQ();
        EXPECT_GT(units, 0) << name;
        // One HQ for each player, by the game's own count of players.
        EXPECT_EQ(hqs, numplayers) << name;
        load_ai(name);
    }
    // Reads every profile in the folder, including those that belong to no map.
    for (const auto& e : fs::directory_iterator("ai")) load_ai_from_file(e.path().string());
    // Neither loading call gives a result to test here, so the error file is the sign of a
    // failure. The folder is new for this test, so the file can't be left from an earlier one.
    EXPECT_FALSE(fs::exists("ai_error.txt")) << "a profile did not read in full";
    // The counts outlive the fixture, so they are set back to -1 for the tests that follow.
    for (const auto& [set, folder] : sets) set_tile_picture_count(set, -1);
}
