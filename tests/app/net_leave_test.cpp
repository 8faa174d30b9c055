// Leaving a network game, whichever way, as the main loop switches screens:
// a client played with the host's armies and unit types, and what comes
// after the game plays with the local settings file again. Real engines on
// the game's own port for the lost host, so the program runs in a network
// namespace of its own (see CMakeLists.txt).
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/ostrel.h"
#include "app/reconnect.h"
#include "core/ostrel.h"
#include "engine_util.h"
#include "game_fixture.h"
#include "net/networking.h"
#include "shipped_content.h"
#include "platform/input.h"

namespace game_test {
namespace {

class NetworkGameLeft : public Game {
protected:
    int local_move = 0, local_price = 0;

    void SetUp() override {
        Game::SetUp();
        static bool fonts = false;
        if (!fonts) fonts = med.Load(recording_kit::kFont, 13, 14);
        ASSERT_NO_FATAL_FAILURE(use_shipped_content(QV_SOURCE_DIR));
        local_move = unitstats[0]._move;
        local_price = armystats[0].pricefraction;
        ASSERT_TRUE(init_networking());
        ASSERT_TRUE(net.init(false));
        global.netgame = true;
        net.server = false;
        reset_reconnect();
        input::set_mouse(799, 599, 0);
    }
    void TearDown() override {
        reset_reconnect();
        net = _netstuff();
        for (_player& p : player) p.controller = 0;
        Game::TearDown();
    }

    // What the host sent: a move and a price the local file doesn't have.
    void play_by_the_hosts_rules() {
        unitstats[0]._move = short(local_move + 4);
        armystats[0].pricefraction = local_price + 7;
    }
    // One tick as the main loop runs the running game's screen.
    static int screen_tick() {
        reset_mouse_counter();
        check_mouse_stuff();
        drawqueue.clear();
        return run_screen(SCREEN_GAME);
    }
    // Ticks until the running game hands over; the screen it hands over to.
    static int until_left(const std::function<void()>& each = [] {}) {
        for (int i = 0; i < 20000; ++i) {
            each();
            const int s = screen_tick();
            if (s != SCREEN_GAME) return s;
        }
        ADD_FAILURE() << "the game was never left";
        return SCREEN_GAME;
    }
};

// A client's world: player 0 at the host's machine has the turn, player 1 is
// its computer seat, this machine's player 2 is out of the game. A lost host
// has no successor then, and only leaving is possible.
void client_game(netengine& host) {
    for (_player& p : player) p.clear_units();
    boom.clear();
    for (int p = 0; p < 4; ++p) {
        player[p].playing = p < 2;
        player[p].everplaying = p < 3;
        player[p].team = p + 1;
        net.address[p].clear();
    }
    player[0].controller = 2;
    player[1].controller = 3;
    player[2].controller = 0;
    player[0].create_unit(TANK, 1, 1, 0);
    player[1].create_unit(TANK, 5, 5, 1);
    net.client_pnum = 2;
    net.hostnum = 0;
    net.server = false;
    const Link l = connectEngines(host, *net.engine, NET_GAME_PORT);
    ASSERT_GE(l.serverSlot, 0);
    net.thread = l.clientSlot;
    game->game_just_started = true;
}

TEST_F(NetworkGameLeft, EveryWayOutReadsTheLocalArmiesAndUnitTypesBack) {
    struct row {
        const char* what;
        int screen;  // handed over to
        std::function<void(netengine&)> leave;
    };
    netengine host;
    host.setMaxConnections(6);
    ASSERT_TRUE(host.initialize());
    ASSERT_TRUE(host.enableTCPListen(NET_GAME_PORT));
    const std::vector<row> rows = {
        {"quit to the menu", SCREEN_MENU, [](netengine&) { game->state = BACK_TO_MAIN_MENU; }},
        {"the game is over", SCREEN_WINNER, [](netengine&) { game->state = WINNER; }},
        {"the host is lost", SCREEN_NETWORK,
         [](netengine& h) {
             for (int s = 0; s < h.getMaxConnections(); ++s)
                 if (h.isConnected(s)) h.disconnectHost(s);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(client_game(host));
        ASSERT_EQ(screen_tick(), SCREEN_GAME);
        game->new_turn = false;
        play_by_the_hosts_rules();
        r.leave(host);
        // The lost host's screen offers one button, pressed and released until the game is left.
        bool press = false;
        const int to = until_left([&] {
            if (r.screen != SCREEN_NETWORK) return;
            input::set_mouse(300, 470, press ? 1 : 0);
            press = !press;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        input::set_mouse(799, 599, 0);
        EXPECT_EQ(to, r.screen);
        EXPECT_EQ(unitstats[0]._move, local_move) << "unit type 0 moves as the local file says";
        EXPECT_EQ(armystats[0].pricefraction, local_price);
        reset_reconnect();
    }
}

// A game that goes on keeps the host's rules.
TEST_F(NetworkGameLeft, AGameGoingOnKeepsTheHostsRules) {
    netengine host;
    host.setMaxConnections(6);
    ASSERT_TRUE(host.initialize());
    ASSERT_TRUE(host.enableTCPListen(NET_GAME_PORT));
    ASSERT_NO_FATAL_FAILURE(client_game(host));
    screen_tick();
    play_by_the_hosts_rules();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(screen_tick(), SCREEN_GAME);
    EXPECT_EQ(unitstats[0]._move, local_move + 4);
}

}  // namespace
}  // namespace game_test
