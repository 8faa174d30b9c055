// The settings file as text: what the reader is given, what the writer leaves,
// bounded army and unit values, and a bounded fuzz run over the reader with
// unit creation after it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "core/ini_text.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/alleg.h"
#include "platform/ol.h"
#include "testdir.h"

namespace {

TEST(SettingsText, OnlyStrictUtf8WithoutNulIsRead) {
    struct Case {
        std::string bytes;
        bool ok;
    } cases[] = {
        {"[a]\nk = v\n", true},
        {"netname = J\xc3\xb6rg\n", true},
        {"\xe2\x82\xac \xf0\x9f\x98\x80", true},
        {std::string("\xff") + std::string(7, '\x8d'), false},  // the bytes that hung the reader
        {"netname = J\xf6rg\n", false},                       // Latin-1
        {"\xc0\xaf", false},                                  // overlong
        {"\xed\xa0\x80", false},                              // a surrogate
        {"\xf4\x90\x80\x80", false},                          // beyond U+10FFFF
        {"\xe2\x82", false},                                  // cut short
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(valid_settings_text(c.bytes), c.ok) << testing::PrintToString(c.bytes);
}

TEST(SettingsText, WriterChangesOnlyTheLinesWhoseValueChanged) {
    const std::vector<std::pair<std::string, std::string>> v = {{"mousespeed", "3"}, {"lastmap", ""}};
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"unchanged, empty value kept", "# mine\n[ostrelsettings]\nmousespeed = 3\nlastmap = \n[x]\ny=1",
         "# mine\n[ostrelsettings]\nmousespeed = 3\nlastmap = \n[x]\ny=1"},
        {"changed value, other spacing elsewhere kept", "[OstrelSettings]\nMouseSpeed=2\r\nlastmap =\n[x]\nmousespeed = 9\n",
         "[OstrelSettings]\nMouseSpeed = 3\r\nlastmap =\n[x]\nmousespeed = 9\n"},
        {"missing keys at the section's end", "[ostrelsettings]\nmousespeed = 3\n\n[x]\ny = 1\n",
         "[ostrelsettings]\nmousespeed = 3\nlastmap = \n\n[x]\ny = 1\n"},
        {"no section", "[x]\ny = 1", "[x]\ny = 1\n\n[ostrelsettings]\nmousespeed = 3\nlastmap = \n"},
        {"empty file", "", "[ostrelsettings]\nmousespeed = 3\nlastmap = \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(with_ini_values(c.in, "ostrelsettings", v), c.out) << c.name;
    // A value is one line: a line break cannot add a key.
    EXPECT_EQ(with_ini_values("[s]\nnetname = a\n", "s", {{"netname", "b\nfullscreen = 1"}}),
              "[s]\nnetname = bfullscreen = 1\n");
}

class SettingsFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ol::Setup::UseRecordingBackend(true);
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    }
    void start(const std::string& bytes) {
        write_file("data/ostrel.ini", bytes);
        ostdebug("-CLEAR-");
        use_settings_file("data/ostrel.ini");
        load_global_settings();
        load_army_settings();
        load_unit_settings();
    }
    void TearDown() override { global = _globalsettings(); }
    TempDir dir;
};

TEST_F(SettingsFile, NoSettingChangedLeavesTheFileByteForByte) {
    const std::string shipped = read_file(std::string(QV_SOURCE_DIR) + "/data/ostrel.ini");
    start(shipped);
    save_global_settings();
    EXPECT_EQ(read_file("data/ostrel.ini"), shipped);
    global.lastmap = "Twin Rivers";
    save_global_settings();
    EXPECT_NE(read_file("data/ostrel.ini").find("\nlastmap = Twin Rivers\n"), std::string::npos);
}

TEST_F(SettingsFile, AFileThatIsNotTextCountsAsMissingAndIsKept) {
    const std::string bad = std::string("\xff") + std::string(7, '\x8d');
    start(bad);
    EXPECT_EQ(global.mspeed, 2);
    EXPECT_EQ(global.orignetname, "Default");
    EXPECT_EQ(NUM_UNITS, 0);
    EXPECT_NE(read_file("ostdebug.txt").find("is not valid UTF-8 text"), std::string::npos);
    save_global_settings();
    EXPECT_EQ(read_file("data/ostrel.ini"), bad);
}

TEST_F(SettingsFile, ArmyAndPriceValuesAreBoundedAndPricesDoNotOverflow) {
    start("[Crimson]\npricefraction = 3000000\nmovemod = -70000\nattackfraction_FIRE = -5\n"
          "[unitnames]\nunit0 = Tank\n[Tank]\nprice = 2000000000\nattacktype = 7\nbasetype = 40\nmove = 3\n");
    EXPECT_EQ(armystats[0].pricefraction, 1000);
    EXPECT_EQ(armystats[0].movemod, -100);
    EXPECT_EQ(armystats[0].attackfraction[1], 0);
    EXPECT_EQ(unitstats[0]._price, 1000000);
    EXPECT_EQ(unitstats[0].attacktype, 1);
    EXPECT_EQ(unitstats[0].basetype, 2);
    EXPECT_EQ(unit_price(0, 0), 10000000);
    const std::string log = read_file("ostdebug.txt");
    EXPECT_NE(log.find("Crimson: pricefraction 3000000 is outside 0..1000, using 1000"), std::string::npos) << log;
    // Indexes are checked where they come in.
    EXPECT_EQ(unit_price(-1, 0), 0);
    EXPECT_EQ(unit_price(1, 0), 0);
    EXPECT_EQ(unit_price(0, 3), 1000000);  // a seat without an army pays the plain price
    worldmap.reset();
    EXPECT_EQ(player[0].create_unit(5, 1, 1, 0), -1);
    EXPECT_EQ(player[0].create_unit(0, 1, 1, 4), -1);
    EXPECT_EQ(player[0].create_unit(0, 50, 1, 0), -1);  // past the tile array
    const int s = player[0].create_unit(0, 1, 1, 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(player[0].unit[s].move, 2);  // 3 - 100, then the rule's least move
    player[0].clear_units();
}

// Random changes of a settings file, each read and followed by creating a unit
// of every type for every army: nothing may hang, crash or overflow (the
// sanitizer build checks the last).
TEST_F(SettingsFile, FuzzedFilesAreReadAndUsedSafely) {
    const std::string seed = read_file(std::string(QV_SOURCE_DIR) + "/data/ostrel.ini");
    std::mt19937 rng(13);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    worldmap.reset();
    for (int run = 0; run < 400 && std::chrono::steady_clock::now() < until; ++run) {
        std::string f = run % 4 == 0 ? std::string() : seed;
        const int edits = 1 + int(rng() % 16);
        for (int e = 0; e < edits; ++e) {
            const size_t at = f.empty() ? 0 : rng() % f.size();
            switch (rng() % 4) {
            // Mostly text, so that most files get past the check to the reader.
            case 0: f.insert(at, 1, rng() % 8 ? " =[]\n#-_0a"[rng() % 11] : char(rng())); break;
            case 1: if (!f.empty()) f[at] = rng() % 8 ? char(32 + rng() % 95) : char(rng()); break;
            case 2: f.insert(at, std::to_string(int(rng()))); break;
            default: if (!f.empty()) f.erase(at, 1 + rng() % 8); break;
            }
        }
        start(f);
        for (int a = 0; a < 3; ++a) {
            player[0].number = a;
            for (int t = 0; t < NUM_UNITS; ++t) {
                (void)unit_price(t, a);
                const int s = player[0].create_unit(t, 1, 1, 0);
                if (s >= 0) player[0].unit[s].exists = 0;
            }
        }
    }
    player[0] = _player();
}

}  // namespace
