// The start-up sequence on the recording backend, with a screen gate that
// refuses modes the way a driver would.
#include <gtest/gtest.h>

#include "app/ostrel.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "menus/gameoptions.h"
#include "platform/alleg.h"
#include "platform/input.h"
#include "platform/ol.h"
#include "present/draw.h"
#include "testdir.h"

namespace {

// The picture takes its size from the screen opened just before, since saving the canvas writes
// what that screen holds. It needs the recording backend switched on and a gate that lets windowed
// modes through. A failed ASSERT here returns from this helper alone, and the calling test goes
// on.
void png(const std::string& path, int w, int h) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ol::Setup::SetupScreen(w, h, false);
    ASSERT_TRUE(ol::Canvas::Save(path.c_str()));
}

// Each test runs the real start-up over a tiny data tree made for it. The loaded pictures, units
// and characters land in globals, so whatever start() fills must be emptied again in TearDown().
class Startup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ol::Setup::UseRecordingBackend(true); }
    void SetUp() override {
        // The widths matter: a 32 wide tile stands still, while the 64 and 100 wide ones must end
        // up in animated_tiles.
        png("data/graphics/tiles/land/00.png", 32, 32);
        png("data/graphics/tiles/land/01.png", 64, 32);
        png("data/graphics/tiles/sea/00.png", 100, 32);
        png("data/graphics/units/unit1/00.png", 32, 32);
        // The only portrait written. It belongs to the second character, index 1, so the tests can
        // tell a character with a picture from one without.
        png("data/graphics/army2.png", 80, 80);
        ol::Setup::SetScreenGate(nullptr);
    }
    void TearDown() override {
        // First of all, because a gate set by a test may hold references to that test's locals,
        // which are gone by now.
        ol::Setup::SetScreenGate(nullptr);
        for (bitmapdat* s : {&glb, &land, &buildings, &river, &sea, &shoal, &special, &statbmp, &mouse, &explode1,
                             &nukeboom, &bigunits})
            s->destroy();
        for (auto& u : units) u.destroy();
        // The list holds plain pointers, so each character is deleted by hand before clear() drops
        // the pointers.
        for (_character* c : character) {
            c->destroy();
            delete c;
        }
        character.clear();
        animated_tiles.clear();
        // Settings go back to their defaults. A test that calls TearDown() halfway must save what
        // it wants to keep before that.
        global = _globalsettings();
    }
    // Runs start-up on the given settings and returns its result: "-" when all went well,
    // otherwise the message for the player. Each setting must end in a line break, or the next
    // section's heading would be glued to it.
    std::string start(const std::string& settings) {
        write_file("data/ostrel.ini", "[ostrelsettings]\n" + settings +
                                          "[unitnames]\nunit0 = Scout\nunit1 = Heavy_Tank\n[Scout]\nmove = 8\n");
        ostdebug("-CLEAR-");
        return init_everything();
    }
    // Counts occurrences of a piece of text, not whole lines. The search resumes one character
    // after the last hit, so overlapping hits count too: "aa" is found twice in "aaa".
    static int count(const std::string& text, const std::string& line) {
        int n = 0;
        for (size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) ++n;
        return n;
    }
    TempDir dir;
};

TEST_F(Startup, LoadsEverythingInOrder) {
    ASSERT_EQ(start("windowedres = 0\n"), "-");
    std::string log = read_file("ostdebug.txt");
    // Milestones in the order the log must name them. Heavy_Tank in the settings is logged as
    // "Heavy Tank", and it is loaded though it has no section of its own.
    const char* order[] = {"  Setup::SetupProgram()...", "    ...done", "  loading settings...", "2\n",
                           "loaded Scout", "loaded Heavy Tank", "  Setup::SetupScreen()...",
                           "  Couldn't set up the sound system, continuing without music or sound...",
                           "data/graphics/tiles/land/00.png", "data/graphics/tiles/sea/00.png",
                           "data/graphics/units/unit1/00.png", "  load_characters()...", "  ...done"};
    size_t at = 0;
    for (const char* line : order) {
        size_t p = log.find(line, at);
        ASSERT_NE(p, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        // The next search starts at this hit, not past it, so a milestone can't be satisfied by
        // text that came earlier in the log.
        at = p;
    }
    EXPECT_TRUE(global.networking) << "the socket layer starts";
    EXPECT_EQ(count(log, "Couldn't set up networking"), 0);
    EXPECT_EQ(global.screen_width, 800);
    EXPECT_EQ(global.current_resolution, 0);
    EXPECT_EQ(land.size, 2);
    EXPECT_EQ(land.name, "land tiles");
    // No picture was written for this set, and an empty set doesn't stop start-up.
    EXPECT_EQ(glb.size, 0);
    EXPECT_EQ(units[1].name, "Heavy Tank sprites");
    EXPECT_EQ(units[1].size, 1);
    // The two entries are land/01.png, as set 0 number 1, and sea/00.png, as set 2. The ASSERT
    // protects the indexing below.
    ASSERT_EQ(animated_tiles.size(), 2u);  // 64 wide: 2 frames; 100 wide: 3 frames
    EXPECT_EQ(animated_tiles[0].set, 0);
    EXPECT_EQ(animated_tiles[0].num, 1);
    EXPECT_EQ(animated_tiles[0].framenum, 2);
    EXPECT_EQ(animated_tiles[1].set, 2);
    EXPECT_EQ(animated_tiles[1].framenum, 3);
    EXPECT_FLOAT_EQ(animated_tiles[1].frameinc, 0.1f);
    // All three characters exist although just one portrait was written: a missing picture leaves
    // an invalid bitmap, not a missing character.
    ASSERT_EQ(character.size(), 3u);
    EXPECT_EQ(character[0]->name, "army");
    EXPECT_FALSE(character[0]->picture->IsValid());
    EXPECT_TRUE(character[1]->picture->IsValid());
}

// Size 2 is 1280 wide and refused, so the search wraps round to size 0, which is 800 by 600. The
// configured size follows the one that worked, not only the current one.
TEST_F(Startup, RefusedWindowMovesToTheNextSize) {
    ol::Setup::SetScreenGate([](int w, int, bool) { return w != 1280; });
    ASSERT_EQ(start("windowedres = 2\n"), "-");
    std::string log = read_file("ostdebug.txt");
    EXPECT_EQ(count(log, "Couldn't start using windowed resolution, trying next one..."), 1);
    EXPECT_EQ(global.windowed_resolution, 0);
    EXPECT_EQ(global.current_resolution, 0);
    EXPECT_EQ(global.screen_width, 800);
    EXPECT_EQ(global.screen_height, 600);
}

TEST_F(Startup, RefusedFullScreenFallsBackToTheConfiguredWindow) {
    std::vector<std::string> tried;
    // The gate notes each attempt, "f" for full screen and "w" for a window, so the order of the
    // attempts can be checked as well as the outcome.
    ol::Setup::SetScreenGate([&](int w, int h, bool fs) {
        tried.push_back(std::to_string(w) + "x" + std::to_string(h) + (fs ? "f" : "w"));
        return !fs;
    });
    ASSERT_EQ(start("fullscreen = 1\nwindowedres = 1\n"), "-");
    // Full screen is asked for at 800x600 whatever windowedres says. Only the fallback uses the
    // configured size 1, 1024x768.
    EXPECT_EQ(tried, (std::vector<std::string>{"800x600f", "1024x768w"}));
    EXPECT_EQ(count(read_file("ostdebug.txt"), "Couldn't start using fullscreen!  Switching to windowed."), 1);
    EXPECT_EQ(global.fullscreen, 0);
    EXPECT_EQ(global.current_resolution, 1);
    EXPECT_EQ(global.screen_width, 1024);
}

// Full screen chosen on the options screen takes effect at the next start;
// a display that refuses it leaves the game in the window that worked, says
// so, and keeps that in the settings.
TEST_F(Startup, FullScreenChosenInTheOptionsButRefusedFallsBackToTheWindow) {
    ASSERT_EQ(start("windowedres = 1\nfullscreen = 0\n"), "-");
    // The options screen is driven by scripted input, one call per tick. Scripting is switched off
    // again before the second start.
    input::use_script(true);
    input::reset_script();
    for (int b : {1, 0, 0}) {  // press, release over "Windowed", then a tick to see it
        input::set_mouse(345, 310, b);
        do_gameoptions(false);
    }
    for (int b : {1, 0}) {
        input::set_mouse(60, 585, b);
        do_gameoptions(false);
    }
    input::use_script(false);
    ASSERT_EQ(global.fullscreen, 1);
    // The choice has to be in the file before TearDown() resets the settings in memory; the second
    // start then reads it from there, as a new run of the program would.
    save_global_settings();
    TearDown();
    SetUp();
    // After SetUp(), which clears the gate as its last step.
    ol::Setup::SetScreenGate([](int, int, bool fs) { return !fs; });
    // start() can't be used for the second run: it would write the settings file anew and lose the
    // saved choice.
    alleg::set_config_file("data/ostrel.ini");
    ostdebug("-CLEAR-");
    ASSERT_EQ(init_everything(), "-");
    EXPECT_EQ(count(read_file("ostdebug.txt"), "Couldn't start using fullscreen!  Switching to windowed."), 1);
    EXPECT_EQ(global.screen_width, 1024);
    // Saving again shows that the fallback changed the setting itself, so the following start
    // won't ask for full screen.
    save_global_settings();
    EXPECT_NE(read_file("data/ostrel.ini").find("fullscreen = 0"), std::string::npos);
}

TEST_F(Startup, NoModeAtAllEndsStartUp) {
    std::vector<int> widths;
    ol::Setup::SetScreenGate([&](int w, int, bool) {
        widths.push_back(w);
        return false;
    });
    // The Part's text, and the reason on the line after it.
    EXPECT_EQ(start("windowedres = 1\n"),
              "Couldn't set up a graphics mode (this game uses OpenGL, so maybe it's your drivers).\n"
              "Screen mode refused: 1024x768");
    // The search begins at the configured size 1, wraps past size 2 to size 0 and comes back to
    // size 1 before it gives up. That makes four refusals and four log lines, and the reason
    // returned names the last attempt, 1024x768.
    EXPECT_EQ(widths, (std::vector<int>{1024, 1280, 800, 1024}));
    EXPECT_EQ(count(read_file("ostdebug.txt"), "Couldn't start using windowed resolution, trying next one..."), 4);
}

}  // namespace

namespace {

// Colours are packed as red, green, blue from the high byte down. Tints beyond the four wrap
// round, so army 0's tint 9 is its tint 1, as 9 % 4 = 1. An army outside 0 to 2 gives black, and a
// negative tint still gives a colour.
TEST(PlayerColor, FixedPaletteOfFourTintsPerArmy) {
    struct Case {
        int army, tint, r, g, b;
    } cases[] = {{0, 0, 255, 0, 0},   {0, 2, 255, 200, 30}, {0, 9, 255, 0, 100}, {1, 1, 0, 255, 255},
                 {1, 7, 115, 0, 255}, {2, 0, 0, 200, 0},    {2, -1, 140, 230, 65}, {3, 0, 0, 0, 0},
                 {-1, 1, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(player_color(c.army, c.tint), (c.r << 16) | (c.g << 8) | c.b) << c.army << "," << c.tint;
}

TEST(Sidebars, TwelvePicturesInThePlayersColoursWhoeverPlays) {
    ol::Setup::UseRecordingBackend(true);
    ol::Setup::SetupScreen(800, 600, false);
    // Fourteen pictures, because the bars are made from entries up to index 13.
    for (int i = 0; i < 14; ++i) statbmp.b.push_back(new ol::Bitmap(8, 8, ol::Rgba(255, 255, 255, 255)));
    statbmp.size = 14;
    for (int p = 0; p < 4; ++p) player[p].tintcolor = player_color(p % 3, 0);
    // A seat that doesn't play still gets its three bars, so the index of a bar depends on the
    // seat alone.
    player[3].playing = false;
    // The second round must replace the twelve, not append to them. Clearing the recorder each
    // time leaves only the last round's calls for the checks below.
    for (int round = 0; round < 2; ++round) {  // rebuilt at every game start
        ol::Recorder::Clear();
        create_sidebars();
        ASSERT_EQ(sidebarbmp.size, 12);
        ASSERT_EQ(sidebarbmp.b.size(), 12u);
    }
    EXPECT_EQ(sidebarbmp.b[0]->Width(), 160);
    EXPECT_EQ(sidebarbmp.b[1]->Height(), 600);
    EXPECT_EQ(sidebarbmp.b[11]->Width(), 640);
    EXPECT_EQ(sidebarbmp.b[11]->Height(), 24);
    std::vector<ol::DrawCall> blits;
    for (const auto& c : ol::Recorder::Calls())
        if (c.op == ol::DrawCall::BLIT_TINTED) blits.push_back(c);
    ASSERT_EQ(blits.size(), 12u);
    EXPECT_EQ(blits[2].object, statbmp.b[13]);  // the hotseat bottom bar
    // Three bars per seat, so blit 9 is the first of seat 3, whose army is 3 % 3 = 0: it has seat
    // 0's colour.
    EXPECT_EQ(blits[9].color, ol::Rgba(player_color(0, 0), 80));
    EXPECT_EQ(ol::Recorder::Calls().back().op, ol::DrawCall::PROJECTION);
    // Both sets are globals, so they are emptied for the tests that follow.
    sidebarbmp.destroy();
    statbmp.destroy();
}

}  // namespace
