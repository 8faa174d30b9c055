// The computer player's actions in a network game, against a scripted peer on
// loopback: on the host each is applied and told to the clients, on a client
// each is a request the computer player waits on, its purchases paid for
// until the host answers.
#include "game_fixture.h"

#include <functional>

#include "ai/ai_types.h"
#include "app/ai_turn.h"
#include "app/unit_orders.h"
#include "net/netcodec.h"
#include "net/netplay.h"
#include "net/networking.h"
#include "net_fixture.h"

namespace game_test {
namespace {

class NetAiForms : public Game {
protected:
    netengine peer;  // the other machine
    Link link;

    void SetUp() override {
        Game::SetUp();
        theai = _ai_type();
        reset_ai_turn();
        ASSERT_TRUE(init_networking());
        ASSERT_NO_FATAL_FAILURE(nettest::host_and_connect(peer, link));
        global.netgame = true;
        game->pturn = 1;
        player[1].controller = 1;
    }
    void TearDown() override {
        reset_ai_turn();
        net = _netstuff();
        Game::TearDown();
    }

    // This machine as the host or as the client; the peer is the other.
    void be(bool host) {
        net.server = host;
        if (host)
            net.clientthread[0] = link.serverSlot;
        else
            net.thread = link.serverSlot;
    }

    // What the peer got next, as plain numbers; empty when nothing came.
    std::vector<int> received() {
        CvBytes m;
        if (!waitMessage(peer, link.clientSlot, m)) return {};
        std::vector<int> v;
        for (uint8_t b : plain(m)) v.push_back(b);
        return v;
    }
    static void fresh_world() {
        for (_player& p : player) p.clear_units();
        boom.clear();  // what clearing the units queued
        worldmap.reset();
        reset_ai_turn();
    }
    void answer(const CvBytes& m) {
        CvBytes copy = m;
        peer.sendTCP(link.clientSlot, copy);
    }
};

TEST_F(NetAiForms, EachActionIsToldByTheHostAndAskedByAClient) {
    struct row {
        const char* what;
        bool host;
        std::function<_unit&()> prep;
        _action act;
        std::vector<int> message;
        std::function<bool(const _unit&)> after;
    };
    auto tank = []() -> _unit& { return unit(1, TANK, 5, 5); };
    // A ready tank on a teleport; the other teleport is (12, 9).
    auto teleporting_tank = []() -> _unit& {
        worldmap.tile[5][5].change_type(TILES_SPECIAL, 0);
        worldmap.tile[12][9].change_type(TILES_SPECIAL, 0);
        _unit& u = unit(1, TANK, 5, 5);
        u.ready = 1;
        return u;
    };
    auto loaded_apc = []() -> _unit& {
        _unit& apc = unit(1, APC, 5, 5);
        apc.load[1] = _loadedunit{1, INFANTRY, 6.0f, {}};
        return apc;
    };
    auto tank_and_target = []() -> _unit& {
        unit(0, TANK, 5, 6);
        return unit(1, TANK, 5, 5);
    };
    const _loc two_down{5, 7}, below{5, 6}, far_tile{12, 9};
    const std::vector<row> rows = {
        {"a client's move waits for the host", false, tank, {AI_MOVE, two_down, two_down}, {NET_CLIENT_MOVEUNIT, 5, 5, 2, 2, 2},
         [](const _unit& u) { return game->state == NET_WAITING_FOR_RESPONSE && u.mlist.empty() && u.tiley == 5; }},
        {"the host's move", true, tank, {AI_MOVE, two_down, two_down}, {NET_MOVEUNIT, 5, 5, 2, 2, 2},
         [](const _unit& u) { return game->state == UNIT_MOVING && u.mlist.size() == 2; }},
        {"a client's attack waits for the host", false, tank_and_target, {AI_ATTACK, below, below},
         {NET_CLIENT_ATTACK, 5, 5, 5, 6},
         [](const _unit&) { return game->state == NET_WAITING_FOR_RESPONSE && player[0].unit[0].health == 10; }},
        {"a client's unload of slot 1", false, loaded_apc, {AI_UNLOAD1, below, below}, {NET_CLIENT_UNLOAD, 5, 5, 1, 5, 6},
         [](const _unit& u) {
             return game->state == NET_WAITING_FOR_RESPONSE && u.load[1].loaded == 1 && any_unit_here(5, 6) == -1;
         }},
        {"the host's unload of slot 1", true, loaded_apc, {AI_UNLOAD1, below, below}, {NET_UNLOAD, 5, 5, 1, 5, 6},
         [](const _unit& u) {
             const _unit* out = unit_of_reference(any_unit_here(5, 6));
             return u.load[1].loaded == 0 && out && out->health == 6.0f;
         }},
        {"a client's teleport", false, teleporting_tank, {AI_TELEPORT, far_tile, far_tile}, {NET_CLIENT_TELEPORT, 0, 12, 9},
         [](const _unit&) { return game->state == NET_WAITING_FOR_RESPONSE && !ai_unit_animating; }},
        {"the host's teleport", true, teleporting_tank, {AI_TELEPORT, far_tile, far_tile}, {NET_TELEPORT, 1, 0, 12, 9},
         [](const _unit&) { return ai_unit_animating; }},
    };
    for (const row& r : rows) {
        fresh_world();
        be(r.host);
        game->state = AI_TURN;
        _unit& u = r.prep();
        act(&u, r.act);
        EXPECT_EQ(received(), r.message) << r.what;
        EXPECT_TRUE(r.after(u)) << r.what;
    }
}

// Planned before the carrier moved, an unload onto a tile that is taken, not
// beside the carrier or off the map is given up on every kind of machine: the
// cargo stays aboard and nobody is told or asked. What the other machine gets
// next is what this one sends after it.
TEST_F(NetAiForms, TheComputerPlayerUnloadsOnlyWhereTheRuleAllows) {
    struct row {
        const char* what;
        _loc at;
        std::function<void()> prep = [] {};
    };
    const std::vector<row> rows = {
        {"a tile an enemy holds", {5, 6}, [] { unit(0, TANK, 5, 6); }},
        {"a tile its own unit holds", {5, 6}, [] { unit(1, TANK, 5, 6); }},
        {"two tiles away", {5, 7}},
        {"diagonal", {6, 6}},
        {"off the map", {5, -1}},
    };
    enum form { LOCAL, HOST, CLIENT };
    for (const row& r : rows)
        for (form f : {LOCAL, HOST, CLIENT}) {
            SCOPED_TRACE(std::string(r.what) + (f == LOCAL ? ", local" : f == HOST ? ", host" : ", client"));
            fresh_world();
            global.netgame = f != LOCAL;
            be(f == HOST);
            game->state = AI_TURN;
            _unit& apc = unit(1, APC, 5, 5);
            apc.load[0] = _loadedunit{1, INFANTRY, 6.0f, {}};
            r.prep();
            const int before = any_unit_here(r.at.x, r.at.y);  // -1 off the map
            act(&apc, _action{AI_UNLOAD0, r.at, r.at});
            EXPECT_EQ(apc.load[0].loaded, 1) << "the cargo stays aboard";
            EXPECT_EQ(game->state, AI_TURN) << "nothing to wait for";
            EXPECT_EQ(any_unit_here(r.at.x, r.at.y), before);
            EXPECT_TRUE(world_invariant());
            if (f == LOCAL) continue;
            CvBytes next;
            if (f == HOST) {
                pack_fields(next, NET_NEWTURN, NET_FROM_HOST, {2});
                net_broadcast(next);
            } else {
                pack_fields(next, NET_CLIENT_ENDTURN, NET_FROM_CLIENT, {});
                net_send_to_host(next);
            }
            const std::vector<int> got = received();
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[0], f == HOST ? NET_NEWTURN : NET_CLIENT_ENDTURN) << "the unload was told or asked";
        }
}

// A client's computer player pays for a unit as it asks for it, then waits;
// the host's NET_NEWUNIT sets the cash, a refusal gives the price back and
// ends the buying (asking again would get the same answer).
TEST_F(NetAiForms, AClientsPurchaseIsPaidAsItIsAskedAndSettledByTheHost) {
    struct row {
        const char* what;
        bool accept;
        int cash_after;
        int units_after;
    };
    const std::vector<row> rows = {
        {"accepted, at the host's figure", true, 60, 1},
        {"refused, paid back", false, 250, 0},
    };
    for (const row& r : rows) {
        fresh_world();
        be(false);
        building(19, 17, HQ, 1);
        building(10, 5, FACTORY, 1);
        unitstats[INFANTRY].isarmy[0] = true;
        player[1].cash = 250;
        game->state = AI_TURN;
        std::vector<int> asked;
        for (int t = 0; t < 400 && (asked.empty() || asked.back() != NET_CLIENT_ENDTURN); ++t) {
            // As the running game does for a seat of this machine's computer player.
            if (game->state == NOTHING_HAPPENING) game->state = AI_TURN;
            if (game->state == AI_TURN) {
                ai();
                continue;
            }
            ASSERT_EQ(game->state, NET_WAITING_FOR_RESPONSE) << r.what;
            const std::vector<int> m = received();
            ASSERT_FALSE(m.empty()) << r.what << ": the computer player waits on nothing";
            asked.push_back(m[0]);
            if (m[0] != NET_CLIENT_NEWUNIT) continue;
            EXPECT_EQ(player[1].cash, 150) << r.what << ": the infantry is paid for as it is asked";
            CvBytes reply, echo;
            for (int b : m) echo.appendByte(uint8_t(b));
            if (r.accept)
                pack_newunit(reply, 1, m[1], m[2], m[3], 60);
            else
                pack_refusal(reply, &echo);
            answer(reply);
            ASSERT_TRUE(loopback::eventually([] {
                netplayer();
                return game->state != NET_WAITING_FOR_RESPONSE;
            })) << r.what;
        }
        EXPECT_EQ(asked, (std::vector<int>{NET_CLIENT_NEWUNIT, NET_CLIENT_ENDTURN})) << r.what;
        EXPECT_EQ(player[1].cash, r.cash_after) << r.what;
        EXPECT_EQ(player[1].units_in_play(), r.units_after) << r.what;
    }
}

// A host's computer player whose unit stands on a building it takes without
// moving (handed over there by a capture or a surrender): the clients hear it
// as a move of no steps, whose end takes the building there too.
TEST_F(NetAiForms, AHostsCaptureWithoutAMoveIsToldAsAMoveOfNoSteps) {
    auto world = [] {
        fresh_world();
        building(19, 17, HQ, 1);
        building(0, 0, HQ, 0);
        building(10, 5, FACTORY, 0);
        unit(1, INFANTRY, 10, 5).ready = 1;
        game->pturn = 1;
    };
    world();
    be(true);
    game->state = AI_TURN;
    for (int t = 0; t < 400 && worldmap.tile[10][5].owner != 1; ++t) {
        if (game->state == NOTHING_HAPPENING || game->state == PLAYER_DEFEATED) game->state = AI_TURN;
        if (game->state == AI_TURN) ai();
    }
    ASSERT_EQ(worldmap.tile[10][5].owner, 1) << "the computer player never took the factory";
    const std::vector<int> told = received();
    EXPECT_EQ(told, (std::vector<int>{NET_MOVEUNIT, 10, 5, 0}));

    world();
    net.server = false;
    CvBytes m;
    for (int b : told) m.appendByte(uint8_t(b));
    ASSERT_TRUE(client_apply(m));
    for (int t = 0; t < 50 && game->state == UNIT_MOVING; ++t) unit_moving();
    EXPECT_EQ(worldmap.tile[10][5].owner, 1) << "the client's world takes the factory too";
}

// A client's request during the host's own computer player's turn is
// refused as out of turn while that turn goes on, not served in a later one.
TEST_F(NetAiForms, ARequestDuringTheHostsComputerTurnIsRefusedAsOutOfTurn) {
    fresh_world();
    be(true);
    building(19, 17, HQ, 2);
    unit(2, TANK, 5, 5);
    player[2].controller = 1;
    game->pturn = 2;
    game->state = AI_TURN;
    CvBytes end;
    end.appendByte(NET_CLIENT_ENDTURN);
    answer(end);
    CvBytes got;
    ASSERT_TRUE(loopback::eventually([&] {
        if (game->state == AI_TURN) ai();
        return peer.getMessage(link.clientSlot, got);
    })) << "the request waited for a turn of its sender's";
    EXPECT_EQ(plain(got), std::vector<uint8_t>{NET_OHNOYOUDONT});
    EXPECT_EQ(game->pturn, 2);
}

}  // namespace
}  // namespace game_test
