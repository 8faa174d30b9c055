// Settings, armies and unit types read from a real configuration file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/ostrel.h"
#include "platform/alleg.h"
#include "platform/ol.h"
#include "testdir.h"

namespace {

// Feeds small ini texts to the loaders and compares the globals they fill, then the text that
// saving leaves on disk. A test normally calls use first, which writes the file and makes it the
// current configuration; a loader then fills unitstats, armystats or global from it. Saving or
// flushing takes the values back to the file, which is read again as plain text. The parameterised
// suites derive from this fixture and run one body for each row of a table.
class Settings : public ::testing::Test {
protected:
    // Runs once per suite, so Dividers and LastMap, which inherit it, each run it too. The
    // recording backend is chosen before the program is set up.
    static void SetUpTestSuite() {
        ol::Setup::UseRecordingBackend(true);
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    }
    // A second call in the same test replaces the whole file, so no key from the previous text
    // remains.
    void use(const std::string& ini) {
        write_file("data/ostrel.ini", ini);
        alleg::set_config_file("data/ostrel.ini");
    }
    // The test framework builds a new fixture object for each test, so each one gets its own
    // directory.
    TempDir dir;
};

// The sections pair ordinary values with ones the loader must correct. The list skips unit5, so
// unit6 has a section that is not reached.
const char* kUnits =
    "[unitnames]\n"
    "unit0 = Light_Tank\nunit1 = Carrier\nunit2 = Lander\nunit3 = Flyer\nunit4 = Odd\nunit6 = Never\n"
    "[Light_Tank]\nmove = 5\nmovetype = 2\nloadcapacity = 5\nloadtype = 0\nisarmy2 = 7\nblastradius = -2\n"
    "attackdelay = -1\nattack0 = 60\nresist2 = 15\nprice = 7000\ndescription = A tank.\n"
    "[Carrier]\nloadcapacity = -1\nloadtype = 1\n"
    "[Lander]\nloadcapacity = 5\nloadtype = 2\n"
    "[Flyer]\nattacksound = 22\nmovesound = -1\n"
    "[Odd]\nmovetype = 9\nattacksound = -5\n"
    "[Never]\nmove = 1\n";

TEST_F(Settings, UnitTypesAndTheirRules) {
    use(kUnits);
    load_unit_settings();
    ASSERT_EQ(NUM_UNITS, 5);  // the gap at unit5 ends the list
    const unitprops& t = unitstats[0];
    EXPECT_EQ(t.name, "Light Tank");
    EXPECT_EQ(t._move, 5);
    EXPECT_EQ(t.movetype, 2);
    EXPECT_EQ(t.loadcapacity, 0);  // load type 0 carries nothing
    // Keys count armies from 1 and the array from 0: isarmy2 fills isarmy[1]. The key isarmy1 is
    // absent, so this one is the default.
    EXPECT_TRUE(t.isarmy[0]);
    EXPECT_TRUE(t.isarmy[1]);      // 7 reads as true
    // Negative values, here -2 for the radius and -1 for the delay, are raised to 0.
    EXPECT_EQ(t.blastradius, 0);
    EXPECT_EQ(t.attackdelay, 0);
    EXPECT_EQ(t._attack[0], 60);
    EXPECT_EQ(t._resist[2], 15);
    EXPECT_EQ(t._price, 7000);
    EXPECT_EQ(t.description, "A tank.");
    // Neither techlevel nor movesound is in this section, so 2 and 5 are the defaults.
    EXPECT_EQ(t.techlevel, 2);
    EXPECT_EQ(t.movesound, 5);
    EXPECT_EQ(unitstats[1].loadcapacity, 0);  // -1 clamps to 0
    EXPECT_EQ(unitstats[2].loadcapacity, 2);  // 5 clamps to 2
    EXPECT_EQ(unitstats[3].attacksound, -1);  // no effect 22: ignored
    // An explicit -1 is kept and not replaced by the default 5, so a type can go without this
    // sound.
    EXPECT_EQ(unitstats[3].movesound, -1);
    EXPECT_EQ(unitstats[4].movetype, 0);      // no movement column 9
    EXPECT_EQ(unitstats[4].attacksound, -1);
    std::string log = read_file("ostdebug.txt");
    // The count is logged before the names, and the names already have their spaces.
    EXPECT_NE(log.find("5\nloaded Light Tank\nloaded Carrier\n"), std::string::npos);
    EXPECT_NE(log.find("movetype 9"), std::string::npos);

    // Lookup goes by the loaded name, in which the underscore has become a space; the spelling
    // used in the file finds nothing and gives -1.
    EXPECT_EQ(unit_type("Light Tank"), 0);
    EXPECT_EQ(unit_type("Light_Tank"), -1);
    EXPECT_EQ(unit_type("Lander"), 2);
    EXPECT_EQ(unit_name(-1), "-");
    // NUM_UNITS is one past the last type, so this checks the upper bound exactly.
    EXPECT_EQ(unit_name(NUM_UNITS), "-");
    EXPECT_EQ(unit_name(1), "Carrier");
}

// A, B and C have no sections of their own and still count as types; the entry "-" stops the list
// at 3 although unit4 is named.
TEST_F(Settings, DashEndsTheListWhateverFollows) {
    use("[unitnames]\nunit0 = A\nunit1 = B\nunit2 = C\nunit3 = -\nunit4 = D\n");
    load_unit_settings();
    EXPECT_EQ(NUM_UNITS, 3);
}

// The named file is not created, so the loaders must overwrite the globals with their defaults,
// including a unit count of 0.
TEST_F(Settings, MissingFileGivesDefaults) {
    alleg::set_config_file("data/none.ini");
    load_unit_settings();
    load_army_settings();
    load_global_settings();
    EXPECT_EQ(NUM_UNITS, 0);
    // Fractions are percentages, so 100 changes nothing, while movemod is added to a unit's move
    // and is therefore neutral at 0.
    for (const _armystats& a : armystats) {
        EXPECT_EQ(a.pricefraction, 100);
        EXPECT_EQ(a.attackfraction[1], 100);
        EXPECT_EQ(a.resistfraction[2], 100);
        EXPECT_EQ(a.movemod, 0);
    }
    EXPECT_EQ(global.mspeed, 2);
    EXPECT_EQ(global.volume, 50);
    EXPECT_EQ(global.music_volume, 50);
    EXPECT_EQ(global.particles, 1);
    EXPECT_EQ(global.scroll_divider, 4);
    EXPECT_EQ(global.AI_scroll_divider, 2);
    EXPECT_EQ(global.battle_animation, 1);
    EXPECT_EQ(global.orignetname, "Default");
    EXPECT_FALSE(global.netlobby.empty());
    EXPECT_EQ(global.lastmap, "");
}

TEST_F(Settings, ArmiesReadTheirOwnSections) {
    use("[Cobalt]\npricefraction = 120\nattackfraction_FIRE = 90\nresistfraction_BULLET = 130\nmovemod = -1\n"
        "rangemaxmod = 1\n");
    load_army_settings();
    // The file has no section for army 0, whose values must stay neutral while Cobalt, army 1,
    // changes.
    EXPECT_EQ(armystats[0].pricefraction, 100);
    EXPECT_EQ(armystats[1].pricefraction, 120);
    // The suffix of the key picks the array index: FIRE is 1 and BULLET is 0.
    EXPECT_EQ(armystats[1].attackfraction[1], 90);
    EXPECT_EQ(armystats[1].resistfraction[0], 130);
    EXPECT_EQ(armystats[1].movemod, -1);
    EXPECT_EQ(armystats[1].rangemaxmod, 1);
}

// Whole lines: "scrolldivider = 4" must not be found inside "AIscrolldivider = 4".
bool has_line(const std::string& file, const std::string& line) {
    std::istringstream in(file);
    // The line break is stripped before comparing, but other trailing characters count, so a space
    // after the equals sign has to match.
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// One value goes into both keys; two expectations are needed because the defaults differ, 4 for
// the player's divider and 2 for the AI's.
struct DividerCase {
    int value, expect, expect_ai;
};

class Dividers : public Settings, public ::testing::WithParamInterface<DividerCase> {};

TEST_P(Dividers, OutOfRangeIsCorrectedAndWrittenBack) {
    const DividerCase& c = GetParam();
    use("[ostrelsettings]\nscrolldivider = " + std::to_string(c.value) +
        "\nAIscrolldivider = " + std::to_string(c.value) + "\n");
    load_global_settings();
    EXPECT_EQ(global.scroll_divider, c.expect);
    EXPECT_EQ(global.AI_scroll_divider, c.expect_ai);
    // No save is called here: the loader has already corrected the configuration, and the flush
    // brings it to disk.
    alleg::flush_config_file();
    std::string file = read_file("data/ostrel.ini");
    EXPECT_TRUE(has_line(file, "scrolldivider = " + std::to_string(c.expect))) << file;
    EXPECT_TRUE(has_line(file, "AIscrolldivider = " + std::to_string(c.expect_ai))) << file;
}

// Values from 1 to 16 are kept. Outside that range the default is taken, not the nearest bound: 17
// becomes 4 and 2, not 16.
INSTANTIATE_TEST_SUITE_P(Table, Dividers,
                         ::testing::Values(DividerCase{0, 4, 2}, DividerCase{17, 4, 2}, DividerCase{16, 16, 16},
                                           DividerCase{1, 1, 1}, DividerCase{-3, 4, 2}));

// Every value comes back within what the options screen can set, and that
// value is what shutdown writes back; a number too long for an int saturates
// instead of wrapping into range.
struct Bounded {
    const char* key;
    const char* value;
    int expect;
    // Points at the member of global that the key fills, so one loop can check different settings.
    int* field;
};

TEST_F(Settings, OutOfRangeValuesAreBoundedAndWrittenBackBounded) {
    // Unlike the dividers, these values go to the nearest bound: a volume of 150 becomes 100, not
    // the default 50. 4294967346 is 2 to the power of 32 plus 50, so its low 32 bits alone would
    // look like a valid volume.
    const Bounded cases[] = {
        {"mousespeed", "99999999999", 9, &global.mspeed},
        {"mousespeed", "-99999999999", 1, &global.mspeed},
        {"mousespeed", "0", 1, &global.mspeed},
        {"sfxvolume", "150", 100, &global.volume},
        {"musicvolume", "-5", 0, &global.music_volume},
        {"musicvolume", "4294967346", 100, &global.music_volume},  // would wrap to 50
        {"fullscreen", "7", 1, &global.fullscreen},
        {"windowedres", "77", 2, &global.windowed_resolution},
        {"windowedres", "-1", 0, &global.windowed_resolution},
        {"particles", "-1", 0, &global.particles},
        {"maporder", "3", 2, &global.maporder},
        {"battleanimation", "2", 1, &global.battle_animation},
    };
    for (const Bounded& c : cases) {
        use(std::string("[ostrelsettings]\n") + c.key + " = " + c.value + "\n");
        load_global_settings();
        EXPECT_EQ(*c.field, c.expect) << c.key << " " << c.value;
        save_global_settings();
        const std::string file = read_file("data/ostrel.ini");
        EXPECT_TRUE(has_line(file, std::string(c.key) + " = " + std::to_string(c.expect))) << file;
    }
}

TEST_F(Settings, ShutdownWritesTwelveKeysAndLeavesTheRest) {
    use("[ostrelsettings]\nnetlobby = lobby.example.invalid\nmousespeed = 1\n[armies]\narmy1_name = Crimson\n");
    // Loading first gives the keys missing from the file their defaults, which is where lines such
    // as "sfxvolume = 50" come from at the save.
    load_global_settings();
    global.mspeed = 4;
    global.windowed_resolution = 2;
    // The saved netname comes from orignetname; netname in global holds a different name that must
    // not reach the file.
    global.orignetname = "Ada";
    global.netname = "Ada-on-lobby";
    global.lastmap = "Harbour";
    save_global_settings();
    std::string file = read_file("data/ostrel.ini");
    for (const char* line : {"mousespeed = 4", "sfxvolume = 50", "musicvolume = 50", "fullscreen = 0",
                             "particles = 1", "maporder = 0", "windowedres = 2", "scrolldivider = 4",
                             "AIscrolldivider = 2", "battleanimation = 1", "netname = Ada", "lastmap = Harbour",
                             "netlobby = lobby.example.invalid", "army1_name = Crimson"})
        EXPECT_TRUE(has_line(file, line)) << line << "\n" << file;
    // Searches the whole text, so the name would be found under any key.
    EXPECT_EQ(file.find("Ada-on-lobby"), std::string::npos);
}

// The empty last map is written as an empty value, stays in the file and reads
// back as empty, whatever the file held.
struct LastMapCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* file;  // the [ostrelsettings] lines before the game
    const char* lastmap;  // what the game ends with
    const char* line;  // the line the file holds afterwards
};

class LastMap : public Settings, public ::testing::WithParamInterface<LastMapCase> {};

TEST_P(LastMap, SurvivesBeingEmpty) {
    const LastMapCase& c = GetParam();
    use(std::string("[ostrelsettings]\n") + c.file + "netlobby = here\n");
    load_global_settings();
    global.lastmap = c.lastmap;
    save_global_settings();
    const std::string file = read_file("data/ostrel.ini");
    EXPECT_TRUE(has_line(file, c.line)) << file;
    // Selecting the file again makes the second load start from the text just saved.
    alleg::set_config_file("data/ostrel.ini");
    load_global_settings();
    EXPECT_EQ(global.lastmap, c.lastmap);
    save_global_settings();
    const std::string again = read_file("data/ostrel.ini");
    // A second save must not drop or alter the line, even when its value is empty.
    EXPECT_TRUE(has_line(again, *c.lastmap ? c.line : "lastmap = ")) << again;
}

INSTANTIATE_TEST_SUITE_P(Table, LastMap,
                         ::testing::Values(LastMapCase{"EmptyStaysAsItWas", "lastmap = \n", "", "lastmap = "},
                                           LastMapCase{"MissingIsAdded", "", "", "lastmap = "},
                                           LastMapCase{"ClearedKeepsTheKey", "lastmap = Harbour\n", "", "lastmap = "},
                                           LastMapCase{"NamedIsWritten", "lastmap = \n", "(2P) Ford", "lastmap = (2P) Ford"}),
                         [](const ::testing::TestParamInfo<LastMapCase>& i) { return std::string(i.param.name); });

// The name goes out in network messages with a length the host takes only
// below 50: what the file holds is cut to that, and to printable characters.
TEST_F(Settings, NetworkNameFromTheFileIsPrintableAndShort) {
    use("[ostrelsettings]\nnetname = " + std::string(60, 'n') + "\n");
    load_global_settings();
    // Of the 60 characters 49 remain, the longest length below 50.
    EXPECT_EQ(global.orignetname, std::string(49, 'n'));
    // The tab and the two control characters are dropped, not replaced. If nothing is left, the
    // name falls back to the default.
    EXPECT_EQ(network_name("A\tda\x7f\x01"), "Ada");
    EXPECT_EQ(network_name("\x1b\x1b"), "Default");
    EXPECT_EQ(network_name(""), "Default");
}

}  // namespace
