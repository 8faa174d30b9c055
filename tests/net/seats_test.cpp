// The host's seats besides its own: clients joining and leaving, computer
// seats, a full game, the seat a client's request changes, and the options.
#include <set>

#include "net_fixture.h"

namespace nettest {
namespace {

// Fixture for the host's side of the set-up. Tests drive it through admit_client(), add_ai_seat(),
// client_lost(), remove_player() and host_client_message(), then read the globals player, clients
// and net. Two indexes run side by side: entry s of clients belongs to player[s + 1], as seat 0 is
// the host's and has no entry.
class Seats : public NetWorld {
protected:
    // The shade each seat uses within its army's colours, indexed by seat; -1 stands for a seat
    // without an army. SetUp() leaves it alone, so scenarios run within one test carry their
    // shades over.
    int colors[4] = {0, 0, 0, 0};

    // Leaves only the host playing: army 0, shade 0, team 1. Seats 1 to 3 are emptied after the
    // base set-up, so whatever it put there does not count as a taken seat.
    void SetUp() override {
        NetWorld::SetUp();
        player[0].name = "Host";
        player[0].number = 0;
        player[0].team = 1;
        player[0].tintcolor = player_color(0, 0);
        for (int p = 1; p < 4; ++p) {
            player[p].playing = player[p].everplaying = false;
            player[p].name.clear();
        }
    }

    // Packs with the client's own function, which also takes names the host must refuse, such as
    // an empty one or one of 50 bytes.
    static CvBytes name_message(const std::string& name) {
        CvBytes msg;
        pack_client_playerdata(name, msg);
        return msg;
    }
    // s is an index into clients, not a seat: from_client(0, ...) speaks for player[1]. The
    // message is taken by value, so a test can send the same one several times.
    bool from_client(int s, CvBytes msg) { return host_client_message(s, msg, colors); }
};

// One step of a scenario.
struct Step {
    enum { JOIN, NAME, AI, LOST, REMOVE } what;
    // For JOIN the connection's thread, for NAME, LOST and REMOVE the index into clients. AI
    // ignores it.
    int arg = 0;
    std::string name = {};
};

struct Scenario {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> names;  // seats 1..3; "-" for a seat not playing
    // Indexed like clients, with -1 for a computer seat and for an entry beyond the last.
    std::vector<int> threads;        // net.clientthread
    // 2 for a client, 1 for a computer. It is read at seat - 1, which works because the taken
    // seats come first, without gaps.
    std::vector<int> controllers;    // seats 1..3 that play
};

TEST_F(Seats, SeatsFollowJoinsLeavesAndComputerSeats) {
    using S = Step;
    // In the third scenario the computer takes seat 1 and threads 2 and 5 take seats 2 and 3, so
    // clientthread is -1, 2, 5. Removing entry 0 moves both clients down one: 2, 5, -1, with their
    // names. In the full-game scenario thread 2 appears nowhere in the result, as the refused
    // client leaves no trace.
    const Scenario scenarios[] = {
        {"two clients join", {{S::JOIN, 3}, {S::JOIN, 4}}, {"", "", "-"}, {3, 4, -1}, {2, 2}},
        {"a name arrives", {{S::JOIN, 3}, {S::NAME, 0, "Bo"}}, {"Bo", "-", "-"}, {3, -1, -1}, {2}},
        {"the computer before two clients is removed",
         {{S::AI}, {S::JOIN, 2}, {S::NAME, 1, "A"}, {S::JOIN, 5}, {S::NAME, 2, "B"}, {S::REMOVE, 0}},
         {"A", "B", "-"}, {2, 5, -1}, {2, 2}},
        {"the first client leaves, the second moves up",
         {{S::JOIN, 1}, {S::NAME, 0, "A"}, {S::JOIN, 2}, {S::NAME, 1, "B"}, {S::LOST, 0}},
         {"B", "-", "-"}, {2, -1, -1}, {2}},
        {"a computer seat between two clients goes",
         {{S::JOIN, 0}, {S::NAME, 0, "A"}, {S::AI}, {S::JOIN, 1}, {S::NAME, 2, "C"}, {S::REMOVE, 1}},
         {"A", "C", "-"}, {0, 1, -1}, {2, 2}},
        {"a full game refuses a fourth client", {{S::JOIN, 0}, {S::AI}, {S::JOIN, 1}, {S::JOIN, 2}},
         {"", "AI", ""}, {0, -1, 1}, {2, 1, 2}},
        {"a full game takes no fourth computer", {{S::AI}, {S::AI}, {S::AI}, {S::AI}}, {"AI", "AI", "AI"},
         {-1, -1, -1}, {1, 1, 1}},
        {"the last client leaves", {{S::AI}, {S::JOIN, 4}, {S::LOST, 1}}, {"AI", "-", "-"}, {-1, -1, -1}, {1}},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.what);
        // gtest sets the fixture up once per test, so each scenario has to ask for its own fresh
        // world.
        SetUp();
        for (const Step& st : sc.steps) {
            switch (st.what) {
            case Step::JOIN: admit_client(st.arg, colors); break;
            case Step::NAME: from_client(st.arg, name_message(st.name)); break;
            case Step::AI: add_ai_seat(colors); break;
            case Step::LOST: client_lost(st.arg, colors); break;
            case Step::REMOVE: remove_player(st.arg, colors); break;
            }
        }
        size_t taken = 0;
        for (int p = 1; p <= 3; ++p) {
            const std::string& want = sc.names[size_t(p - 1)];
            EXPECT_EQ(player[p].playing, want != "-") << "seat " << p;
            if (want != "-") {
                ++taken;
                EXPECT_EQ(player[p].name, want) << "seat " << p;
                EXPECT_EQ(player[p].controller, sc.controllers[size_t(p - 1)]) << "seat " << p;
            } else {
                // A seat that was given up or moved away from must lose its name and character
                // too, not just its playing flag.
                EXPECT_EQ(player[p].name, "") << "seat " << p;
                EXPECT_EQ(currentcharacter[p], nullptr) << "seat " << p;
            }
        }
        EXPECT_EQ(clients.size(), taken) << "one entry per seat taken, without gaps";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(net.clientthread[i], sc.threads[size_t(i)]) << "client " << i;
        // A computer seat is marked in two places, isai in clients and controller 1 in player;
        // they must still agree after entries have moved.
        for (size_t s = 0; s < clients.size(); ++s) EXPECT_EQ(clients[s].isai, player[s + 1].controller == 1);
        // A set drops duplicates, so two seats sharing a tint make it smaller than the number of
        // seats. The host counts as well: with two clients there must be three tints.
        std::set<int> tints;
        for (size_t p = 0; p <= clients.size(); ++p) tints.insert(player[p].tintcolor);
        EXPECT_EQ(tints.size(), clients.size() + 1) << "every seat its own tint";
        TearDown();
    }
    // The last scenario has already been torn down; this gives gtest's own TearDown() a world to
    // take down.
    SetUp();
}

// The computer holds seat 1 and the client seat 2, so removing entry 0 must carry everything about
// the client from index 2 to index 1.
TEST_F(Seats, AMovedSeatKeepsItsArmyTeamTintAndAddress) {
    add_ai_seat(colors);
    admit_client(2, colors);
    from_client(1, name_message("A"));
    net.address[2] = "10.1.1.2";
    // Values set by hand after joining, so a seat that was filled afresh instead of moved would
    // fail the checks below.
    player[2].number = -1;
    player[2].team = 4;
    player[2].tintcolor = 0xffffff;
    colors[2] = -1;
    remove_player(0, colors);
    EXPECT_EQ(player[1].name, "A");
    EXPECT_EQ(player[1].number, -1) << "no army stays no army";
    EXPECT_EQ(player[1].team, 4);
    EXPECT_EQ(player[1].tintcolor, 0xffffff);
    EXPECT_EQ(colors[1], -1);
    EXPECT_EQ(net.address[1], "10.1.1.2");
    EXPECT_EQ(net.address[2], "");
    EXPECT_EQ(net.clientthread[0], 2);
    EXPECT_EQ(net.clientthread[1], -1);
}

// With the host on shade 0, the first client gets shade 1 and the second shade 2.
TEST_F(Seats, TintsSkipShadesOtherSeatsUse) {
    admit_client(1, colors);
    admit_client(2, colors);
    // All three seats play army 0: each has its own shade.
    EXPECT_EQ(player[1].tintcolor, player_color(0, 1));
    EXPECT_EQ(player[2].tintcolor, player_color(0, 2));
    // The host moves to shade 3 and so gives up 0, while seat 1 stays on 1. Seat 2 starts its
    // search at 3, finds it taken and goes on to 0.
    colors[2] = 3;
    player[0].tintcolor = player_color(0, 3);
    net_assign_tintcolor(2, colors);
    EXPECT_EQ(colors[2], 0) << "shade 3 taken by the host: wraps to 0";
    EXPECT_EQ(player[2].tintcolor, player_color(0, 0));
}

// ---- A client's requests name its seat by its connection ----

TEST_F(Seats, ARequestChangesTheSeatOfItsConnectionWhateverItNames) {
    admit_client(1, colors);
    from_client(0, name_message("A"));
    admit_client(2, colors);
    from_client(1, name_message("B"));
    // Kept from before the requests, to show that seat 2 does not change when client 0 names it.
    const int team2 = player[2].team, army2 = player[2].number;

    CvBytes team;
    pack_fields(team, NET_PLAYERTEAM, NET_FROM_CLIENT, {2, player[2].team});  // names seat 2
    EXPECT_TRUE(from_client(0, team));
    EXPECT_EQ(player[1].team, 3) << "seat 1 stepped from 2";
    EXPECT_EQ(player[2].team, team2);

    CvBytes army;
    // Names seat 2 again, but comes from entry 0: seat 1 goes from army 0 to army 1.
    pack_fields(army, NET_CHARACTER, NET_FROM_CLIENT, {2});
    EXPECT_TRUE(from_client(0, army));
    EXPECT_EQ(player[1].number, 1);
    EXPECT_EQ(player[2].number, army2);

    CvBytes ready;
    // The 1 here is the flag's value, not a seat; the sender's index alone picks the entry to
    // mark.
    pack_fields(ready, NET_CLIENTREADY, NET_FROM_CLIENT, {1});
    EXPECT_TRUE(from_client(1, ready));
    EXPECT_TRUE(clients[1].ready);
    EXPECT_FALSE(clients[0].ready);
}

TEST_F(Seats, ArmiesStepThroughNoArmyAndBack) {
    admit_client(1, colors);
    CvBytes army;
    pack_fields(army, NET_CHARACTER, NET_FROM_CLIENT, {1});
    // The army after each request, starting from 0. After army 2 comes -1, no army, and only then
    // 0 again.
    const int want[] = {1, 2, -1, 0};
    for (int w : want) {
        from_client(0, army);
        EXPECT_EQ(player[1].number, w);
    }
    // Three more steps from army 0: 1, 2, -1.
    from_client(0, army);
    from_client(0, army);
    from_client(0, army);  // -1 again
    CvBytes cycle;
    cycle.appendByte(NET_CLIENT_TINTCYCLE);
    EXPECT_FALSE(from_client(0, cycle)) << "no army: no tint to cycle";
    EXPECT_EQ(player[1].tintcolor, makecol(255, 255, 255));
}

TEST_F(Seats, BadRequestsAreRefusedAndChangeNothing) {
    admit_client(1, colors);
    from_client(0, name_message("A"));
    struct Case {
        const char* what;
        CvBytes msg;
    };
    // The first byte is the message type. Lengths must match exactly, so a byte too many is
    // refused like one too few, and an empty message has no type to read.
    Case cases[] = {
        {"a ready flag without its byte", bytes({NET_CLIENTREADY})},
        {"a ready flag with a byte too many", bytes({NET_CLIENTREADY, 1, 1})},
        {"an empty message", bytes({})},
        {"a team request of three bytes", bytes({NET_PLAYERTEAM, 1, 1, 1})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int team = player[1].team;
        EXPECT_FALSE(host_client_message(0, c.msg, colors));
        EXPECT_FALSE(clients[0].ready);
        EXPECT_EQ(player[1].team, team);
    }
}

TEST_F(Seats, BadNamesAreCountedAndRefused) {
    admit_client(1, colors);
    for (const std::string& bad : {std::string(), std::string(50, 'x')}) {
        EXPECT_FALSE(from_client(0, name_message(bad)));
        EXPECT_EQ(player[1].name, "") << bad.size() << " bytes";
    }
    // The type byte is right, but what follows it cannot be inflated.
    CvBytes junk = bytes({NET_PLAYERDATA, 1, 2, 3});
    EXPECT_FALSE(from_client(0, junk)) << "not compressed";
    // The empty name, the 50-byte name and the junk count one each.
    EXPECT_EQ(clients[0].baddata, 3);
    // 49 bytes is the longest name taken, and the three failures before it do not shut the client
    // out.
    EXPECT_TRUE(from_client(0, name_message(std::string(49, 'y'))));
    EXPECT_EQ(player[1].name, std::string(49, 'y'));
}

// A client connecting to the host's port straight, without the lobby, still
// plays under a name of its own.
TEST_F(Seats, ANameInUseGetsANumberAsTheLobbyGivesIt) {
    admit_client(1, colors);
    admit_client(2, colors);
    admit_client(3, colors);
    const std::string long_name(49, 'z');
    // All 49 bytes are in use, so the three of "(2)" have to replace the last three: 46 + 3 = 49.
    player[0].name = long_name;
    EXPECT_TRUE(from_client(0, name_message(long_name)));
    EXPECT_EQ(player[1].name, std::string(46, 'z') + "(2)") << "cut to stay within 49";
    player[0].name = "Host";
    EXPECT_TRUE(from_client(1, name_message("Host")));
    EXPECT_EQ(player[2].name, "Host(2)");
    // Seat 2 holds "Host(2)" by now. The wanted name is taken as it stands, so a number is added
    // to it rather than its own raised to 3.
    EXPECT_TRUE(from_client(2, name_message("Host(2)")));
    EXPECT_EQ(player[3].name, "Host(2)(2)");
    // "Host" is still the host's, and "(2)" is free for this seat because its own present name
    // does not count as in use.
    EXPECT_TRUE(from_client(1, name_message("Host")));
    EXPECT_EQ(player[2].name, "Host(2)") << "a seat keeps the name it holds";
    // Here "Host" belongs to seat 0 and "Host(2)" to seat 2, so 3 is the first free number.
    EXPECT_TRUE(from_client(2, name_message("Host")));
    EXPECT_EQ(player[3].name, "Host(3)");
    EXPECT_TRUE(from_client(2, name_message("Cid")));
    EXPECT_EQ(player[3].name, "Cid");
}

// The message is well formed; it is refused because entry 0 is a computer, and then because entry
// 5 does not exist.
TEST_F(Seats, AComputerSeatSendsNothingToRead) {
    add_ai_seat(colors);
    CvBytes ready;
    pack_fields(ready, NET_CLIENTREADY, NET_FROM_CLIENT, {1});
    EXPECT_FALSE(from_client(0, ready));
    EXPECT_FALSE(from_client(5, ready)) << "no such entry";
}

// ---- Options ----

TEST_F(Seats, OptionsWrapAtTheirEnds) {
    // set puts the option at from, step moves it by by and returns the caption, and get must then
    // read to.
    struct Case {
        const char* what;
        std::function<void(int)> set;
        std::function<std::string(int)> step;
        std::function<int()> get;
        int from, by, to;
        const char* caption;
    };
    // Each step starts at an end of its range and must come out at the other, except the last, an
    // ordinary step. Cash is set on the host's seat and read from seats 2 and 3, so a step must
    // write it to the others too.
    const Case cases[] = {
        {"cash up", [](int v) { player[0].cash = v; }, cycle_startcash, [] { return player[3].cash; }, 50000, 5000, 0,
         "Starting Cash: 0"},
        {"cash down", [](int v) { player[0].cash = v; }, cycle_startcash, [] { return player[2].cash; }, 0, -5000,
         50000, "Starting Cash: 50000"},
        {"funds up", [](int v) { gameoptions.funding = v; }, cycle_funding, [] { return gameoptions.funding; }, 10000,
         1000, 1000, "Funds per Building: 1000"},
        {"funds down", [](int v) { gameoptions.funding = v; }, cycle_funding, [] { return gameoptions.funding; },
         1000, -1000, 10000, "Funds per Building: 10000"},
        {"tech up", [](int v) { game->techlevel = v; }, cycle_techlevel, [] { return game->techlevel; }, 3, 1, 1,
         "Tech Level: 1"},
        {"tech down", [](int v) { game->techlevel = v; }, cycle_techlevel, [] { return game->techlevel; }, 1, -1, 3,
         "Tech Level: 3"},
        {"derricks up", [](int v) { game->cashturns = v; }, cycle_cashturns, [] { return game->cashturns; }, 30, 5, 0,
         "Derricks Last: Forever"},
        {"derricks down", [](int v) { game->cashturns = v; }, cycle_cashturns, [] { return game->cashturns; }, 0, -5,
         30, "Derricks Last: 30 Turns"},
        {"derricks on", [](int v) { game->cashturns = v; }, cycle_cashturns, [] { return game->cashturns; }, 10, 5,
         15, "Derricks Last: 15 Turns"},
    };
    admit_client(1, colors);
    for (const Case& c : cases) {
        // Raised again for each case, or the steps after the first would find it already cleared.
        clients[0].ready = true;
        c.set(c.from);
        EXPECT_EQ(c.step(c.by), c.caption) << c.what;
        EXPECT_EQ(c.get(), c.to) << c.what;
        EXPECT_FALSE(clients[0].ready) << c.what << ": every step clears the ready flags";
    }
    gameoptions.show_damage = true;
    EXPECT_EQ(toggle_showdamage(), "Show Attacking Damage: No");
}

}  // namespace
}  // namespace nettest
