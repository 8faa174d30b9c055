// The checks catch what would spoil a game: each case breaks one rule in a
// shipped file and expects the checks to name it.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "plan.h"
#include "test_util.h"

using namespace content_test;
using mapgen::MapData;
using mapgen::Rules;
using mapgen::StartUnit;
using mapgen::Tile;

namespace {

// Each test starts from rules read out of the tree and a Ford map that has just passed check_map
// without a problem. Tests break a copy of something good, so a problem that turns up afterwards
// comes from the change and not from the starting data.
class Checks : public ::testing::Test {
protected:
    void SetUp() override {
        mapgen::Problems p;
        // A failed assertion in SetUp keeps the test body from running, so no case works on
        // half-loaded rules or an empty map.
        ASSERT_TRUE(mapgen::load_tree_rules(kRoot, ini_, rules_, p)) << joined(p);
        ASSERT_TRUE(mapgen::read_map(read_text(kRoot / "maps/Ford.map"), ford_, p)) << joined(p);
        // read_map is handed the text alone, so the name has to be set by hand.
        ford_.name = "Ford";
        ASSERT_TRUE(mapgen::check_map(ford_, rules_).empty());
    }

    // The first tile that passes the test.
    static std::pair<int, int> find(const MapData& m, const std::function<bool(const Tile&)>& test) {
        // Rows are searched from the top and each row from the left, so the same map gives the
        // same tile every time. Callers index the map with the result straight away, so the map
        // must hold a matching tile; (-1, -1) is no tile.
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.l; ++x)
                if (test(m.at(x, y))) return {x, y};
        return {-1, -1};
    }
    // The player's first unit goes to the tile.
    static void move_first_unit_of(MapData& m, int player, std::pair<int, int> at) {
        // If the player has no unit, nothing moves and the map stays as it was.
        for (StartUnit& u : m.units)
            if (u.player == player) {
                std::tie(u.x, u.y) = at;
                return;
            }
    }
    // A tile counts as free when its value is 3, plain land, and no unit stands on it. The units
    // are searched on every call, so a unit added a moment ago already blocks its tile.
    static bool free_plain(const MapData& m, int x, int y) {
        if (m.at(x, y).value() != 3) return false;
        for (const StartUnit& u : m.units)
            if (u.x == x && u.y == y) return false;
        return true;
    }
public:
    // Public because the case lambdas reach it through a Checks reference, and a derived test
    // class may not use a protected member that way. The result refers into m.units, so adding
    // units to the map can invalidate it.
    StartUnit& unit_of_type(MapData& m, const char* type) {
        for (StartUnit& u : m.units)
            if (u.type == rules_.type_index(type)) return u;
        // The fatal gtest macros need a function returning void. This one records the failure and
        // goes on with the first unit, so the map must have at least one.
        ADD_FAILURE() << "no " << type;
        return m.units.front();
    }

protected:
    mapgen::IniFile ini_;
    Rules rules_;
    MapData ford_;
};

// Looks for a part of a message, so a case can leave out names and positions. Further problems
// beside the expected one do no harm.
bool mentions(const mapgen::Problems& problems, const std::string& text) {
    for (const auto& p : problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(Checks, ShippedMapsReadAndWriteBackUnchanged) {
    for (const auto& [name, text] : mapgen::shipped_files(kRoot)) {
        // The length test must come first: for a name shorter than four characters the subtraction
        // would wrap round and compare would throw. Names with another ending, such as profiles,
        // are passed over.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".map") != 0) continue;
        MapData m;
        mapgen::Problems p;
        ASSERT_TRUE(mapgen::read_map(text, m, p)) << name << joined(p);
        // Comparing inside EXPECT_TRUE reports the name of the map, where EXPECT_EQ would print
        // both whole texts.
        EXPECT_TRUE(mapgen::write_map(m) == text) << name;
    }
}

TEST_F(Checks, BrokenMapsAreRefused) {
    struct Case {
        const char* what;
        // Gets the fixture, for lookups that need the rules, and the copy of the map to spoil.
        std::function<void(Checks&, MapData&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"a tank on a river",
         [](Checks& c, MapData& m) {
             auto [x, y] = find(m, [](const Tile& t) { return t.set == mapgen::kRiver; });
             StartUnit& u = c.unit_of_type(m, "Light_Tank");
             u.x = x;
             u.y = y;
         },
         "stands where its move type cannot go"},
        {"51 units for one player",
         [](Checks&, MapData& m) {
             int n = 0;
             // The comparison adds 1 for each unit of player 0, the first player.
             for (const StartUnit& u : m.units) n += u.player == 0;
             // Both loops stop once n reaches 51, one more than allowed. With 10 units at the
             // start, 41 are added. Each goes to a free plain tile, so the new units break neither
             // the rule on shared tiles nor the one on terrain.
             for (int y = 0; y < m.h && n <= 50; ++y)
                 for (int x = 0; x < m.l && n <= 50; ++x)
                     if (free_plain(m, x, y)) {
                         m.units.push_back({x, y, 0, 0});
                         ++n;
                     }
         },
         "has more than 50 units"},
        {"player 2 without an HQ",
         [](Checks&, MapData& m) {
             // Owners count from 0 in the map data but from 1 in the messages, so owner 1 is the
             // "Player 2" of the expected text.
             auto [x, y] = find(m, [](const Tile& t) { return t.is_building(mapgen::kHQ) && t.owner == 1; });
             m.at(x, y) = Tile{};
         },
         "map check: Player 2 has no HQ"},
        {"an HQ for a third player",
         [](Checks&, MapData& m) {
             // Ford has HQs for owners 0 and 1. One more for owner 2 makes the HQs speak of three
             // players.
             auto [x, y] = find(m, [](const Tile& t) { return t.value() == 3; });
             m.at(x, y) = Tile{mapgen::kBuilding, mapgen::kHQ, 2};
         },
         "the HQs make it a 3-player map"},
        {"a factory of a player who does not play",
         [](Checks&, MapData& m) {
             // The HQs still make it a two-player map, so the owners in range are 0 and 1, and 2
             // is the first one beyond them.
             auto [x, y] = find(m, [](const Tile& t) { return t.is_building(mapgen::kFactory); });
             m.at(x, y).owner = 2;
         },
         "has an owner out of range"},
        {"an owner on plain land",
         [](Checks&, MapData& m) {
             // An owner of -1 means nobody, so 0 is already a real owner, the first player.
             auto [x, y] = find(m, [](const Tile& t) { return t.value() == 3; });
             m.at(x, y).owner = 0;
         },
         "is no building but has an owner"},
        {"a derrick owned but not held",
         [](Checks&, MapData& m) {
             auto [x, y] = find(m, [](const Tile& t) { return t.is_building(mapgen::kDerrick); });
             m.at(x, y).owner = 0;
         },
         "is owned but not held"},
        {"a tile number without a picture",
         [](Checks&, MapData& m) {
             // A tile's value is its set times 100 plus its number. Rivers are set 1, so number 16
             // gives the 116 in the message.
             auto [x, y] = find(m, [](const Tile& t) { return t.set == mapgen::kRiver; });
             m.at(x, y).number = 16;
         },
         "unknown tile value 116"},
        {"a unit of a player who does not play",
         [](Checks&, MapData& m) { m.units.front().player = 2; },
         "who does not play"},
        {"two units on one tile",
         [](Checks&, MapData& m) {
             // Both units keep their owner and type; the second one takes over the position of the
             // first.
             m.units[1].x = m.units[0].x;
             m.units[1].y = m.units[0].y;
         },
         "shares its tile"},
        {"a unit on the other player's HQ",
         [](Checks&, MapData& m) {
             move_first_unit_of(m, 0, find(m, [](const Tile& t) {
                 return t.is_building(mapgen::kHQ) && t.owner == 1;
             }));
         },
         "stands on a building of another player"},
        {"a unit of the second player on the first player's factory",
         [](Checks&, MapData& m) {
             // The same rule as in the case before with the players swapped, and with a factory in
             // place of the HQ.
             move_first_unit_of(m, 1, find(m, [](const Tile& t) {
                 return t.is_building(mapgen::kFactory) && t.owner == 0;
             }));
         },
         "stands on a building of another player"},
        {"a unit on a factory nobody owns",
         [](Checks&, MapData& m) {
             // Owner -1 differs from every player, so a neutral building counts as another
             // player's too.
             move_first_unit_of(m, 0, find(m, [](const Tile& t) {
                 return t.is_building(mapgen::kFactory) && t.owner == -1;
             }));
         },
         "stands on a building of another player"},
        {"a map too narrow",
         [](Checks&, MapData& m) { m.l = 19; },
         "size outside 20..50 x 18..50"},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh copy, so the changes don't add up and the order of the cases
        // doesn't matter.
        MapData m = ford_;
        c.change(*this, m);
        mapgen::Problems p = mapgen::check_map(m, rules_);
        EXPECT_TRUE(mentions(p, c.expected)) << c.what << " gave:\n" << joined(p);
    }
}

TEST_F(Checks, BrokenProfilesAreRefused) {
    const int n = static_cast<int>(rules_.types.size());
    std::string good;
    // A profile holds two numbers for each unit type, one to a line. For 22 types that makes 44
    // lines.
    for (int i = 0; i < n; ++i) good += "5\n3\n";
    const bool needs[3] = {true, true, true};
    mapgen::Profile profile;
    mapgen::Problems p;
    ASSERT_TRUE(mapgen::read_profile(good, n, profile, p));
    EXPECT_TRUE(mapgen::check_profile(profile, rules_, "p", needs).empty());

    // A pair such as "5\n3\n" is four characters long, so cutting four off the end removes exactly
    // one.
    EXPECT_FALSE(mapgen::read_profile(good.substr(0, good.size() - 4), n, profile, p)) << "one pair short";
    EXPECT_FALSE(mapgen::read_profile(good + "5\n3\n", n, profile, p)) << "one pair too many";
    // "x\n" takes the place of the first "5\n". The number of lines stays right, so the refusal
    // can only come from the x.
    EXPECT_FALSE(mapgen::read_profile("x\n" + good.substr(2), n, profile, p)) << "not a number";

    // The refused texts were read into the same profile, so it is filled again from the good one
    // before single weights are changed.
    ASSERT_TRUE(mapgen::read_profile(good, n, profile, p));
    profile.weight[0] = 101;
    EXPECT_TRUE(mentions(mapgen::check_profile(profile, rules_, "p", needs), "weight in 0..100"));
    // Back in range, so the next check meets one broken rule and not two.
    profile.weight[0] = 5;
    // Base type 2 is the sea. With all those weights at 0 each value is still in range, but the
    // profile as a whole asks for no ship.
    for (int i = 0; i < n; ++i)
        if (rules_.types[static_cast<size_t>(i)].basetype == 2) profile.weight[static_cast<size_t>(i)] = 0;
    EXPECT_TRUE(mentions(mapgen::check_profile(profile, rules_, "p", needs), "wants no sea unit"));
}

TEST_F(Checks, BrokenSettingsFilesAreRefused) {
    struct Edit {
        const char* from;
        const char* to;
    };
    struct Case {
        std::vector<Edit> edits;
        // Without it an edit changes the first occurrence, which is enough where one wrong value
        // breaks the rule.
        bool all;  // every occurrence
        const char* expected;
    };
    // Search texts end with the line break so that "attacksound = 1" can't match the start of
    // "attacksound = 12". The case with the three isarmy flags must change every occurrence,
    // because one unit type still kept from an army would satisfy the rule. The last case brings
    // three of Pine's values, 112, 88 and -1, to 100, 100 and 0, which leaves nothing to tell it
    // from Crimson.
    const Case cases[] = {
        {{{"attacksound = 1\n", "attacksound = 22\n"}}, false, "attacksound outside 0..21"},
        {{{"attackparticle = 6\n", "attackparticle = 9\n"}}, false, "attackparticle outside 0..8"},
        {{{"move = 3\n", "move = 03\n"}}, false, "is not a plain integer"},
        {{{"techlevel = 1\n", ""}}, false, "lacks \"techlevel\""},
        {{{"techlevel = 1\n", "techlevl = 1\n"}}, false, "unknown key \"techlevl\""},
        {{{"healthdepdraw = 1\n", "healthdepdraw = 0\n"}}, false, "healthdepdraw belongs to Infantry alone"},
        {{{"unit21 = Battleship\n", "unit21 = Battleship\nunit22 = Battleship\n"}}, false, "must be 22 unit types"},
        {{{"unit3 = Scout\n", "unit3 = -\n"}}, false, "must be 22 unit types"},
        {{{"netlobby = localhost\n", "netlobby = 192.0.2.1\n"}}, false, "must be a host name"},
        {{{"mousespeed = 2\n", "mousespeed=2\n"}}, false, "not of the form"},
        {{{"sfxvolume = 50\n", "sfxvolume = 80\n"}}, false, "not the default"},
        {{{"netname = Default\n", ""}}, false, "lacks \"netname\""},
        {{{"[armies]\n", "maporder = 0\n\n[armies]\n"}}, false, "repeated"},
        {{{"cancapture = 0\n", "cancapture = 2\n"}}, false, "flags must be 0 or 1"},
        {{{"pricefraction = 115\n", "pricefraction = 151\n"}}, false, "army Cobalt: pricefraction outside 50..150"},
        {{{"pricefraction = 88\n", "pricefraction = 49\n"}}, false, "army Pine: pricefraction outside 50..150"},
        {{{"isarmy1 = 0\n", "isarmy1 = 1\n"}, {"isarmy2 = 0\n", "isarmy2 = 1\n"}, {"isarmy3 = 0\n", "isarmy3 = 1\n"}},
         true,
         "no unit type is kept from some army"},
        {{{"attackfraction_BULLET = 112\n", "attackfraction_BULLET = 100\n"},
          {"pricefraction = 88\nmovemod = -1\n", "pricefraction = 100\nmovemod = 0\n"}},
         false,
         "Pine: has the same modifiers as Crimson"},
    };
    const std::string shipped = read_text(kRoot / mapgen::kIniPath);
    for (const Case& c : cases) {
        std::string text = shipped;
        for (const Edit& e : c.edits) {
            const std::string from = e.from, to = e.to;
            size_t at = text.find(from);
            // If the shipped file changes and the text to replace is gone, the test stops here and
            // names it, instead of running the checks on an unbroken file.
            ASSERT_NE(at, std::string::npos) << from;
            do {
                text.replace(at, from.size(), to);
                // The search goes on behind the inserted text. Some replacements contain their own
                // search text, as the one for "[armies]" does, and would otherwise be found again.
                at = text.find(from, at + to.size());
            } while (c.all && at != std::string::npos);
        }
        // Parsing, loading and both checks add to one list, because the cases break rules at
        // different stages: a missing space is a matter of form, a price fraction of 151 one of
        // range.
        mapgen::Problems p;
        mapgen::IniFile ini = mapgen::IniFile::parse(text, p);
        Rules rules = mapgen::load_rules(ini, p);
        for (const auto& q : mapgen::check_settings(ini)) p.push_back(q);
        for (const auto& q : mapgen::check_rules(rules)) p.push_back(q);
        EXPECT_TRUE(mentions(p, c.expected)) << c.edits[0].from << " gave:\n" << joined(p);
    }
}

TEST_F(Checks, PlansJoinTilesToTheirNeighbours) {
    // A river running south under a bridge, a road across it, and a beach
    // with land to its west and north.
    std::string grid;
    // The grid is 20 by 18, the smallest size the map check allows. Rows count from the top, and
    // the string index is the x used in the expectations below.
    for (int y = 0; y < 18; ++y) {
        std::string row(20, '.');
        // The river fills column 10 in every row but row 5, which is replaced as a whole and has
        // the bridge '#' there.
        row[10] = '~';
        if (y == 5) row = "..1====F==#=.......2";
        // Row 12 has beach at x 15 and sea from 16 to 19, with land above and beach below in row
        // 13. So (15, 13) has beach to its north and east and meets the sea at (16, 12) alone.
        if (y == 12) row.replace(15, 5, "bwwww");
        if (y == 13) row.replace(15, 5, "bbbbb");
        // Shallows turning round a beach corner.
        if (y == 1) row.replace(16, 3, "boo");
        if (y == 2 || y == 3) row.replace(16, 3, "oww");
        // Rows 8 to 10 surround the sea tile (16, 9): land at (15, 8) to the north-west, shallows
        // at (17, 10) to the south-east.
        if (y == 8) row.replace(14, 5, "..bww");
        if (y == 9) row.replace(14, 5, ".bwww");
        if (y == 10) row.replace(14, 5, ".wwow");
        // Shallows off a beach, the sea beyond them.
        if (y == 15) row.replace(14, 6, "bbbbbb");
        // Row 16 runs from sand through shallows at x 16 and 17 to the sea at 18, so (17, 16) is
        // the north-west corner of the sea tile (18, 17).
        if (y == 16) row.replace(14, 6, "bbooww");
        if (y == 17) row.replace(14, 6, "bbwwww");
        grid += row + "\n";
    }
    std::string plan = "players 2\ngrid\n" + grid + "end\nunits\n 1 Infantry 0 0\n 2 Infantry 19 0\nend\nai\n";
    // The ai block must list every unit type, so its lines are built from the rules and stay
    // complete when types are added.
    for (const auto& t : rules_.types) plan += " " + t.section + " 1 1\n";
    plan += "end\n";
    mapgen::Plan out;
    mapgen::Problems p;
    ASSERT_TRUE(mapgen::parse_plan("Joins", plan, rules_, out, p)) << joined(p);
    const MapData& m = out.map;
    // Sides count 1 north, 2 east, 4 south, 8 west.
    EXPECT_EQ(m.at(10, 0).value(), 100 + 1 + 4);  // runs south and off the top edge
    EXPECT_EQ(m.at(10, 4).value(), 100 + 1 + 4);  // runs on under the bridge
    EXPECT_EQ(m.at(10, 5).value(), 14);           // bridge carrying the road east-west
    EXPECT_EQ(m.at(4, 5).value(), 0);             // road east-west
    EXPECT_EQ(m.at(11, 5).value(), 19);           // road ending to the west
    // Set 4, buildings, with number 2. The road passes through the factory, which keeps its own
    // picture.
    EXPECT_EQ(m.at(7, 5).value(), 402);           // the neutral factory on the road
    EXPECT_EQ(m.at(16, 12).value(), 200 + 2);     // sea with land to the north
    EXPECT_EQ(m.at(15, 12).value(), 300 + 2);     // beach with the sea to the east
    EXPECT_EQ(m.at(17, 13).value(), 300 + 1);     // beach with the sea to the north
    EXPECT_EQ(m.at(15, 13).value(), 300 + 16);    // beach with the sea only at its north-east corner
    EXPECT_EQ(m.at(16, 16).value(), 300 + 34);    // shallows with sand to the north and west
    EXPECT_EQ(m.at(17, 16).value(), 300 + 26);    // shallows with sand to the north
    EXPECT_EQ(m.at(15, 16).value(), 300 + 17);    // beach: the shallows draw their own shore, the sea shows at a corner
    EXPECT_EQ(m.at(16, 17).value(), 200 + 36);    // sea fading into shallows to the north
    EXPECT_EQ(m.at(18, 16).value(), 200 + 54);    // ... to the west
    EXPECT_EQ(m.at(18, 17).value(), 200 + 28);    // ... only at the north-west corner
    EXPECT_EQ(m.at(16, 9).value(), 200 + 77);     // land at the north-west corner, shallows at the south-east
    EXPECT_EQ(m.at(17, 2).value(), 200 + 82);     // shallows north and west, their shore rounding the corner between
    EXPECT_EQ(m.at(16, 1).value(), 300);          // so the beach in that corner shows no water
    // The plan writes players as 1 and 2, the map stores them as 0 and 1.
    EXPECT_EQ(m.at(2, 5).owner, 0);
    EXPECT_EQ(m.at(19, 5).owner, 1);
}

TEST_F(Checks, BrokenPlansAreRefused) {
    const std::string ford = read_text(kRoot / "tools/mapgen/plans/Ford.txt");
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    // The first two cases edit the same row of 20 characters. One shortens it to 19; the other
    // swaps its last character, so the length stays right and the legend is what fails.
    const Case cases[] = {
        {"T.1a...^.......D..T.\n", "T.1a...^.......D..T\n", "grid rows differ in length"},
        {"T.1a...^.......D..T.\n", "T.1a...^.......D..T?\n", "'?' is not in the legend"},
        {"  Battleship          0  0\n", "", "the ai block lacks Battleship"},
        {"  1 Mechanic", "  1 Mechanik", "expected \"<player 1..4>"},
        {"  a factory 1\n", "  a factory 5\n", "owner is 1..4 or -"},
    };
    for (const Case& c : cases) {
        std::string text = ford;
        size_t at = text.find(c.from);
        // Makes sure the plan still holds the text, since an edit that finds nothing would leave a
        // valid plan.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        mapgen::Plan plan;
        mapgen::Problems p;
        // Both are required: the parser has to refuse the plan and give the right reason for it.
        EXPECT_FALSE(mapgen::parse_plan("Ford", text, rules_, plan, p)) << c.from;
        EXPECT_TRUE(mentions(p, c.expected)) << c.from << " gave:\n" << joined(p);
    }
}
