// The host as the authority: a scripted client on loopback sends a table of
// requests, each row with the host's exact answer, and a refused request
// leaves the host's world as it was.
#include <functional>
#include <sstream>

#include "core/battle.h"
#include "core/logic.h"
#include "core/player.h"
#include "core/units.h"
#include "core/worlddigest.h"
#include "net/netplay.h"
#include "net/netsync.h"
#include "net_fixture.h"

namespace nettest {
namespace {

using world::APC;
using world::COPTER;
using world::INFANTRY;
using world::SHIELDGEN;
using world::TANK;

// What these units can do hangs on the type's name and not on its number, so a row renames the
// type in its prep, and build_world writes the ordinary name back before the next row.
constexpr int PORTAL = SHIELDGEN;  // named "Deployable Portal" where a row needs one
constexpr int MECHANIC = APC;      // named "Mechanic" likewise

// Joins a scripted client engine to the host over a real loopback link. A test builds the small
// world, sends raw request bytes from the client, lets the host handle them, and reads what comes
// back on the client's side.
class HostAuthority : public NetWorld {
protected:
    netengine client;
    Link link;

    void SetUp() override {
        NetWorld::SetUp();
        ASSERT_TRUE(init_networking());
        ASSERT_NO_FATAL_FAILURE(host_and_connect(client, link));
        // The entry is set by hand instead of through admit_client, which would send its joining
        // messages first; this way the first message the client reads is the answer to its
        // request.
        net.clientthread[0] = link.serverSlot;
    }
    void TearDown() override {
        // This flag lives outside net, so replacing net would not put it back after the attack
        // test has set it.
        global.netgame = false;
        net.unload();
        NetWorld::TearDown();
    }

    // Player 1 (client 0) has the turn, a tank on (5, 5), a factory on (2, 2)
    // and 1000; player 2's infantry stands on (7, 5).
    static void build_world() {
        // The rows share one process, so what earlier rows changed in units, map, names, armies
        // and tech levels is put back here. Clearing the units also fixes the slots: the tank gets
        // slot 0 of player 1, and the first unit a prep adds for that player gets slot 1, the
        // number the requests use.
        for (int p = 0; p < 4; ++p) player[p].clear_units();
        worldmap.reset();
        unitstats[PORTAL].name = "Shield Generator";
        unitstats[MECHANIC].name = "APC";
        // Each army may build these types at tech level 1, so a refused purchase comes from the
        // one thing its row changes or asks for.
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
        // An accepted move leaves the state at UNIT_MOVING and an accepted end of turn moves pturn
        // on, so both are set again for the next row.
        game->state = NOTHING_HAPPENING;
    }

    // The world digest, and what of the game state a request could change besides.
    static std::string snapshot() {
        std::ostringstream o;
        o << digest_text(world_digest()) << ' ' << game->pturn << ' ' << int(game->state) << '|';
        for (const _player& p : player) {
            o << p.cash << ' ' << p.playing << ':';
            // Free slots are passed over, so leftovers in them cannot make two equal worlds look
            // different.
            for (const _unit& u : p.unit)
                if (u.exists) o << u.type << ',' << u.tilex << ',' << u.tiley << ',' << u.ready << u.canmove << ';';
        }
        for (int x = 0; x < worldmap.l; ++x)
            for (int y = 0; y < worldmap.h; ++y) o << worldmap.tile[x][y].set << worldmap.tile[x][y].number;
        return o.str();
    }

    // A ready unit of player p on (x, y).
    static _unit& ready_unit(int p, int type, int x, int y) {
        _unit& u = player[p].unit[player[p].create_unit(type, x, y, p)];
        // Both flags matter: a unit with ready at 0 is done and is refused, and one without
        // canmove may not move.
        u.ready = 1;
        u.canmove = true;
        return u;
    }
    // Gives null for an empty tile, which the rows use to check that a unit has gone.
    static _unit* unit_at(int x, int y) { return unit_of_reference(any_unit_here(x, y)); }
    // Player 1's APC on (4, 4) with an infantry of health 7 in cargo slot 0
    // and one of health 5 in slot 1.
    static void loaded_apc() {
        // The two healths differ so that an unload shows which cargo slot it came from: 7 means
        // slot 0, 5 means slot 1. The APC itself is in unit slot 1, behind the tank.
        _unit& apc = ready_unit(1, APC, 4, 4);
        apc.load[0] = _loadedunit{1, INFANTRY, 7.0f, {}};
        apc.load[1] = _loadedunit{1, INFANTRY, 5.0f, {}};
    }
    // Teleporters on (9, 9) and (12, 12), player 1's tank in slot 1 on the first.
    static void teleporters() {
        worldmap.tile[9][9].change_type(TILES_SPECIAL, 0);
        worldmap.tile[12][12].change_type(TILES_SPECIAL, 0);
        ready_unit(1, TANK, 9, 9);
    }

    // The whole message with its identifier, as numbers, so that a row can compare it in one step
    // and a failure prints readable values.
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
        // Runs after build_world and before the snapshot, so what it changes is not counted
        // against a refusal.
        std::function<void()> prep = [] {};
        // Only the request sent out of turn sets this to false; its refusal is the bare
        // identifier.
        bool echo = true;  // a refusal carries the request
        std::vector<int> broadcast = {};  // an accepted request's exact broadcast
        std::function<bool()> applied = [] { return true; };  // what it did to the host's world
    };
    // The step count is taken from the list, so the two agree: a move from (5, 5) with steps 2, 1,
    // 3 becomes the identifier, 5, 5, 3, 2, 1, 3. An empty list gives a count of 0, which the host
    // refuses.
    auto move = [](int x, int y, std::vector<int> steps) {
        std::vector<int> v = {NET_CLIENT_MOVEUNIT, x, y, int(steps.size())};
        v.insert(v.end(), steps.begin(), steps.end());
        return v;
    };
    // A refused row mostly differs from an accepted one in a single point, so the refusal can be
    // put down to that point. In the first row the tank costs 700 of the 1000, and the broadcast
    // ends in the remaining cash as four bytes, high byte first: 0, 0, 1, 44 is 256 + 44 = 300.
    // The row with 699 is one short of the price.
    const std::vector<row> rows = {
        {"a tank beside the factory", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_NEWUNIT, [] {}, true,
         {NET_NEWUNIT, 1, TANK, 3, 2, 0, 0, 1, 44}, [] { return player[1].cash == 300 && unit_at(3, 2); }},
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
        {"a unit on the buyer's factory", {NET_CLIENT_NEWUNIT, TANK, 3, 2}, NET_OHNOYOUDONT,
         [] { player[1].create_unit(INFANTRY, 2, 2, 1); }},
        {"a unit on the factory, the unit asked for on it", {NET_CLIENT_NEWUNIT, TANK, 2, 2}, NET_OHNOYOUDONT,
         [] { player[1].create_unit(INFANTRY, 2, 2, 1); }},
        {"a move within reach", move(5, 5, {2, 1, 3}), NET_MOVEUNIT, [] {}, true, {NET_MOVEUNIT, 5, 5, 3, 2, 1, 3},
         [] { return game->state == UNIT_MOVING && game->unitselected == &player[1].unit[0]; }},
        {"a move through the enemy", move(5, 5, {1, 1, 1, 1}), NET_OHNOYOUDONT},
        {"a move past the unit's reach", move(5, 5, {2, 2, 2, 2, 2, 2, 2}), NET_OHNOYOUDONT},
        {"a move of no steps", move(5, 5, {}), NET_OHNOYOUDONT},
        {"a moved unit moves again", move(5, 5, {2}), NET_OHNOYOUDONT, [] { player[1].unit[0].canmove = false; }},
        {"a unit that is done moves", move(5, 5, {2}), NET_OHNOYOUDONT, [] { player[1].unit[0].ready = 0; }},
        {"another player's unit moved", move(7, 5, {2}), NET_OHNOYOUDONT},
        {"standby", {NET_CLIENT_STANDBY, 1, 0}, NET_STANDBY, [] {}, true, {NET_STANDBY, 1, 0},
         [] { return player[1].unit[0].ready == 0; }},
        {"standby for another player", {NET_CLIENT_STANDBY, 2, 0}, NET_OHNOYOUDONT},
        {"standby of an empty slot", {NET_CLIENT_STANDBY, 1, 7}, NET_OHNOYOUDONT},
        {"deploy of a tank", {NET_CLIENT_DEPLOY, 0}, NET_OHNOYOUDONT},
        {"deploy of a portal", {NET_CLIENT_DEPLOY, 1}, NET_DEPLOYPORTAL,
         [] {
             // The portal lands in slot 1, hence the 1 in the request; the broadcast puts the
             // player in front of it. Deploying uses the unit up and turns its tile into the same
             // kind that teleporters() lays.
             unitstats[PORTAL].name = "Deployable Portal";
             ready_unit(1, PORTAL, 8, 8);
         },
         true, {NET_DEPLOYPORTAL, 1, 1},
         [] { return worldmap.tile[8][8].same_type(TILES_SPECIAL, 0) && !unit_at(8, 8) && player[1].unit[1].exists == 0; }},
        {"deploy of a portal that is done", {NET_CLIENT_DEPLOY, 1}, NET_OHNOYOUDONT,
         [] {
             unitstats[PORTAL].name = "Deployable Portal";
             ready_unit(1, PORTAL, 8, 8).ready = 0;
         }},
        {"a Mechanic takes a tank over", {NET_CLIENT_MECHCAP, 1, 6, 7}, NET_MECHANIC_CAPTURE,
         [] {
             // The Mechanic stands next to the tank, and the capture uses it up: afterwards the
             // tank belongs to player 1 and (6, 6) is empty.
             unitstats[MECHANIC].name = "Mechanic";
             ready_unit(1, MECHANIC, 6, 6);
             ready_unit(2, TANK, 6, 7);
         },
         true, {NET_MECHANIC_CAPTURE, 1, 1, 6, 7},
         [] { return unit_at(6, 7) && unit_at(6, 7)->owner == 1 && !unit_at(6, 6); }},
        {"a Mechanic on an infantry", {NET_CLIENT_MECHCAP, 1, 7, 5}, NET_OHNOYOUDONT,
         [] {
             // The infantry on (7, 5) comes from build_world and is right beside the Mechanic, so
             // distance cannot be the reason for the refusal.
             unitstats[MECHANIC].name = "Mechanic";
             ready_unit(1, MECHANIC, 7, 6);
         }},
        {"unload of cargo slot 0", {NET_CLIENT_UNLOAD, 4, 4, 0, 4, 3}, NET_UNLOAD, [] { loaded_apc(); }, true,
         {NET_UNLOAD, 4, 4, 0, 4, 3}, [] { return unit_at(4, 3) && unit_at(4, 3)->health == 7.0f; }},
        {"unload of cargo slot 1", {NET_CLIENT_UNLOAD, 4, 4, 1, 3, 4}, NET_UNLOAD, [] { loaded_apc(); }, true,
         {NET_UNLOAD, 4, 4, 1, 3, 4}, [] { return unit_at(3, 4) && unit_at(3, 4)->health == 5.0f; }},
        {"unload from a transport that is done", {NET_CLIENT_UNLOAD, 4, 4, 0, 4, 3}, NET_OHNOYOUDONT,
         [] {
             loaded_apc();
             player[1].unit[1].ready = 0;
         }},
        {"unload onto a unit", {NET_CLIENT_UNLOAD, 4, 4, 0, 5, 4}, NET_OHNOYOUDONT,
         [] {
             // The tile (5, 4) is next to the APC and would do for unloading if it were empty.
             loaded_apc();
             ready_unit(2, INFANTRY, 5, 4);
         }},
        {"unload two tiles away", {NET_CLIENT_UNLOAD, 4, 4, 0, 4, 2}, NET_OHNOYOUDONT, [] { loaded_apc(); }},
        {"unload diagonally", {NET_CLIENT_UNLOAD, 4, 4, 0, 5, 3}, NET_OHNOYOUDONT, [] { loaded_apc(); }},
        {"a teleport between teleporters", {NET_CLIENT_TELEPORT, 1, 12, 12}, NET_TELEPORT, [] { teleporters(); }, true,
         {NET_TELEPORT, 1, 1, 12, 12}},
        // As in a local game, what stands on the destination is destroyed on arrival.
        {"a teleport onto a unit", {NET_CLIENT_TELEPORT, 1, 12, 12}, NET_TELEPORT,
         [] {
             teleporters();
             ready_unit(2, INFANTRY, 12, 12);
         },
         true, {NET_TELEPORT, 1, 1, 12, 12}},
        {"a teleport of a unit that has acted", {NET_CLIENT_TELEPORT, 1, 12, 12}, NET_OHNOYOUDONT,
         [] {
             teleporters();
             player[1].unit[1].ready = 0;
         }},
        {"a teleport of an air unit", {NET_CLIENT_TELEPORT, 1, 12, 12}, NET_OHNOYOUDONT,
         [] {
             // The tiles are laid here and not by teleporters(), which would also put a tank on
             // (9, 9), where the aircraft has to stand.
             worldmap.tile[9][9].change_type(TILES_SPECIAL, 0);
             worldmap.tile[12][12].change_type(TILES_SPECIAL, 0);
             ready_unit(1, COPTER, 9, 9);
         }},
        {"a teleport onto its own tile", {NET_CLIENT_TELEPORT, 1, 9, 9}, NET_OHNOYOUDONT, [] { teleporters(); }},
        {"a teleport off the map", {NET_CLIENT_TELEPORT, 1, 12, 40}, NET_OHNOYOUDONT, [] { teleporters(); }},
        {"teleport off a plain tile", {NET_CLIENT_TELEPORT, 0, 9, 9}, NET_OHNOYOUDONT},
        {"mechanic capture by a tank", {NET_CLIENT_MECHCAP, 0, 7, 5}, NET_OHNOYOUDONT},
        {"unload of an empty carrier", {NET_CLIENT_UNLOAD, 5, 5, 0, 5, 6}, NET_OHNOYOUDONT},
        {"attack out of range", {NET_CLIENT_ATTACK, 5, 5, 7, 5}, NET_OHNOYOUDONT},
        {"attack on nobody", {NET_CLIENT_ATTACK, 5, 5, 9, 9}, NET_OHNOYOUDONT},
        {"attack with another's unit", {NET_CLIENT_ATTACK, 7, 5, 5, 5}, NET_OHNOYOUDONT},
        {"surrender to oneself", {NET_CLIENT_SURRENDER, 1}, NET_OHNOYOUDONT},
        {"surrender to nobody", {NET_CLIENT_SURRENDER, 255}, NET_PLAYER_SURRENDER, [] {}, true,
         {NET_PLAYER_SURRENDER, 1, 255}, [] { return !player[1].playing; }},
        {"a malformed attack", {NET_CLIENT_ATTACK, 5, 5}, NET_OHNOYOUDONT},
        {"a tile off the map", {NET_CLIENT_NEWUNIT, TANK, 200, 2}, NET_OHNOYOUDONT},
        {"out of turn", {NET_CLIENT_ENDTURN}, NET_OHNOYOUDONT, [] { game->pturn = 2; }, false},
        {"end of turn", {NET_CLIENT_ENDTURN}, NET_NEWTURN, [] {}, true, {NET_NEWTURN, 2},
         [] { return game->pturn == 2 && game->new_turn; }},
    };
    for (const row& r : rows) {
        build_world();
        r.prep();
        // Taken after prep and before the request is sent, so the comparison at the end sees only
        // what the host did with the request.
        const std::string before = snapshot();
        CvBytes req;
        for (int b : r.request) req.appendByte(uint8_t(b));
        client.sendTCP(link.clientSlot, req);
        CvBytes got;
        // A lost request or answer ends the whole test, because an answer that came late would be
        // read as that of the next row.
        ASSERT_TRUE(loopback::eventually([&] { return get_client_message(net.clientthread[0], got); })) << r.what;
        // Client 0 speaks for player 1; the request names no sender, so the host goes by the entry
        // it was read from.
        host_request(0, got);
        CvBytes answer;
        ASSERT_TRUE(waitMessage(client, link.clientSlot, answer)) << r.what;
        ASSERT_GT(answer.size(), 0u) << r.what;
        EXPECT_EQ(answer.getByte(0), r.answer) << r.what;
        if (r.answer != NET_OHNOYOUDONT) {
            EXPECT_EQ(ids(answer), r.broadcast) << r.what;
            EXPECT_TRUE(r.applied()) << r.what << ": not applied as the broadcast says";
            // An accepted request is meant to change the world, so the checks for a refusal do not
            // apply to it.
            continue;
        }
        // A refusal is its own identifier followed by the bytes of the request, which tells the
        // client what was turned down.
        std::vector<int> expected = {NET_OHNOYOUDONT};
        if (r.echo) expected.insert(expected.end(), r.request.begin(), r.request.end());
        EXPECT_EQ(ids(answer), expected) << r.what;
        EXPECT_EQ(snapshot(), before) << r.what << ": a refusal changed the world";
    }
}

// The host fights an accepted attack once and broadcasts the outcome it applied.
TEST_F(HostAuthority, AnAcceptedAttackIsFoughtOnHostAndItsOutcomeBroadcast) {
    build_world();
    unitstats[TANK].canhit = 1;  // land units
    ready_unit(2, TANK, 5, 6);
    // Unlike the rows above, this test runs the battle itself, so it sets netgame and installs the
    // hooks before the request is handled.
    global.netgame = true;
    install_net_hooks();
    CvBytes req = bytes({NET_CLIENT_ATTACK, 5, 5, 5, 6});
    client.sendTCP(link.clientSlot, req);
    CvBytes got;
    ASSERT_TRUE(loopback::eventually([&] { return get_client_message(net.clientthread[0], got); }));
    ASSERT_EQ(host_request(0, got), NET_APPLIED);
    // The request only opens the battle; it is fought by the calls of do_battle below, which go on
    // until one returns 0.
    ASSERT_EQ(game->state, IN_BATTLE);
    _unit* a = game->attacker;
    _unit* d = game->defender;
    ASSERT_TRUE(a && d);
    // The limit turns a battle that never finishes into a failure instead of a hang.
    int ticks = 0;
    while (do_battle(a, d) != 0 && ticks < 1000) ++ticks;
    ASSERT_LT(ticks, 1000) << "the battle never ended";

    CvBytes answer;
    ASSERT_TRUE(waitMessage(client, link.clientSlot, answer));
    ASSERT_EQ(answer.getByte(0), NET_BATTLEDATA);
    battleparams b;
    std::string why;
    // The battle data is compressed behind its identifier, so the identifier is removed before the
    // rest is inflated.
    ASSERT_TRUE(read_battledata(inflated(answer), b, why)) << why;
    EXPECT_EQ(b.aloc.x, 5);
    EXPECT_EQ(b.aloc.y, 5);
    EXPECT_EQ(b.dloc.x, 5);
    EXPECT_EQ(b.dloc.y, 6);
    ASSERT_EQ(b.in_healths(0, _loc{5, 6}), 0) << "the defender's health after the attack";
    // Index 0 is the attack and index 1 the counter-attack. A defender that was destroyed is
    // reported with health 0, whatever its slot still holds.
    EXPECT_FLOAT_EQ(b.get_health(0, _loc{5, 6}), d->exists == 1 ? d->health : 0.0f);
    // Without a counter-attack there is no second outcome to compare.
    if (b.counter) {
        EXPECT_FLOAT_EQ(b.get_health(1, _loc{5, 5}), a->health);
    }
    CvBytes more;
    EXPECT_TRUE(loopback::staysFalseFor(200, [&] { return client.getMessage(link.clientSlot, more); }))
        << "one battle, one broadcast";
}

// A client's computer player pays for a unit when it asks; the host's answer
// settles the cash, and a refusal gives back what was paid.
TEST_F(HostAuthority, ARefusedPurchaseOfTheComputerPlayerIsPaidBack) {
    build_world();
    // From here on this side acts as a client, the one that asks and waits for the host's answer.
    net.server = false;
    // The counter runs on through the process, so the test compares with its value at the start
    // and not with zero.
    const int refused = refused_purchases();
    const CvBytes refusal = [] {
        CvBytes m, echo = bytes({NET_CLIENT_NEWUNIT, TANK, 3, 2});
        pack_refusal(m, &echo);
        return m;
    }();

    player[1].cash = 300;  // 1000 less the tank's 700
    // The cash was lowered before the call, and request_unit only notes the price: the refusal
    // gives 300 + 700 = 1000. Had the call charged the 700 as well, the result would be 300.
    request_unit(1, TANK, 3, 2, 700);
    EXPECT_TRUE(client_apply(refusal));
    EXPECT_EQ(player[1].cash, 1000);
    EXPECT_EQ(refused_purchases(), refused + 1);

    // The first refusal used up the noted purchase, so the same message now finds nothing to pay
    // back.
    EXPECT_TRUE(client_apply(refusal));
    EXPECT_EQ(player[1].cash, 1000) << "a human's purchase was never paid for here";

    player[1].cash = 300;
    request_unit(1, TANK, 3, 2, 700);
    CvBytes made;
    // The 250 differs on purpose from the 300 reckoned here, to show that the host's figure wins.
    // This message also settles the noted purchase, so the refusal after it changes nothing.
    pack_newunit(made, 1, TANK, 3, 2, 250);
    EXPECT_TRUE(client_apply(made));
    EXPECT_EQ(player[1].cash, 250) << "the host's figure";
    EXPECT_TRUE(client_apply(refusal));
    EXPECT_EQ(player[1].cash, 250) << "the unit was made: nothing to pay back";
    EXPECT_EQ(refused_purchases(), refused + 1);
}

// What the host broadcast, applied on a client, makes the same world.
TEST_F(HostAuthority, AClientAppliesTheHostsMessages) {
    build_world();
    CvBytes m;
    // The cash in the message is the balance after the purchase and replaces the player's 1000;
    // nothing is subtracted on the client.
    pack_newunit(m, 1, TANK, 3, 2, 300);
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(player[1].cash, 300);
    EXPECT_NE(any_unit_here(3, 2), -1);
    // A client that has sent a request sits in this state. The refusal must end it even when it
    // carries no request, as here with the null echo.
    game->state = NET_WAITING_FOR_RESPONSE;
    pack_refusal(m, nullptr);
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(game->state, NOTHING_HAPPENING) << "a refusal ends the wait";
    pack_moveunit(m, NET_MOVEUNIT, 5, 5, {2});
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(game->state, UNIT_MOVING);
    // The right to move is spent as soon as the move starts, while the unit is still under way.
    EXPECT_FALSE(player[1].unit[0].canmove);
    pack_moveunit(m, NET_MOVEUNIT, 9, 9, {2});
    EXPECT_FALSE(client_apply(m)) << "no unit there";
    pack_newturn(m, 2);
    EXPECT_TRUE(client_apply(m));
    EXPECT_EQ(game->pturn, 2);
    // There are four players, so 9 has to be turned down before it is used as an index.
    EXPECT_FALSE(client_apply(bytes({NET_STANDBY, 9, 0}))) << "player out of range";
}

}  // namespace
}  // namespace nettest
