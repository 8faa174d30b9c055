// The game-over screen run tick by tick: its timeline, the panels of the
// players who took part, the winners, leaving with Enter, and the
// statistics message a host sends its clients.
#include "app/victory.h"

#include "net/netcodec.h"
#include "net/networking.h"
#include "front_end.h"

namespace {

using menustest::FrontEnd;

constexpr int kResultsTick = 1 + 59 + 68 + 60 + 32 + 105;  // the first tick of the results

class Winner : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        recording_kit::fill_set(glb, "glb", 58, 8, 8);
        global.netgame = false;
        net = _netstuff();
        for (int p = 0; p < 4; ++p) {
            currentcharacter[p] = character[size_t(p % 3)];
            player[p].playing = player[p].everplaying = p < 2;
            player[p].team = p;
        }
        player[1].playing = false;  // player 0 won
        input::set_key(KEY_ENTER, false);
    }
    void TearDown() override {
        leave();
        FrontEnd::TearDown();
    }
    int tick() {
        mouse_at(0, 0, 0);
        return show_winner();
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) ASSERT_EQ(tick(), SCREEN_WINNER);
    }
    int leave() {
        input::set_key(KEY_ENTER, true);
        const int r = tick();
        input::set_key(KEY_ENTER, false);
        return r;
    }
    // The panels drawn in this tick, by their left edges.
    std::vector<int> panels() {
        std::vector<int> xs;
        for (const drawthing& d : recording_kit::queued(DRAW_RECTFILL))
            if (d.w == 83 && d.h == 83) xs.push_back(d.x);
        return xs;
    }
    int count_text(const std::string& s) {
        int n = 0;
        for (const std::string& t : texts()) n += t == s;
        return n;
    }
    int marks() {
        int n = 0;
        for (const drawthing& d : recording_kit::queued(DRAW_SPRITE)) n += d.bmp == glb.b[19];
        return n;
    }
};

// What a tick of the screen shows, told apart by its drawing.
std::string phase_of() {
    if (drawqueue.empty()) return "silent";
    if (!recording_kit::queued(DRAW_VLINE).empty()) return "curtains";
    if (!recording_kit::queued(DRAW_CLEAR).empty()) return "fade";
    for (const drawthing& d : drawqueue)
        if (d.str == "Press Enter") return "results";
    for (const drawthing& d : recording_kit::queued(DRAW_RECTFILL))
        if (d.y != 100) return "rising";
    return "standing";
}

TEST_F(Winner, PhasesFollowTheClock) {
    std::vector<std::pair<std::string, int>> phases;
    for (int t = 0; t < kResultsTick + 3; ++t) {
        ASSERT_EQ(tick(), SCREEN_WINNER);
        const std::string p = phase_of();
        if (phases.empty() || phases.back().first != p)
            phases.push_back({p, 1});
        else
            ++phases.back().second;
    }
    // The panels reach their place on the last tick of their rise; the reveal
    // looks like the standing panels apart from its marks.
    const std::vector<std::pair<std::string, int>> expected = {
        {"silent", 1}, {"curtains", 59}, {"fade", 68}, {"rising", 59}, {"standing", 1 + 32 + 105}, {"results", 3}};
    EXPECT_EQ(phases, expected);
}

TEST_F(Winner, CurtainsCloseAndTheTitleSlidesDown) {
    tick();
    tick();  // t = 1
    std::vector<drawthing> t1 = recording_kit::queued(DRAW_TEXT_CENTRE);
    ASSERT_EQ(t1.size(), 1u);
    EXPECT_EQ(t1[0].str, "Game Over");
    EXPECT_EQ(t1[0].y, 1 - 50);
    run(57);
    tick();  // t = 59
    std::vector<drawthing> fills = recording_kit::queued(DRAW_RECTFILL);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].w, 59 * 399 / 60);
    EXPECT_EQ(fills[1].x, 1 * 401 / 60 + 400);
    tick();  // t = 60: the fade's first grey
    ASSERT_EQ(recording_kit::queued(DRAW_CLEAR).size(), 1u);
    EXPECT_EQ(recording_kit::queued(DRAW_CLEAR)[0].color, makecol(68, 68, 68));
}

struct LayoutCase {
    const char* name;
    std::vector<bool> everplaying;
    std::vector<int> teams;
    std::vector<bool> playing;
    std::vector<int> panels;
    int marks;           // defeated players' pictures
    const char* title;
};

class WinnerLayout : public Winner, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WinnerLayout, ResultsShowPanelsWinnersAndFigures) {
    const LayoutCase& c = GetParam();
    for (int p = 0; p < 4; ++p) {
        player[p].everplaying = c.everplaying[size_t(p)];
        player[p].playing = c.playing[size_t(p)];
        player[p].team = c.teams[size_t(p)];
        player[p].stats = _uselessstats();
        player[p].stats.raised = 1000 * (p + 1);
        player[p].stats.killed = p;
    }
    run(kResultsTick);
    ASSERT_EQ(tick(), SCREEN_WINNER);
    EXPECT_EQ(panels(), c.panels);
    EXPECT_EQ(marks(), c.marks);
    EXPECT_EQ(count_text(c.title), 1);
    const int winners = int(c.panels.size()) - c.marks;
    EXPECT_EQ(int(recording_kit::queued(DRAW_RECT_ROUNDED).size()), winners);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(count_text("$" + std::to_string(1000 * (p + 1))), c.everplaying[size_t(p)] ? 1 : 0) << p;
    EXPECT_EQ(count_text("Money Raised  :"), 1);
    EXPECT_EQ(count_text("Press Enter"), 1);
    // Each panel carries its player's number, centred above it: two players of one army are told apart.
    for (int p = 0; p < 4; ++p) {
        std::vector<int> above;
        for (const drawthing& d : recording_kit::queued(DRAW_TEXT_CENTRE))
            if (d.str == "Player " + std::to_string(p + 1) && d.y + med.Height("Player") <= 100) above.push_back(d.x);
        EXPECT_EQ(above, c.everplaying[size_t(p)] ? std::vector<int>{410 - 50 * int(c.panels.size()) + 100 * p + 41}
                                                  : std::vector<int>{})
            << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinnerLayout,
    ::testing::Values(
        LayoutCase{"TwoPlayers", {true, true, false, false}, {0, 1, 2, 3}, {true, false, false, false}, {310, 410}, 1,
                   "The Winner!"},
        LayoutCase{"FourPlayers", {true, true, true, true}, {0, 1, 2, 3}, {false, false, true, false},
                   {210, 310, 410, 510}, 3, "The Winner!"},
        // Player 0 was defeated earlier, but its team is the one left.
        LayoutCase{"TeamOfTwoWins", {true, true, true, false}, {1, 2, 1, 3}, {false, false, true, false},
                   {260, 360, 460}, 1, "The Winners!"},
        // A seat nobody played keeps its place in the spacing but shows nothing.
        LayoutCase{"EmptySeat", {true, false, true, false}, {0, 1, 2, 3}, {false, false, true, false}, {310, 510}, 1,
                   "The Winner!"}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// The reveal spends 26 ticks on every seat, played or not, and shows each
// loser's mark from its tick on.
TEST_F(Winner, RevealMarksTheDefeatedOneByOne) {
    player[1].everplaying = false;
    player[2].everplaying = true;
    player[2].playing = false;
    run(220);
    std::vector<int> seen;
    for (int t = 0; t < 105; ++t) {
        ASSERT_EQ(tick(), SCREEN_WINNER);
        seen.push_back(marks());
    }
    EXPECT_EQ(seen[0], 0);         // player 0 wins: no mark
    EXPECT_EQ(seen[52], 0);        // player 2 is revealed on the tick after 1 + 26*2
    EXPECT_EQ(seen[53], 1);
    EXPECT_EQ(seen[104], 1);
    tick();
    EXPECT_EQ(phase_of(), "results");
}

TEST_F(Winner, EnterLeavesInAnyPhaseAndTheNextGameStartsAfresh) {
    run(10);
    player[0].cash = 5000;
    EXPECT_EQ(leave(), SCREEN_MENU);
    EXPECT_EQ(player[0].cash, 0);
    EXPECT_FALSE(player[0].everplaying);
    EXPECT_EQ(input::mouse_x(), 400);
    EXPECT_EQ(input::mouse_y(), 300);
    player[0].everplaying = player[0].playing = true;
    ASSERT_EQ(tick(), SCREEN_WINNER);
    EXPECT_EQ(phase_of(), "silent");
    tick();
    EXPECT_EQ(phase_of(), "curtains");
    global.netgame = true;
    net.server = true;  // a host without clients sends to nobody
    EXPECT_EQ(leave(), SCREEN_NETWORK);
}

class StatsMessage : public Winner {
protected:
    static void figures(int base) {
        for (int p = 0; p < 4; ++p) {
            _uselessstats& s = player[p].stats;
            s.raised = base + 10 * p;
            s.spent = base + 10 * p + 1;
            s.produced = base + 10 * p + 2;
            s.killed = -(base + 10 * p + 3);
            s.lost = base + 10 * p + 4;
        }
    }
};

TEST_F(StatsMessage, CarriesAllFourPlayersFiguresBigEndian) {
    figures(100000);
    CvBytes msg;
    stats_message(msg);
    EXPECT_EQ(msg.getByte(0), NET_STATS);
    CvBytes body = msg;
    body.removeFront(1);
    ASSERT_TRUE(body.decompress());
    ASSERT_EQ(body.size(), 80u);
    EXPECT_EQ(body.getByte(0), 0x00);
    EXPECT_EQ(body.getByte(1), 0x01);  // 100000 = 0x000186a0
    EXPECT_EQ(body.getByte(2), 0x86);
    EXPECT_EQ(body.getByte(3), 0xa0);
    figures(0);
    ASSERT_TRUE(get_stats(msg));
    EXPECT_EQ(player[3].stats.raised, 100030);
    EXPECT_EQ(player[3].stats.killed, -100033);
    EXPECT_EQ(player[0].stats.lost, 100004);
}

// A message that does not hold all twenty figures leaves the statistics as they were.
TEST_F(StatsMessage, ShortOrBrokenMessagesAreRefused) {
    figures(7);
    auto compressed = [](int bytes, uint8_t id) {
        CvBytes b;
        for (int i = 0; i < bytes; ++i) b.appendByte(uint8_t(i));
        b.compress(9);
        b.insertByte(id);
        return b;
    };
    CvBytes garbage;
    garbage.appendByte(NET_STATS);
    for (int i = 0; i < 30; ++i) garbage.appendByte(uint8_t(i * 7));
    CvBytes only_id;
    only_id.appendByte(NET_STATS);
    std::vector<CvBytes> bad = {compressed(79, NET_STATS), compressed(0, NET_STATS), garbage, only_id,
                                compressed(80, NET_NEWTURN), CvBytes()};
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(get_stats(bad[i])) << i;
        EXPECT_EQ(player[2].stats.raised, 27) << i;
        EXPECT_EQ(player[3].stats.lost, 41) << i;
    }
}

}  // namespace
