// A battle's outcome on the wire: packed, compressed, read back, and bad
// bodies refused.
#include <cmath>
#include <limits>

#include "net/battledata.h"
#include "net/netsync.h"
#include "net/networking.h"
#include "battle_support.h"

namespace world {
namespace {

// Builds a battle outcome, sends it through the packing and unpacking calls, and checks what lands
// in the global netparams and in game->attacker and game->defender. Two ways in are used:
// get_battledata takes a whole message whose leading type byte the caller has already removed,
// while take_battledata takes the bare uncompressed body. The units are found again from the two
// tiles in the body, so both must stand on the map when it is read. The last test feeds a received
// outcome to do_battle.
class Wire : public Duel {
protected:
    static battleparams sample() {
        battleparams p;
        p.aloc = {5, 5};
        p.dloc = {6, 5};
        p.counter = true;
        p.a_attackdelay = 2;
        p.d_attackdelay = 1;
        p.healths[0] = {{_loc{6, 5}, 3.25f}, {_loc{7, 5}, -0.5f}};
        p.healths[1] = {{_loc{5, 5}, 8.0f}};
        p.treesburned = {_loc{6, 5}, _loc{0, 17}};
        return p;
    }
};

// Floats are compared exactly, since a health should arrive with the same bits. The size
// assertions come before the loops because the loops index both lists by the length of the first.
void expect_same(const battleparams& x, const battleparams& y) {
    EXPECT_EQ(x.aloc.x, y.aloc.x);
    EXPECT_EQ(x.aloc.y, y.aloc.y);
    EXPECT_EQ(x.dloc.x, y.dloc.x);
    EXPECT_EQ(x.dloc.y, y.dloc.y);
    EXPECT_EQ(x.counter, y.counter);
    EXPECT_EQ(x.a_attackdelay, y.a_attackdelay);
    EXPECT_EQ(x.d_attackdelay, y.d_attackdelay);
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(x.healths[n].size(), y.healths[n].size());
        for (size_t i = 0; i < x.healths[n].size(); ++i) {
            EXPECT_EQ(x.healths[n][i].first.x, y.healths[n][i].first.x);
            EXPECT_EQ(x.healths[n][i].first.y, y.healths[n][i].first.y);
            EXPECT_EQ(x.healths[n][i].second, y.healths[n][i].second);
        }
    }
    ASSERT_EQ(x.treesburned.size(), y.treesburned.size());
    for (size_t i = 0; i < x.treesburned.size(); ++i) {
        EXPECT_EQ(x.treesburned[i].x, y.treesburned[i].x);
        EXPECT_EQ(x.treesburned[i].y, y.treesburned[i].y);
    }
}

TEST_F(Wire, AnOutcomeTravelsWhole) {
    const battleparams p = sample();
    CvBytes msg;
    battledata_message(p, msg);
    ASSERT_GT(msg.size(), 1u);
    EXPECT_EQ(msg.getByte(0), NET_BATTLEDATA);
    // get_battledata expects the message without its type byte, so it has to come off first.
    msg.removeFront(1);
    ASSERT_TRUE(get_battledata(&msg));
    expect_same(netparams, p);
    EXPECT_EQ(game->attacker, a);
    EXPECT_EQ(game->defender, d);
}

TEST_F(Wire, TheBodyIsLaidOutByteByByte) {
    battleparams p;
    p.aloc = {5, 5};
    p.dloc = {6, 5};
    // Tiles take bytes 0 to 3, the counter flag and the two delays bytes 4 to 6, then each of the
    // three lists is one count byte followed by its entries. With all lists empty that makes 10
    // bytes.
    EXPECT_EQ(battledata_body(p), (std::vector<uint8_t>{5, 5, 6, 5, 0, 0, 0, 0, 0, 0}));
    p.healths[0] = {{_loc{6, 5}, 2.5f}};  // 0x40200000
    const std::vector<uint8_t> body = battledata_body(p);
    // Skips the 7 fixed bytes. A health entry is x, y and the float's four bytes, highest first,
    // so it takes 6 bytes.
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + 7, body.end()),
              (std::vector<uint8_t>{1, 6, 5, 0x40, 0x20, 0x00, 0x00, 0, 0}));
}

TEST_F(Wire, BadBodiesAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good = battledata_body(sample());
    // Offsets follow from the sample: attack count at 7, its two entries at 8 to 19, counter count
    // at 20, its entry at 21 to 26, tree count at 27, trees at 28 to 31.
    auto with = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    auto nan_body = [&] {
        battleparams p = sample();
        p.healths[1][0].second = std::numeric_limits<float>::quiet_NaN();
        return battledata_body(p);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"only the attacker's tile", {5, 5}},
        {"no attack count", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"an attack count beyond the body", with(7, 40)},
        {"a counter count beyond the body", with(20, 9)},
        {"a tree count beyond the body", with(27, 3)},
        {"one byte longer than its counts", [&] { auto b = good; b.push_back(0); return b; }()},
        {"an attacker off the map", with(0, uint8_t(worldmap.l))},
        {"a defender off the map", with(3, uint8_t(worldmap.h))},
        {"a health tile off the map", with(8, 200)},
        {"a tree off the map", with(29, uint8_t(worldmap.h))},
        {"a health that is not a number", nan_body()},
        {"no unit on the attacker's tile", with(0, 0)},
        {"no unit on the defender's tile", with(2, 9)},
    };
    // Tries every shorter prefix, 1 to 31 of the 32 bytes; the last cut leaves the second tree
    // with only its x.
    for (size_t cut = 1; cut < good.size(); ++cut)
        cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    for (const Case& c : cases) {
        // Cleared before each case, so anything found afterwards was written by the refused body.
        netparams = battleparams();
        game->attacker = game->defender = nullptr;
        EXPECT_FALSE(take_battledata(c.body)) << c.what << " (" << c.body.size() << " bytes)";
        EXPECT_TRUE(netparams.healths[0].empty()) << c.what;
        EXPECT_EQ(game->attacker, nullptr) << c.what;
    }
    // The unaltered body passes in the same world, so the refusals above come from the changes
    // made to it.
    EXPECT_TRUE(take_battledata(good));
}

TEST_F(Wire, AMessageThatDoesNotInflateIsRefused) {
    CvBytes junk;
    for (uint8_t b : {1, 2, 3, 4, 5}) junk.appendByte(b);
    EXPECT_FALSE(get_battledata(&junk));
    CvBytes empty;
    EXPECT_FALSE(get_battledata(&empty));
    EXPECT_NE(read_file("ostdebug.txt").find("battle data refused"), std::string::npos);
}

TEST_F(Wire, AClientPlaysTheHostsOutcome) {
    // The host decides and sends; the client plays what it got.
    unitstats[TANK].attackdelay = 3;
    battleparams sent;
    qv_srand(3);
    get_battlestats(a, d, &sent);
    CvBytes msg;
    battledata_message(sent, msg);
    msg.removeFront(1);
    ASSERT_TRUE(get_battledata(&msg));
    global.netgame = true;
    net = _netstuff();  // a client
    install_net_hooks();
    // A different seed from the 3 used for the outcome, so healths rolled afresh here would be
    // likely to differ from those sent.
    qv_srand(777);  // the client's own rolls play no part
    while (do_battle(game->attacker, game->defender) != 0) {}
    // List 0 holds the attack's results, looked up by the defender's tile; list 1 holds the
    // counterattack's, by the attacker's tile.
    EXPECT_FLOAT_EQ(d->health, sent.get_health(0, _loc{6, 5}));
    EXPECT_FLOAT_EQ(a->health, sent.get_health(1, _loc{5, 5}));
    EXPECT_EQ(a->attackdelay, 3);
}

}  // namespace
}  // namespace world
