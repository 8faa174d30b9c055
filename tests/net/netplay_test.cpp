// The host as the authority: a scripted client on loopback sends a table of
// requests, each row with the host's exact answer, and a refused request
// leaves the host's world as it was.
#include <functional>
#include <sstream>

#include "core/logic.h"
#include "core/player.h"
#include "core/units.h"
#include "net/netplay.h"
#include "net_fixture.h"

namespace nettest {
namespace {

using world::APC;
using world::COPTER;
using world::INFANTRY;
using world::TANK;

class HostAuthority : public NetWorld {
protected:
    netengine client;
    Link link;

    void SetUp() override {
        NetWorld::SetUp();
        ASSERT_TRUE(init_networking());
        ASSERT_NO_FATAL_FAILURE(host_and_connect(client, link));
        net.clientthread[0] = link.serverSlot;
    }
    void TearDown() override {
        net.unload();
        NetWorld::TearDown();
    }

    // Player 1 (client 0) has the turn, a tank on (5, 5), a factory on (2, 2)
    // and 1000; player 2's infantry stands on (7, 5).
    static void build_world() {
        for (int p = 0; p < 4; ++p) player[p].clear_units();
        worldmap.reset();
        for (int t : {INFANTRY, TANK, APC, COPTER}) {
            for (bool& a : unitstats[t].isarmy) a = true;
            unitstats[t].techlevel = 1;
        }
        game->techlevel = 1;
        worldmap.tile[2][2].change_type(4, 2);
        worldmap.tile[2][2].change_owner(1);
        player[1].cash = 1000;
        for (auto [p, type, x, y] : {std::tuple{1, TANK, 5, 5}, std::tuple{2, INFANTRY, 7, 5}}) {
            const int s = player[p].create_unit(type, x, y, p);
            player[p].unit[s].ready = 1;
            player[p].unit[s].canmove = true;
        }
        game->pturn = 1;
        game->state = NOTHING_HAPPENING;
    }

    static std::string snapshot() {
        std::ostringstream o;
        o << game->pturn << ' ' << int(game->state) << '|';
        for (const _player& p : player) {
            o << p.cash << ' ' << p.playing << ':';
            for (const _unit& u : p.unit)
                if (u.exists) o << u.type << ',' << u.tilex << ',' << u.tiley << ',' << u.ready << u.canmove << ';';
        }
        for (int x = 0; x < worldmap.l; ++x)
            for (int y = 0; y < worldmap.h; ++y) o << worldmap.tile[x][y].set << worldmap.tile[x][y].number;
        return o.str();
    }

    static std::vector<int> ids(const CvBytes& m) {
        std::vector<int> v;
        for (uint32_t i = 0; i < m.size(); ++i) v.push_back(m.getByte(int32_t(i)));
        return v;
    }
};

TEST_F(HostAuthority, EachRequestGetsItsExactAnswer) {
    struct row {
        const char* what;
        std::vector<int> request;
        int answer;  // the broadcast's identifier, or NET_OHNOYOUDONT
        std::function<void()> prep = [] {};
        bool echo = true;  // a refusal carries the request
    };
    auto move = [](int x, int y, std::vector<int> steps) {
        std::vector<int> v = {NET_CLIENT_MOVEUNIT, x, y, int(steps.size())};
        v.insert(v.end(), steps.begin(), steps.end());
        return v;
    };
    const std::vector<row> rows = {
        {"a tank beside the factory", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_NEWUNIT},
        {"no factory of the buyer near", {NET_CLIENT_NEWUNIT, TANK, 10, 10}, NET_OHNOYOUDONT},
        {"the factory builds no aircraft", {NET_CLIENT_NEWUNIT, COPTER, 3, 2}, NET_OHNOYOUDONT},
        {"not the buyer's factory", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_OHNOYOUDONT,
         [] { worldmap.tile[2][2].change_owner(2); }},
        {"too little cash", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_OHNOYOUDONT, [] { player[1].cash = 699; }},
        {"army without the type", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_OHNOYOUDONT,
         [] { unitstats[TANK].isarmy[0] = false; }},
        {"above the tech level", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_OHNOYOUDONT,
         [] { unitstats[TANK].techlevel = 2; }},
        {"a unit on the tile", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_OHNOYOUDONT,
         [] { player[1].create_unit(INFANTRY, 3, 2, 1); }},
        {"a move within reach", move(5, 5, {2, 1, 3}), NET_MOVEUNIT},
        {"a move through the enemy", move(5, 5, {1, 1, 1, 1}), NET_OHNOYOUDONT},
        {"a move past the unit's reach", move(5, 5, {2, 2, 2, 2, 2, 2, 2}), NET_OHNOYOUDONT},
        {"a move of no steps", move(5, 5, {}), NET_OHNOYOUDONT},
        {"a moved unit moves again", move(5, 5, {2}), NET_OHNOYOUDONT, [] { player[1].unit[0].canmove = false; }},
        {"another player's unit moved", move(7, 5, {2}), NET_OHNOYOUDONT},
        {"standby", {NET_CLIENT_STANDBY, 1, 0}, NET_STANDBY},
        {"standby for another player", {NET_CLIENT_STANDBY, 2, 0}, NET_OHNOYOUDONT},
        {"standby of an empty slot", {NET_CLIENT_STANDBY, 1, 7}, NET_OHNOYOUDONT},
        {"deploy of a tank", {NET_CLIENT_DEPLOY, 0}, NET_OHNOYOUDONT},
        {"teleport off a plain tile", {NET_CLIENT_TELEPORT, 0, 9, 9}, NET_OHNOYOUDONT},
        {"mechanic capture by a tank", {NET_CLIENT_MECHCAP, 0, 7, 5}, NET_OHNOYOUDONT},
        {"unload of an empty carrier", {NET_CLIENT_UNLOAD, 5, 5, 0, 5, 6}, NET_OHNOYOUDONT},
        {"attack out of range", {NET_CLIENT_ATTACK, 5, 5, 7, 5}, NET_OHNOYOUDONT},
        {"attack on nobody", {NET_CLIENT_ATTACK, 5, 5, 9, 9}, NET_OHNOYOUDONT},
        {"attack with another's unit", {NET_CLIENT_ATTACK, 7, 5, 5, 5}, NET_OHNOYOUDONT},
        {"surrender to oneself", {NET_CLIENT_SURRENDER, 1}, NET_OHNOYOUDONT},
        {"surrender to nobody", {NET_CLIENT_SURRENDER, 255}, NET_PLAYER_SURRENDER},
        {"a malformed attack", {NET_CLIENT_ATTACK, 5, 5}, NET_OHNOYOUDONT},
        {"a tile off the map", {NET_CLIENT_NEWUNIT, TANK, 200, 2}, NET_OHNOYOUDONT},
        {"out of turn", {NET_CLIENT_ENDTURN}, NET_OHNOYOUDONT, [] { game->pturn = 2; }, false},
        {"end of turn", {NET_CLIENT_ENDTURN}, NET_NEWTURN},
    };
    for (const row& r : rows) {
        build_world();
        r.prep();
        const std::string before = snapshot();
        CvBytes req;
        for (int b : r.request) req.appendByte(uint8_t(b));
        client.sendTCP(link.clientSlot, req);
        CvBytes got;
        ASSERT_TRUE(loopback::within2s([&] { return get_client_message(net.clientthread[0], got); })) << r.what;
        host_request(0, got);
        CvBytes answer;
        ASSERT_TRUE(waitMessage(client, link.clientSlot, answer)) << r.what;
        ASSERT_GT(answer.size(), 0u) << r.what;
        EXPECT_EQ(answer.getByte(0), r.answer) << r.what;
        if (r.answer != NET_OHNOYOUDONT) continue;
        std::vector<int> expected = {NET_OHNOYOUDONT};
        if (r.echo) expected.insert(expected.end(), r.request.begin(), r.request.end());
        EXPECT_EQ(ids(answer), expected) << r.what;
        EXPECT_EQ(snapshot(), before) << r.what << ": a refusal changed the world";
    }
}

// What the host broadcast, applied on a client, makes the same world.
TEST_F(HostAuthority, AClientAppliesTheHostsMessages) {
    build_world();
    CvBytes m;
    pack_newunit(m, 1, TANK, 3, 2, 300);
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(player[1].cash, 300);
    EXPECT_NE(any_unit_here(3, 2), -1);
    game->state = NET_WAITING_FOR_RESPONSE;
    pack_refusal(m, nullptr);
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(game->state, NOTHING_HAPPENING) << "a refusal ends the wait";
    pack_moveunit(m, NET_MOVEUNIT, 5, 5, {2});
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(game->state, UNIT_MOVING);
    EXPECT_FALSE(player[1].unit[0].canmove);
    pack_moveunit(m, NET_MOVEUNIT, 9, 9, {2});
    EXPECT_FALSE(client_apply(m)) << "no unit there";
    pack_newturn(m, 2);
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(game->pturn, 2);
    EXPECT_FALSE(client_apply(bytes({NET_STANDBY, 9, 0}))) << "player out of range";
}

}  // namespace
}  // namespace nettest
