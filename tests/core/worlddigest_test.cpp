/*
 * Checks that the world digest changes with the state the rules read and stays the same for state
 * that is only drawn or belongs to one machine. SetUp() builds a small known world in the global
 * worldmap, player, game and gameoptions. Both table tests take a digest of it, then for each case
 * build the world again, change one thing and compare. The cases share those globals, so the
 * rebuild is what keeps them apart. The last test covers the turn numbers in the log.
 */
#include "core/worlddigest.h"

#include <cmath>
#include <functional>
#include <regex>

#include "core/logic.h"

#include "world_fixture.h"

namespace {

// Two players with a few units, an APC carrying an infantry, and some owned tiles.
class Digest : public world::World {
protected:
    // Also called by hand from the table tests, so it must put back whatever a case may have
    // changed.
    void SetUp() override {
        World::SetUp();
        worldmap.l = 6;
        worldmap.h = 5;
        // Leaves players 0 and 1 in the game; the cases below rely on 2 and 3 being out of it.
        player[2].playing = player[3].playing = false;
        tank_ = place(0, world::TANK, 1, 1);
        apc_ = place(1, world::APC, 4, 3);
        // With room for one, load[0] counts and load[1] is past the capacity; the two tables use
        // one slot each.
        unitstats[world::APC].loadcapacity = 1;
        _loadedunit& cargo = player[1].unit[apc_].load[0];
        cargo.loaded = 1;
        cargo.type = world::INFANTRY;
        // Not a whole number, so the case that sets 7.0 shows that the fraction counts too.
        cargo.health = 7.5f;
        place(1, world::INFANTRY, 2, 4);
        // Opposite corners of the 6 by 5 map, its first and last tiles.
        worldmap.tile[0][0].owner = 0;
        worldmap.tile[5][4].owner = 1;
        // Known values here make sure that the cases setting 2, 7 and 9000 really change
        // something.
        game->techlevel = 3;
        game->cashturns = 10;
        gameoptions.funding = 4000;
    }

    // Creates a unit for player p and returns its slot. The tile gets p * 100 + slot, so player
    // 1's slot 0 is 100; slots must stay below 100, or slot 100 of player 0 would read the same.
    static int place(int p, int type, int x, int y) {
        const int s = player[p].create_unit(type, x, y, p);
        worldmap.tile[x][y].unit = short(p * 100 + s);
        return s;
    }

    // Slots, not pointers. The cases capture this and look the slots up when they run, after the
    // rebuild.
    int tank_ = -1, apc_ = -1;
};

TEST_F(Digest, TheSameWorldGivesTheSameDigestAndItsTextIsSixteenHexDigits) {
    const uint64_t d = world_digest();
    EXPECT_EQ(world_digest(), d);
    // regex_match() must match the whole text, so a shorter or longer one fails. The next check
    // shows that small numbers are padded with zeros.
    EXPECT_TRUE(std::regex_match(digest_text(d), std::regex("[0-9a-f]{16}")));
    EXPECT_EQ(digest_text(0x1a), "000000000000001a");
}

// Every field a rule reads changes the digest.
TEST_F(Digest, EachFieldARuleReadsChangesIt) {
    const struct {
        const char* field;
        std::function<void()> change;
    } cases[] = {
        {"unit exists", [] { player[0].unit[1].exists = 1; }},
        {"unit type", [this] { player[0].unit[tank_].type = world::ARTILLERY; }},
        {"unit tilex", [this] { player[0].unit[tank_].tilex = 2; }},
        {"unit tiley", [this] { player[0].unit[tank_].tiley = 2; }},
        {"unit ready", [this] { player[0].unit[tank_].ready = !player[0].unit[tank_].ready; }},
        {"unit owner", [this] { player[0].unit[tank_].owner = 2; }},
        {"unit number", [this] { player[0].unit[tank_].number = 7; }},
        {"unit health, a little", [this] { player[0].unit[tank_].health = std::nextafter(10.0f, 0.0f); }},
        {"cargo loaded", [this] { player[1].unit[apc_].load[0].loaded = 0; }},
        {"cargo type", [this] { player[1].unit[apc_].load[0].type = world::TANK; }},
        {"cargo health", [this] { player[1].unit[apc_].load[0].health = 7.0f; }},
        {"sub-cargo aboard", [this] {
             // The slot has to be marked loaded for its type and health to count; the next test
             // changes one that isn't.
             _subload& s = player[1].unit[apc_].load[0].subload[1];
             s.loaded = 1;
             s.type = world::INFANTRY;
             s.health = 3;
         }},
        {"a player joins", [] { player[2].playing = true; }},
        {"a player leaves", [] { player[1].playing = false; }},
        {"unit map", [] { worldmap.tile[3][3].unit = 1; }},
        {"owner map", [] { worldmap.tile[3][3].owner = 0; }},
        {"map size", [] { worldmap.l = 7; }},
        {"whose turn", [] { game->pturn = 1; }},
        {"tech level", [] { game->techlevel = 2; }},
        {"derrick lifetime", [] { game->cashturns = 7; }},
        {"funds per building", [] { gameoptions.funding = 9000; }},
        {"a player's cash", [] { player[1].cash += 1; }},
        {"a player's team", [] { player[1].team = 4; }},
        {"a player's army", [] { player[1].number = 2; }},
        {"unit can move", [this] { player[0].unit[tank_].canmove = !player[0].unit[tank_].canmove; }},
        {"unit attack delay", [this] { player[0].unit[tank_].attackdelay = 2; }},
        {"unit move", [this] { player[0].unit[tank_].move = 9; }},
        {"unit range", [this] { player[0].unit[tank_].rangemax = 9; }},
        {"unit attack", [this] { player[0].unit[tank_].attack[2] = 77; }},
        {"unit resist", [this] { player[0].unit[tank_].resist[1] = 77; }},
        {"unit price", [this] { player[0].unit[tank_].price = 1; }},
        {"tile type", [] { worldmap.tile[3][3].change_type(TILES_BUILDINGS, 1); }},
        {"tile burning", [] { worldmap.tile[3][3].burning = true; }},
        {"tile fire age", [] { worldmap.tile[3][3].burnedfor = 3; }},
        {"derrick age", [] { worldmap.tile[3][3].turnsused = 3; }},
    };
    const uint64_t before = world_digest();
    for (const auto& c : cases) {
        // Without a fresh world the changes of earlier cases could still be there, and a field the
        // digest ignores would pass unnoticed.
        SetUp();
        c.change();
        EXPECT_NE(world_digest(), before) << c.field;
    }
}

// What is only drawn, or each machine's own, may differ between the machines of one game.
TEST_F(Digest, WhatNoRuleReadsDoesNotChangeIt) {
    const struct {
        const char* field;
        std::function<void()> change;
    } cases[] = {
        {"pixel position and frame", [this] {
             player[0].unit[tank_].x = 99;
             player[0].unit[tank_].frame = 3;
         }},
        {"a path map", [] { worldmap.tile[2][2].step = 5; }},
        {"units of a player not playing", [] {
             // The unit exists and has a place, but its owner isn't playing, so it is left out.
             player[3].unit[0].exists = 1;
             player[3].unit[0].tilex = 3;
         }},
        {"cargo slot past the carrier's capacity", [this] { player[1].unit[apc_].load[1].type = world::TANK; }},
        {"sub-cargo not aboard", [this] { player[1].unit[apc_].load[0].subload[0].health = 4; }},
        {"a tile outside the map", [] { worldmap.tile[10][10].owner = 2; }},
        {"health -0 for 0", [this] { player[0].unit[tank_].health = 0.0f; }},
        {"a controller: each machine plays its own seat", [] { player[1].controller = 2; }},
        {"statistics, only shown", [] { player[1].stats.raised = 5000; }},
        {"a tile's drawing", [] {
             worldmap.tile[3][3].animframe = 2;
             worldmap.tile[3][3].oldset = 4;
         }},
        {"what an empty slot was left with", [] {
             // This slot was never filled and exists isn't set, so the leftovers in it must not
             // count.
             player[0].unit[7].number = 7;
             player[0].unit[7].ready = 1;
             player[0].unit[7].tilex = 4;
         }},
    };
    // Minus zero equals zero in comparisons but has another bit pattern, so a digest of the raw
    // bits would tell them apart. The starting digest is taken with minus zero, and one case sets
    // plain zero.
    player[0].unit[tank_].health = -0.0f;
    const uint64_t before = world_digest();
    for (const auto& c : cases) {
        SetUp();
        // The rebuild gave the tank its usual health again, so minus zero has to be put back
        // before the comparison.
        player[0].unit[tank_].health = -0.0f;
        c.change();
        EXPECT_EQ(world_digest(), before) << c.field;
    }
}

TEST_F(Digest, EachLoggedLineCountsTheTurnFromTheLastReset) {
    reset_turn_digests();
    // Captured and dropped, to keep the log out of the test's output; the file is what gets
    // checked.
    testing::internal::CaptureStderr();
    log_turn_digest();
    log_turn_digest();
    reset_turn_digests();
    log_turn_digest();
    testing::internal::GetCapturedStderr();
    // Nothing changes the world in between, so one digest taken afterwards fits all three lines.
    const std::string d = digest_text(world_digest());
    EXPECT_EQ(read_file("ostdebug.txt"), "World digest, turn 1: " + d + "\nWorld digest, turn 2: " + d +
                                             "\nWorld digest, turn 1: " + d + "\n");
}

}  // namespace
