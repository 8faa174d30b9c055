// The general menu and the cargo chooser, driven through the input facade
// over a small four-seat game.
#include "menus/ingamemenu.h"

#include "front_end.h"

namespace menustest {
namespace {

class GeneralMenu : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        global.netgame = false;
        game->pturn = 0;
        close_menu();
    }
    void TearDown() override {
        close_menu();
        global.netgame = false;
        FrontEnd::TearDown();
    }
    static std::string tick() { return do_generalmenu(); }
    // A left click; the menu's answers on the press and on the release.
    static std::vector<std::string> press(int x, int y, int button = 1) {
        std::vector<std::string> r;
        mouse_at(x, y, button);
        r.push_back(tick());
        mouse_at(x, y, 0);
        r.push_back(tick());
        return r;
    }
    // Leaves whichever panel is open, so the next test starts on the main one.
    static void close_menu() {
        for (int i = 0; i < 3; ++i) {
            if (press(320, 390).back() != "-") return;  // Return to Game, or Don't Surrender
        }
    }
    // The y of the top of the button whose caption is drawn.
    static int button_top(const std::string& caption) {
        for (const drawthing& d : drawqueue)
            if (d.str == caption && d.fnt == &normal) return d.y - 5;
        return -1;
    }
    static void show() {
        mouse_at(0, 0, 0);
        tick();
    }
};

struct ChoiceCase {
    const char* name;
    int y;
    const char* result;
};

class GeneralMenuChoice : public GeneralMenu, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(GeneralMenuChoice, ClickGivesTheChoice) {
    EXPECT_EQ(press(320, GetParam().y), (std::vector<std::string>{"-", GetParam().result}));
}

INSTANTIATE_TEST_SUITE_P(Table, GeneralMenuChoice,
                         ::testing::Values(ChoiceCase{"Save", 170, "Save"}, ChoiceCase{"Options", 210, "Options"},
                                           ChoiceCase{"Help", 250, "Help"}, ChoiceCase{"Quit", 330, "Quit"},
                                           ChoiceCase{"ReturnToGame", 390, "Cancel"}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.name); });

TEST_F(GeneralMenu, RightClickClosesTheMainPanel) {
    EXPECT_EQ(press(600, 500, 2).back(), "Cancel");
}

TEST_F(GeneralMenu, NetworkGameOffersNoSave) {
    global.netgame = true;
    show();
    EXPECT_FALSE(shows("Save Game"));
    EXPECT_TRUE(shows("Quit to Menu"));
    EXPECT_EQ(press(320, 170).back(), "-");
}

// While a computer has the turn, the menu opens but Surrender is grey and dead.
TEST_F(GeneralMenu, SurrenderIsGreyedForASeatNotPlayedHere) {
    player[0].controller = 1;
    show();
    bool grey = false;
    for (const drawthing& d : drawqueue) grey |= d.str == "Surrender" && d.color == makecol(64, 64, 64);
    EXPECT_TRUE(grey);
    EXPECT_EQ(press(320, 290), (std::vector<std::string>{"-", "-"}));
    show();
    EXPECT_TRUE(shows("Quit to Menu"));  // still the main panel
}

// Four seats, the third has the turn and the second was defeated.
TEST_F(GeneralMenu, SurrenderPanelListsThePlayingOthers) {
    game->pturn = 2;
    player[1].playing = false;
    EXPECT_EQ(press(320, 290).back(), "-");
    show();
    EXPECT_EQ(button_top("Surrender to Player 1"), 160);
    EXPECT_EQ(button_top("Surrender to Player 2"), -1);
    EXPECT_EQ(button_top("Surrender to Player 3"), -1);
    EXPECT_EQ(button_top("Surrender to Player 4"), 250);
    EXPECT_EQ(button_top("Surrender"), 280);
    EXPECT_EQ(button_top("Give Control to AI"), 330);
    EXPECT_EQ(button_top("Don't Surrender"), 380);
    // Esc and the right button do nothing here.
    input::set_key(KEY_ESC, true);
    EXPECT_EQ(press(600, 500, 2).back(), "-");
    input::set_key(KEY_ESC, false);
    global.surrenderval = 9;
    EXPECT_EQ(press(320, 260).back(), "Surrender");
    EXPECT_EQ(global.surrenderval, 3);
    show();
    EXPECT_TRUE(shows("Save Game"));  // the next opening starts on the main panel
}

TEST_F(GeneralMenu, SurrenderToNobodyOrHandTheSeatToTheComputer) {
    press(320, 290);
    EXPECT_EQ(press(320, 290).back(), "Surrender");  // "Surrender" at 160 + 30*4
    EXPECT_EQ(global.surrenderval, -1);
    press(320, 290);
    EXPECT_EQ(press(320, 340).back(), "Cancel");  // "Give Control to AI" at 210 + 30*4
    EXPECT_EQ(player[0].controller, 1);
}

TEST_F(GeneralMenu, DontSurrenderPutsTheMainPanelBack) {
    press(320, 290);
    EXPECT_EQ(press(320, 390).back(), "-");
    show();
    EXPECT_EQ(button_top("Surrender"), 280);
    EXPECT_EQ(button_top("Return to Game"), 380);
    EXPECT_EQ(press(320, 390).back(), "Cancel");
}

TEST_F(GeneralMenu, NetworkSurrenderNamesThePlayersAndKeepsTheSeat) {
    global.netgame = true;
    player[1].name = "Grace";
    press(320, 290);
    show();
    EXPECT_TRUE(shows("Surrender to Grace"));
    EXPECT_FALSE(shows("Give Control to AI"));
    EXPECT_EQ(press(320, 340).back(), "-");
    EXPECT_EQ(player[0].controller, 0);
}

class UnloadMenu : public FrontEnd {
protected:
    _unit carrier;
    void SetUp() override {
        FrontEnd::SetUp();
        carrier.load[1].loaded = 1;
        carrier.load[1].type = TANK;
    }
};

// The first slot is empty: its button reads "-" and does nothing; each other
// result puts the pointer back where it was.
TEST_F(UnloadMenu, ChoosesAFilledSlotOrCancels) {
    mouse_at(100, 120, 0);
    EXPECT_EQ(do_unloadmenu(&carrier), -1);
    EXPECT_EQ(input::mouse_x(), 570);
    EXPECT_EQ(input::mouse_y(), 15);
    EXPECT_TRUE(shows("-"));
    EXPECT_TRUE(shows("Light Tank"));
    // Filled grey, outlined dark grey, the inner outline light grey.
    const std::vector<drawthing> panel = recording_kit::queued(DRAW_MENUBACK);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0].colors[1].Ri(), 128);
    EXPECT_EQ(panel[0].colors[0].Ri(), 64);
    EXPECT_EQ(panel[0].colors[2].Ri(), 192);
    auto tick = [this] { return do_unloadmenu(&carrier); };
    EXPECT_EQ(click(570, 15, tick), (std::vector<int>{-1, -1}));
    EXPECT_EQ(click(570, 45, tick), (std::vector<int>{-1, 1}));
    EXPECT_EQ(input::mouse_x(), 100);
    EXPECT_EQ(input::mouse_y(), 120);
    mouse_at(300, 300, 0);
    tick();
    EXPECT_EQ(click(570, 75, tick), (std::vector<int>{-1, 2}));
    EXPECT_EQ(input::mouse_x(), 300);
}

}  // namespace
}  // namespace menustest
