// The options screen driven through the input facade: every button cycles its
// setting with the caption that follows it, the volumes move while held, the
// network name is limited, and what was changed is written to the settings
// file and read back.
#include "menus/gameoptions.h"

#include "platform/alleg.h"
#include "front_end.h"

namespace menustest {
namespace {

class Options : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        recording_kit::fill_set(glb, "glb", 58, 8, 8);
        global.scroll_divider = 4;
        global.maporder = 0;
        global.battle_animation = 1;
        global.particles = 1;
        global.fullscreen = 0;
        global.windowed_resolution = 0;
        global.mspeed = 2;
        global.volume = global.music_volume = 50;
        global.orignetname = "Ada";
        leave();  // a visit left open by an earlier test is closed first
    }
    void TearDown() override {
        leave();
        FrontEnd::TearDown();
    }
    static int tick() { return do_gameoptions(false); }
    // Back, so that the next visit builds the screen from the settings.
    static void leave() {
        input::reset_script();
        for (int r : click(60, 585, tick))
            if (r == MENU_TITLE) return;
    }
    static int press(int x, int y) { return click(x, y, tick).back(); }
};

struct CycleCase {
    const char* name;
    int x, y;  // a point inside the button
    int* setting;
    int start;
    std::vector<int> values;  // after each click
    std::vector<std::string> captions;
};

class OptionCycles : public Options, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(OptionCycles, EachClickTakesTheNextValueAndCaption) {
    const CycleCase& c = GetParam();
    leave();
    *c.setting = c.start;
    for (size_t i = 0; i < c.values.size(); ++i) {
        EXPECT_EQ(press(c.x, c.y), MENU_OPTIONS);
        EXPECT_EQ(*c.setting, c.values[i]) << "click " << i + 1;
        mouse_at(0, 0, 0);
        tick();
        EXPECT_TRUE(shows(c.captions[i])) << c.captions[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionCycles,
    ::testing::Values(
        CycleCase{"ScrollSpeed", 400, 90, &global.scroll_divider, 4, {2, 1, 16, 8, 4},
                  {"Map Scroll Speed: Fast", "Map Scroll Speed: Very Fast", "Map Scroll Speed: Slooooooooow",
                   "Map Scroll Speed: Slow", "Map Scroll Speed: Normal"}},
        CycleCase{"MapOrder", 400, 140, &global.maporder, 0, {1, 2, 0}, {"Number of Players", "Map Size", "Name"}},
        CycleCase{"BattleAnimation", 400, 180, &global.battle_animation, 1, {0, 1}, {"OFF", "ON"}},
        CycleCase{"Particles", 400, 260, &global.particles, 1, {0, 1}, {"Particles: OFF", "Particles: ON"}},
        CycleCase{"ScreenMode", 345, 310, &global.fullscreen, 0, {1, 0}, {"Fullscreen", "Windowed"}},
        CycleCase{"WindowSize", 400, 335, &global.windowed_resolution, 0, {1, 2, 0},
                  {"Windowed Resolution: 1024x768", "Windowed Resolution: 1280x960", "Windowed Resolution: 800x600"}},
        CycleCase{"MouseSlower", 365, 380, &global.mspeed, 3, {2, 1, 1}, {"2", "1", "1"}},
        CycleCase{"MouseFaster", 435, 380, &global.mspeed, 8, {9, 9}, {"9", "9"}}),
    [](const ::testing::TestParamInfo<CycleCase>& i) { return std::string(i.param.name); });

// Held for three seconds, a volume runs to its end and stays there.
TEST_F(Options, VolumesMoveOnePerHeldTickWithinRange) {
    global.volume = 100;
    global.music_volume = 3;
    for (int t = 0; t < 150; ++t) {
        mouse_at(285, 30, 1);
        tick();
    }
    EXPECT_EQ(global.volume, 0);
    for (int t = 0; t < 5; ++t) {
        mouse_at(425, 30, 1);
        tick();
    }
    EXPECT_EQ(global.music_volume, 0);
    for (int t = 0; t < 120; ++t) {
        mouse_at(515, 30, 1);
        tick();
    }
    EXPECT_EQ(global.music_volume, 100);
    mouse_at(0, 0, 0);
    tick();
    EXPECT_TRUE(shows("100"));
    EXPECT_TRUE(shows("0"));
}

// A value the screen never sets, read from the file, gets a caption of its
// own rather than another value's, and the next click brings it into range.
TEST_F(Options, OutOfRangeSettingsShowAndCycleSafely) {
    leave();
    global.scroll_divider = 3;
    global.maporder = 7;
    global.windowed_resolution = -4;
    global.particles = 5;
    mouse_at(0, 0, 0);
    tick();
    EXPECT_TRUE(shows("Map Scroll Speed: 3"));
    EXPECT_TRUE(shows("Name"));
    EXPECT_TRUE(shows("Windowed Resolution: 800x600"));
    EXPECT_TRUE(shows("Particles: OFF"));
    press(400, 140);
    EXPECT_EQ(global.maporder, 0);
    press(400, 335);
    EXPECT_EQ(global.windowed_resolution, 0);
    press(400, 90);
    EXPECT_EQ(global.scroll_divider, 1);
}

struct NameCase {
    const char* name;
    int backspaces;
    std::string typed;
    std::string stored;
};

class NetworkName : public Options, public ::testing::WithParamInterface<NameCase> {};

// The name is committed on Back, printable and short enough for the network
// messages that carry it.
TEST_P(NetworkName, IsCommittedOnBack) {
    const NameCase& c = GetParam();
    mouse_at(0, 0, 0);
    for (int i = 0; i < c.backspaces; ++i) input::push_key(KEY_BACKSPACE, 8);
    for (char ch : c.typed) input::push_key(KEY_A, static_cast<unsigned char>(ch));
    tick();
    EXPECT_EQ(global.orignetname, "Ada");  // nothing is stored while typing
    const std::vector<int> r = click(60, 585, tick);
    EXPECT_EQ(r.back(), MENU_TITLE);
    EXPECT_EQ(global.orignetname, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkName,
                         ::testing::Values(NameCase{"Cleared", 3, "", "Default"},
                                           NameCase{"Typed", 3, "Grace", "Grace"},
                                           NameCase{"TooLong", 3, std::string(70, 'x'), std::string(49, 'x')},
                                           NameCase{"Unprintable", 3, "B\x01o\x7f" "b\xe9", "Bob"}),
                         [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

TEST_F(Options, InAGameItStaysWithOneAndBackGivesZero) {
    auto ingame = [] { return do_gameoptions(true); };
    mouse_at(0, 0, 0);
    EXPECT_EQ(ingame(), 1);
    EXPECT_EQ(click(60, 585, ingame), (std::vector<int>{1, 0}));
}

// What the screen changed is in the settings file after shutdown's write and
// in force after the next start's read.
TEST_F(Options, ChangesAreWrittenBackAndReadAgain) {
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    write_file("data/ostrel.ini", "[ostrelsettings]\nnetlobby = here\n");
    alleg::set_config_file("data/ostrel.ini");
    press(400, 90);   // scroll 4 -> 2
    press(400, 140);  // map order 0 -> 1
    press(400, 180);  // battle animation 1 -> 0
    press(400, 260);  // particles 1 -> 0
    press(345, 310);  // full screen 0 -> 1
    press(400, 335);  // window 0 -> 1
    press(435, 380);  // mouse 2 -> 3
    for (int t = 0; t < 10; ++t) {
        mouse_at(285, 30, 1);
        tick();
    }
    mouse_at(0, 0, 0);
    input::push_key(KEY_A, '!');
    tick();
    EXPECT_EQ(press(60, 585), MENU_TITLE);
    save_global_settings();
    global = _globalsettings();
    alleg::set_config_file("data/ostrel.ini");
    load_global_settings();
    EXPECT_EQ(global.scroll_divider, 2);
    EXPECT_EQ(global.maporder, 1);
    EXPECT_EQ(global.battle_animation, 0);
    EXPECT_EQ(global.particles, 0);
    EXPECT_EQ(global.fullscreen, 1);
    EXPECT_EQ(global.windowed_resolution, 1);
    EXPECT_EQ(global.mspeed, 3);
    EXPECT_EQ(global.volume, 40);
    EXPECT_EQ(global.orignetname, "Ada!");
}

}  // namespace
}  // namespace menustest
