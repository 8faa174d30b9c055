// A unit's deliberation on small drawn maps: what it chooses, which checks
// ran, and the faults mended on the way.
#include <algorithm>

#include "ai_fixture.h"
#include "ai/ai_action_transport.h"

namespace aitest {
namespace {

struct placed {
    int plyr, type, x, y;
};

// One drawn situation and the three action slots it must lead to, in order. A slot is written the
// way text() prints it: the action's number, an @ and its tile. "0@(2,2)" is a move to column 2,
// row 2, and "none" is an empty slot.
struct choice_case {
    const char* what;
    std::vector<std::string> map;
    placed unit;                  // the one deciding, health below
    float health;
    std::vector<placed> others;
    bool threat;                  // HQ_threat, with capital on player 0's HQ
    std::vector<int> cargo;       // loaded into the deciding unit
    const char* slot0;
    const char* slot1;
    const char* slot2;
};

class Choices : public Ai {};

// All rows run inside one test body, so the loop calls SetUp again for each of them. Otherwise the
// lists of landers, transport seekers, targets and teleports would carry over from the row before.
TEST_F(Choices, FixtureMapsGiveTheExpectedActions) {
    // The numbers before the @ are 0 move, 1 attack, 3 board, 4 and 5 unload, 6 stay on the HQ, 7
    // merge and 8 teleport. Where a walk comes first it takes slot 0 and the deed follows in slot
    // 1: the tank at (0,2) with move 6 walks four tiles to (4,2), then attacks (5,2).
    const choice_case cases[] = {
        {"a capturer goes for the factory in reach",
         {"........", "........", "..2.....", "........"}, {0, INF, 0, 2}, 10, {}, false, {}, "0@(2,2)", "none", "none"},
        {"a direct attacker beside its target attacks without moving",
         {"........", "........", "........", "........"}, {0, TANK, 5, 2}, 10, {{1, INF, 4, 2}}, false, {},
         "1@(4,2)", "none", "none"},
        // The tiles beside a target are tried +x, -x, +y, -y: from the -x side it walks round.
        {"a direct attacker beside its target on the far side walks round first",
         {"........", "........", "........", "........"}, {0, TANK, 3, 2}, 10, {{1, INF, 4, 2}}, false, {},
         "0@(5,2)", "1@(4,2)", "none"},
        {"a direct attacker walks up to its target, then attacks",
         {"........", "........", "........", "........"}, {0, TANK, 0, 2}, 10, {{1, INF, 5, 2}}, false, {},
         "0@(4,2)", "1@(5,2)", "none"},
        {"a ranged attacker fires from where it stands",
         {"........", "........", "........", "........"}, {0, ARTY, 1, 2}, 10, {{1, APC, 4, 2}}, false, {},
         "1@(4,2)", "none", "none"},
        {"a ranged attacker fires at a target at exactly its minimum range",
         {"........", "........", "........", "........"}, {0, ARTY, 1, 2}, 10, {{1, APC, 3, 2}}, false, {},
         "1@(3,2)", "none", "none"},
        {"a target that strikes back harder is neither attacked nor approached",
         {"........", "........", "........", "........"}, {0, INF, 0, 2}, 10, {{1, TANK, 2, 2}}, false, {},
         "none", "none", "none"},
        {"with the HQ threatened a sturdy unit on it stays",
         {"........", "........", "..H.....", "........"}, {0, TANK, 2, 2}, 10, {}, true, {}, "6@(2,2)", "none", "none"},
        {"a unit steps off its own factory",
         {"F.......", "........", "........", "........"}, {0, TANK, 0, 0}, 10, {}, false, {}, "0@(1,0)", "none", "none"},
        {"a badly damaged unit moves onto a damaged one of its kind and merges",
         {"........", "........", "........", "........"}, {0, INF, 0, 2}, 4.0f, {{0, INF, 2, 2}}, false, {},
         "0@(2,2)", "7@(2,2)", "none"},
        {"a damaged unit heads for an own factory to be repaired",
         {"........", "........", "....F...", "........"}, {0, TANK, 0, 2}, 6.0f, {}, false, {}, "0@(4,2)", "none",
         "none"},
        {"health exactly 6.5 is not yet damaged",
         {"........", "........", "....F...", "........"}, {0, TANK, 0, 2}, 6.5f, {}, false, {}, "none", "none",
         "none"},
        {"a full lander lands and unloads on two different tiles",
         {"~~~~~~~~", "~~~~~~~~", "~~~~~ss.", "~~~~~ss.", "~~~~~..f"}, {0, LANDER, 0, 2}, 10, {}, false, {INF, INF},
         "0@(5,2)", "4@(6,2)", "5@(5,3)"},
        {"a loaded transport copter flies beside an enemy factory and unloads onto it",
         {"........", "........", "....f...", "........"}, {0, TCOPTER, 0, 2}, 10, {}, false, {INF}, "0@(3,2)",
         "4@(4,2)", "none"},
        // The factory is held, so the copter picks the first free tile near
        // it, out at sea; infantry is never set down there.
        {"a copter does not unload its infantry onto the sea",
         {"~~~~~~~~", "~~~~~~~~", "~~~~f...", "~~~~...."}, {0, TCOPTER, 0, 2}, 10, {{1, INF, 4, 2}}, false, {INF},
         "0@(0,1)", "none", "none"},
        {"a walk with a teleport beside it and one near the goal teleports",
         {"...................2", ".T...............T.."}, {0, INF, 0, 0}, 10, {}, false, {}, "0@(1,1)",
         "8@(17,1)", "none"},
        {"a foot unit boards an empty APC that gets it to its goal",
         {"...................2"}, {0, INF, 0, 0}, 10, {{0, APC, 1, 0}}, false, {}, "0@(1,0)", "3@(1,0)", "none"},
        // It carries something, but nothing a foot unit can board.
        {"a carrier that can't take the unit is not boarded",
         {"...................2"}, {0, INF, 0, 0}, 10, {{0, ODDCARRIER, 1, 0}}, false, {}, "0@(3,0)", "none", "none"},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        draw(c.map);
        _unit* u = place(c.unit.plyr, c.unit.type, c.unit.x, c.unit.y, c.health);
        // Cargo fills the load places from 0 up, which is why the lander with two infantry expects
        // a 4 for the first and a 5 for the second.
        for (size_t i = 0; i < c.cargo.size(); ++i) load(u, int(i), c.cargo[i]);
        // Player 0's other units get 5 health because the merging row needs a partner that is
        // damaged too; enemies stand at full health.
        for (const placed& o : c.others) place(o.plyr, o.type, o.x, o.y, o.plyr == 0 ? 5.0f : 10.0f);
        if (c.unit.type == LANDER) lander.push_back(u);
        // Has to follow draw(), since the HQ is looked up on the map. Most rows draw no H, and
        // player 0 then has no capital.
        capital = find_capital(0);
        HQ_threat = c.threat;
        const _actionset a = decide(u);
        EXPECT_EQ(text(a.action[0]), c.slot0);
        EXPECT_EQ(text(a.action[1]), c.slot1);
        EXPECT_EQ(text(a.action[2]), c.slot2);
        // A ground unit of load type 0 that found nothing to do must have asked for transport, and
        // in all other rows the unit must not be on the list. Both directions are checked, so a
        // unit that is listed and still gets an action fails as well.
        const bool listed = std::find(need_transport.begin(), need_transport.end(), u) != need_transport.end();
        EXPECT_EQ(listed, unitstats[u->type].loadtype == 0 && unitstats[u->type].basetype == 0 &&
                              a.action[0].type == AI_NONE);
    }
}

// text() of an action leaves out the destination, so the goal behind a move gets this test of its
// own.
TEST_F(Choices, MovesNameTheirGoalAndStaleGoalsAreCleared) {
    draw({"........", "........", "..2.....", "....F..."});
    _unit* inf = place(0, INF, 0, 2);
    EXPECT_EQ(text(decide(inf).action[0].destination), "(2,2)");
    // A repair move sets no goal; an earlier unit's goal must not linger.
    _unit* tank = place(0, TANK, 1, 3, 6.0f);
    // Plants a goal in the shared action array, as if an earlier deliberation had left it there.
    action[0].destination = _loc{7, 3};
    const _actionset a = decide(tank);
    EXPECT_EQ(text(a.action[0]), "0@(4,3)");
    // With no goal set, the destination is the tank's own tile, not the planted (7,3) and not the
    // factory it moves to.
    EXPECT_EQ(text(a.action[0].destination), "(1,3)");
}

// ---------------------------------------------------------------------------
// The log shows which checks ran

struct label_case {
    const char* what;
    int type;
    bool threat;
    // Compared whole and in order, so a check that runs too early, twice or not at all fails the
    // row.
    std::vector<std::string> labels;
};

TEST_F(Choices, TheLogShowsWhichChecksRan) {
    // These must match the logged lines letter for letter. check_lines() picks out lines by the
    // word "Check" at their start.
    const std::string capturing = "Check capturing...", park = "Check HQ park...", attackable = "Check attackable units...",
                      low = "Check low health...", capturable = "Check closest capturable building...",
                      closest = "Check closest attackable unit...", tele = "Check available teleports...",
                      apc = "Check for a convenient APC...", copter = "Check for an available T_Copter...",
                      bases = "Check if there's an enemy base to cover...", lnd = "Check for an available Lander...",
                      blocking = "Check to make sure it's not blocking a base...";
    // The rows differ in few places. A threatened HQ moves the park check to the front; infantry
    // adds the capturing goal and the APC and copter searches; an APC, copter or lander looks at
    // its own options in place of the closest target; copter and lander skip the search for a
    // lander.
    const label_case cases[] = {
        {"a tank with nothing to do", TANK, false,
         {capturing, park, attackable, low, closest, tele, bases, lnd, blocking}},
        {"the same with the HQ threatened", TANK, true,
         {park, capturing, attackable, low, closest, tele, bases, lnd, blocking}},
        {"infantry", INF, false,
         {capturing, park, attackable, low, capturable, closest, tele, apc, copter, bases, lnd, blocking}},
        {"an APC", APC, false, {capturing, park, attackable, low, "Check APC options...", tele, bases, lnd, blocking}},
        {"a transport copter", TCOPTER, false,
         {capturing, park, attackable, low, "Check T_Copter options...", tele, bases, blocking}},
        {"a lander", LANDER, false, {capturing, park, attackable, low, "Check Lander options...", tele, bases, blocking}},
        {"a carrier of no known kind runs no transport check", ODDCARRIER, false,
         {capturing, park, attackable, low, tele, bases, lnd, blocking}},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // No building, teleport or second unit is drawn, so the lists show what runs when there is
        // nothing to find.
        draw({c.type == LANDER ? "~~~~~~~~" : "........", "........"});
        _unit* u = place(0, c.type, 3, 0);
        // The capital is still NO_LOC from SetUp, so the flag alone changes the order of the
        // checks.
        HQ_threat = c.threat;
        // Empties the log just before the deliberation, or the labels of the previous row would be
        // read along with this one's.
        ostdebug("-CLEAR-");
        decide(u);
        EXPECT_EQ(check_lines(), c.labels);
    }
}

TEST_F(Choices, TheLogEndsWithTheResults) {
    draw({"........", "........", "..2....."});
    ostdebug("-CLEAR-");
    decide(place(0, INF, 0, 2));
    std::ifstream in("ostdebug.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const std::vector<std::string> head = {"AI thought:", "Infantry", "Current location:", "0", "2"};
    // Guards the iterators below: begin() + 5 on a shorter log would run past its end.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), head);
    // Each slot is logged as type, x and y on lines of their own. The move to (2,2) gives 0, 2, 2,
    // and an empty slot gives -1 three times.
    const std::vector<std::string> tail = {"Done thinking for this unit", "Results:", "action[0]:", "0", "2", "2",
                                           "action[1]:", "-1", "-1", "-1", "action[2]:", "-1", "-1", "-1"};
    ASSERT_GE(lines.size(), tail.size());
    // The size is unsigned, so it is made a long before it is subtracted from the end.
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(tail.size()), lines.end()), tail);
}

// ---------------------------------------------------------------------------
// Mended faults

TEST_F(Choices, AUnitThatCarriesItselfWithAMoveOfNothingDoesNotDivideByIt) {
    // Redefines the crate with the capacity and load type of the APC, so that the search for a
    // carrier near the unit can come upon the unit itself.
    kind(ODDCARRIER, "Walking crate", 3, 0, 0, -1, 100, 10);
    carrier(ODDCARRIER, 1, 1);
    draw({"...................2"});
    _unit* u = place(0, ODDCARRIER, 0, 0);
    u->move = 0;
    pathmap_for(u);
    // check_convenient_APC is called directly, without a deliberation before it, so the test
    // supplies the path map and the planned move: standing still, with the goal 19 tiles away.
    set_action(0, AI_MOVE, _loc{0, 0}, _loc{19, 0});
    check_convenient_APC(u);
    // The planned move is unchanged and no boarding was added behind it.
    EXPECT_EQ(text(action[0]), "0@(0,0)");
    EXPECT_EQ(text(action[1]), "none");
}

// The only HQ drawn belongs to player 1. An enemy tank stands right beside player 0's, yet with no
// capital there is nothing for it to threaten.
TEST_F(Choices, WithoutAnHqThereIsNoCapitalToGuardOrThreaten) {
    draw({"h.......", "........", "........"});
    _unit* tank = place(0, TANK, 1, 1);
    place(1, TANK, 0, 1);
    capital = find_capital(0);
    EXPECT_EQ(text(capital), "(-1,-1)");
    EXPECT_FALSE(enemy_threat(0));
    HQ_threat = true;
    EXPECT_EQ(text(decide(tank).action[1]), "none") << "no stay on an HQ it hasn't got";
}

struct threat_case {
    const char* what;
    std::vector<std::string> map;
    int x, y;  // the enemy tank
    bool threat;
};

// The tank's move is 6, so the limit is 8 tiles of walking. In the last row it is 3 tiles from the
// HQ, but walls close off the corner: the way there counts, not the straight distance.
TEST_F(Choices, TheHqIsThreatenedByAnEnemyWithinItsMoveAndTwo) {
    const threat_case cases[] = {
        {"eight tiles away: move six and two", {"H........."}, 8, 0, true},
        {"nine tiles away", {"H........."}, 9, 0, false},
        {"behind a wall", {"H#........", "##........"}, 3, 0, false},
    };
    for (const threat_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        draw(c.map);
        place(1, TANK, c.x, c.y);
        capital = find_capital(0);
        EXPECT_EQ(enemy_threat(0), c.threat);
    }
    // The h at (6,1) comes later in row order than both of player 0's HQs, but it is player 1's
    // and must be passed over.
    SetUp();
    draw({"H.....H...", "......h..."});
    EXPECT_EQ(text(find_capital(0)), "(6,0)") << "the last of the player's HQs in row order";
}

}  // namespace
}  // namespace aitest
