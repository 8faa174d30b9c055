// The title menu and the hotseat set-up, driven tick by tick through the
// input facade as the main loop runs screen 0, up to a started game.
#include <unistd.h>

#include <filesystem>

#include "ai/ai_types.h"
#include "app/ostrel.h"
#include "core/battle.h"
#include "menus/mapedit.h"
#include "menus/playeredit.h"
#include "front_end.h"

namespace menustest {
namespace {

class Title : public FrontEnd {
protected:
    static int tick() { return run_screen(0); }
};

// Leaving the title menu is handed to the main loop one tick later.
TEST_F(Title, ChoicesReachTheMainLoopOnTheNextTick) {
    struct Choice {
        int x, y;
        int screen;
    };
    for (const Choice& c : {Choice{370, 300, 2}, Choice{40, 578, 9}, Choice{720, 578, 6}}) {
        EXPECT_EQ(click(c.x, c.y, tick), (std::vector<int>{0, 0})) << c.screen;
        mouse_at(799, 599, 0);
        EXPECT_EQ(tick(), c.screen);
        EXPECT_EQ(tick(), 0);  // and the front end opens on the title menu again
    }
}

TEST_F(Title, NetworkGameOnlyWithNetworking) {
    mouse_at(450, 400, 0);
    tick();
    const size_t without = drawqueue.size();
    EXPECT_EQ(click(450, 400, tick), (std::vector<int>{0, 0}));
    EXPECT_EQ(tick(), 0);
    global.networking = true;
    mouse_at(450, 400, 0);
    tick();
    EXPECT_GT(drawqueue.size(), without);  // its highlight under the mouse
    click(450, 400, tick);
    EXPECT_EQ(tick(), 7);
    EXPECT_TRUE(global.netgame);
}

TEST_F(Title, FloatingIconsEveryTwentySixTicks) {
    click(40, 578, tick);  // Credits, so that the title menu is built afresh
    mouse_at(799, 599, 0);
    tick();
    std::vector<size_t> counts;
    for (int t = 0; t < 28; ++t) {
        tick();
        counts.push_back(p_effects.size());
    }
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[25], 1u);
    EXPECT_EQ(counts[26], 2u);
}

// Esc quits: 0 in that tick, -1 in the next and in every later one. Nothing
// brings the front end back from it, so it runs in a process of its own.
TEST_F(Title, EscQuitsForGood) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mouse_at(799, 599, 0);
            input::set_key(KEY_ESC, true);
            const int a = tick();
            input::set_key(KEY_ESC, false);
            const int b = tick();
            const int c = tick();
            // This process is the test run again, in a folder of its own that
            // no destructor removes past _exit; the parent tears the world down.
            std::filesystem::remove_all(dir_.path());
            _exit(a == 0 && b == -1 && c == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Esc held on the editor's start screen goes back to the title menu, where Esc
// means Quit: the held press acts once, the program keeps running, and only
// a fresh press quits. Quitting sticks, so it runs in a process of its own.
TEST_F(Title, EscThatLeavesTheEditorDoesNotQuitTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            reset_editor();
            int status = SCREEN_MAPEDIT;
            std::string seen;
            auto run = [&](int ticks) {
                for (int t = 0; t < ticks && status != SCREEN_QUIT; ++t) {
                    mouse_at(799, 599, 0);
                    status = run_screen(status);
                    seen += std::to_string(status) + " ";
                }
            };
            run(1);
            input::set_key(KEY_ESC, true);  // a tap of 0.3 s: fifteen ticks
            run(15);
            const bool left_editor = status == SCREEN_MENU;
            input::set_key(KEY_ESC, false);
            run(5);
            const bool runs = status == SCREEN_MENU;
            input::set_key(KEY_ESC, true);
            run(3);
            std::fprintf(stderr, "screens: %s\n", seen.c_str());
            std::filesystem::remove_all(dir_.path());  // as above: no destructor runs past _exit
            _exit(left_editor && runs && status == SCREEN_QUIT ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Hotseat set-up

class Hotseat : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        std::filesystem::create_directories("maps");
        // Duel: two HQs, a beach with a shipyard, a teleport.
        write_file("maps/Duel.map", map_text(20, 18, 2,
                                             {{{1, 1}, 400}, {{18, 16}, 400}, {{5, 0}, 300}, {{6, 0}, 404},
                                              {{9, 9}, 600}},
                                             {{2, 2, INFANTRY, 0}, {17, 15, TANK, 1}, {16, 15, TANK, 1}}));
        write_file("maps/Duel.ai", "1 2 3 4 5 6 7 8 9 10 11 12");
        write_file("maps/Triad.map", map_text(24, 20, 3, {{{0, 0}, 400}}, {{3, 3, TANK, 1}, {4, 4, TANK, 2}}));
    }
    void TearDown() override {
        // Back to the title menu (from there this is Credits, which comes back too).
        click(20, 580, tick);
        mouse_at(799, 599, 0);
        tick();
        tick();
        FrontEnd::TearDown();
    }
    static int tick() { return run_screen(0); }
    // From the title menu into the set-up, which builds on its first tick.
    static void open_setup() {
        mouse_at(799, 599, 0);
        tick();
        click(480, 190, tick);
        mouse_at(799, 599, 0);
        tick();
    }
    static std::string caption(int y) {
        for (const drawthing& d : drawqueue)
            if (!d.str.empty() && d.y >= y && d.y < y + 20 && d.x >= 300 && d.x < 520) return d.str;
        return "";
    }
};

TEST_F(Hotseat, SeatsAndOptionsSetThroughTheMouseStartTheGame) {
    open_setup();
    EXPECT_EQ(worldmap.get_name(), "(2P) Duel");
    EXPECT_TRUE(shows("2 Players"));
    for (int i = 0; i < 2; ++i) click(400, 399, tick);   // starting cash 10000
    click(400, 462, tick, 2);                             // time limit: None, right: 300 s
    for (int i = 0; i < 2; ++i) click(80, 200, tick);     // seat 1: army 2, then random
    click(200, 154, tick);                                // seat 1: AI
    click(160, 200, tick, 2);                             // seat 1: team 1
    mouse_at(799, 599, 0);
    tick();
    EXPECT_EQ(caption(389), "Starting Cash: 10000");
    EXPECT_EQ(caption(452), "Turn Time Limit: 300 seconds");
    EXPECT_EQ(player[1].tintcolor, makecol(255, 255, 255));
    EXPECT_GE(player[1].number, 0);  // "random" stays with the set-up until Start

    EXPECT_EQ(click(720, 580, tick), (std::vector<int>{0, 0}));
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(global.lastmap, "(2P) Duel");
    EXPECT_TRUE(game->game_just_started);
    EXPECT_FALSE(game->loaded_from_file);
    EXPECT_EQ(player[0].controller, 0);
    EXPECT_EQ(player[1].controller, 1);
    EXPECT_EQ(player[1].team, 1);
    for (const _player& p : player) EXPECT_EQ(p.cash, 10000);
    EXPECT_EQ(gameoptions.time, 15000);
    EXPECT_EQ(game->techlevel, 3);
    EXPECT_EQ(game->cashturns, 10);
    EXPECT_TRUE(player[0].playing && player[1].playing);
    EXPECT_FALSE(player[2].playing || player[2].everplaying || player[3].playing);
    EXPECT_NE(player[1].tintcolor, makecol(255, 255, 255));
    EXPECT_EQ(currentcharacter[1], character[size_t(player[1].number)]);
    EXPECT_EQ(player[1].units_in_play(), 2);
    // The preparation every game start shares.
    EXPECT_EQ(theai.weight[0], 1);
    EXPECT_EQ(theai.limit[2], 6);
    ASSERT_EQ(beaches.size(), 1u);
    EXPECT_EQ(beaches[0].loc.size(), 2u);
    ASSERT_EQ(teleports.size(), 1u);
    EXPECT_EQ(sidebarbmp.size, 12);
    EXPECT_TRUE(boom.empty());
    EXPECT_NE(read_file("ostdebug.txt").find("  Selected map: (2P) Duel"), std::string::npos);
}

TEST_F(Hotseat, OptionsCycleAndWrap) {
    open_setup();
    std::vector<std::string> derricks, time;
    for (int i = 0; i < 7; ++i) {
        click(400, 504, tick);
        mouse_at(799, 599, 0);
        tick();
        derricks.push_back(caption(494));
    }
    EXPECT_EQ(derricks, (std::vector<std::string>{"Derricks Last: 15 Turns", "Derricks Last: 20 Turns",
                                                  "Derricks Last: 25 Turns", "Derricks Last: 30 Turns",
                                                  "Derricks Last: Forever", "Derricks Last: 5 Turns",
                                                  "Derricks Last: 10 Turns"}));
    click(400, 462, tick);
    click(400, 462, tick);
    click(400, 462, tick, 2);
    click(400, 462, tick, 2);
    mouse_at(799, 599, 0);
    tick();
    EXPECT_EQ(caption(452), "Turn Time Limit: None");
    click(400, 399, tick, 2);
    mouse_at(799, 599, 0);
    tick();
    EXPECT_EQ(caption(389), "Starting Cash: 50000");
}

TEST_F(Hotseat, FourSeatsOfTwoArmiesGetTheirOwnTints) {
    write_file("maps/Four.map", map_text(20, 18, 4));
    global.lastmap = "(4P) Four";
    open_setup();
    EXPECT_EQ(worldmap.get_name(), "(4P) Four");
    EXPECT_EQ(player[0].tintcolor, player_color(0, 0));
    EXPECT_EQ(player[3].number, 0);
    EXPECT_EQ(player[3].tintcolor, player_color(0, 1));
}

// A random seat's units come from a preview load with a real army.
TEST_F(Hotseat, ChangingTheMapWithARandomSeatKeepsItsArmyReal) {
    open_setup();
    for (int i = 0; i < 2; ++i) click(80, 200, tick);  // seat 1 random
    click(400, 540, tick);                              // Change map
    click(400, 410 + 12 + 6, tick);                     // row 1: Triad
    click(380, 585, tick);                              // OK
    mouse_at(799, 599, 0);
    tick();
    EXPECT_EQ(worldmap.get_name(), "(3P) Triad");
    EXPECT_GE(player[1].number, 0);
    EXPECT_EQ(player[1].unit[0].move, unitstats[TANK]._move);
    EXPECT_TRUE(shows("3 Players"));
}

TEST_F(Hotseat, AnEmptySelectionKeepsTheCommittedMap) {
    open_setup();
    click(400, 540, tick);       // Change map
    click(400, 550, tick);       // below the last row: nothing selected
    click(380, 585, tick);       // OK
    mouse_at(799, 599, 0);
    tick();
    EXPECT_EQ(worldmap.get_name(), "(2P) Duel");
    click(720, 580, tick);
    EXPECT_EQ(tick(), 1);
}

// A map the reader refuses says so and why, in place of a player count of a
// map that isn't there; Start is not offered.
TEST_F(Hotseat, AMapThatCantBeReadSaysWhy) {
    write_file("maps/Aaa.map", map_text(20, 18, 2, {}, {{25, 4, TANK, 1}}));  // a unit off the map
    global.lastmap = "(2P) Aaa";
    open_setup();
    EXPECT_TRUE(shows("(2P) Aaa"));
    EXPECT_TRUE(shows("This map can't be read"));
    EXPECT_FALSE(shows("2 Players"));
    std::string why;
    for (const drawthing& d : recording_kit::queued(DRAW_TEXT_WRAPPED)) why += d.str;
    EXPECT_NE(why.find("lies off the map"), std::string::npos) << why;  // the reader's own reason
    EXPECT_EQ(click(720, 580, tick), (std::vector<int>{0, 0}));
    EXPECT_EQ(tick(), 0);
    click(400, 540, tick);           // Change map
    click(400, 410 + 12 + 6, tick);  // row 1: Duel
    click(380, 585, tick);           // OK
    mouse_at(799, 599, 0);
    tick();
    EXPECT_FALSE(shows("This map can't be read"));
    EXPECT_TRUE(shows("2 Players"));
}

// The army's tooltip is drawn over every widget of the screen; only the pointer comes after it.
TEST_F(Hotseat, TheArmyTooltipLiesOverEveryWidget) {
    write_file("maps/Four.map", map_text(20, 18, 4));
    global.lastmap = "(4P) Four";
    open_setup();
    mouse_at(80, 116 * 3 + 80, 0);  // the last seat's army, its tooltip reaching the option buttons
    tick();
    size_t tip = drawqueue.size();
    for (size_t i = 0; i < drawqueue.size(); ++i)
        if (drawqueue[i].type == DRAW_RECT_ROUNDED && drawqueue[i].x == 90) tip = i;
    ASSERT_LT(tip, drawqueue.size());
    for (size_t i = tip + 1; i < drawqueue.size(); ++i) {
        const drawthing& d = drawqueue[i];
        const bool text = d.type == DRAW_TEXT;
        EXPECT_TRUE(text || d.bmp == mouse.b[0]) << "record " << i << " of kind " << d.type << " over the tooltip";
    }
    EXPECT_TRUE(shows("Army0"));
}

// In the shipped font at each window size, every value of every option keeps
// its caption inside its button: clicked through all of them, each caption
// drawn is measured against the box drawn for it.
TEST_F(Hotseat, EveryOptionCaptionFitsItsButtonInTheShippedFont) {
    struct Size {
        int w, h;
    };
    const Size sizes[3] = {{12, 12}, {15, 14}, {19, 16}};  // the normal font as start-up loads it
    const float factor[3] = {1.0f, 1.28f, 1.6f};
    const std::string font = std::string(QV_SOURCE_DIR) + "/data/rock.ttf";
    for (int res = 0; res < 3; ++res) {
        global.current_resolution = res;
        ASSERT_TRUE(normal.Load(font.c_str(), sizes[res].w, sizes[res].h));
        open_setup();
        for (int option = 0; option < 6; ++option) {
            const int y = 389 + 21 * option;
            for (int value = 0; value < 16; ++value) {
                click(400, y + 10, tick);
                mouse_at(799, 599, 0);
                tick();
                const drawthing* box = nullptr;
                for (const drawthing& d : drawqueue)
                    if (d.type == DRAW_RECT_ROUNDED && d.x == 348 && d.y == y) box = &d;
                ASSERT_NE(box, nullptr) << y;
                for (const drawthing& d : recording_kit::queued(DRAW_TEXT)) {
                    if (d.y < y || d.y >= y + 20 || d.x < 300 || d.x >= 520) continue;
                    const int width = int(float(d.fnt->Width(d.str)) / factor[res]);
                    EXPECT_GE(d.x, box->x + 2) << d.str << " at size " << res;
                    EXPECT_LE(d.x + width, box->x + box->w - 2) << d.str << " at size " << res;
                }
            }
        }
        click(20, 580, tick);  // Back: the next size builds the screen afresh
        mouse_at(799, 599, 0);
        tick();
    }
    global.current_resolution = 0;
    ASSERT_TRUE(normal.Load(recording_kit::kFont, 12, 12));
}

TEST_F(Hotseat, WithoutMapsThereIsNothingToStart) {
    std::filesystem::remove_all("maps");
    open_setup();
    EXPECT_EQ(click(720, 580, tick), (std::vector<int>{0, 0}));
    click(400, 540, tick);  // Change map: the placeholder row
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("NO MAPS FOUND!"));
    click(400, 416, tick);  // choosing it loads nothing
    click(380, 585, tick);
    EXPECT_EQ(click(720, 580, tick), (std::vector<int>{0, 0}));
    EXPECT_EQ(read_file("ostdebug.txt").find("Couldn't load map file"), std::string::npos);
    EXPECT_EQ(click(20, 580, tick), (std::vector<int>{0, 0}));  // Back
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("1.1.00"));  // the title menu again
}

}  // namespace
}  // namespace menustest
