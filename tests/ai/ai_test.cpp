// The computer player's paths over a path map, and its profile files.
#include "world_fixture.h"

#include <filesystem>
#include <queue>

#include "ai/ai_path.h"
#include "ai/ai_types.h"
#include "shipped_content.h"
#include "platform/alleg.h"
#include "platform/ol.h"

namespace fs = std::filesystem;

namespace world {
namespace {

class AiPath : public World {
protected:
    // Least cost of reaching every tile from (ox, oy), entering a tile costs
    // cost[x][y]; 0 marks a tile that can't be entered.
    void build_steps(const std::vector<std::vector<int>>& cost, int ox, int oy) {
        // 999 marks a tile not reached yet, and it stays on tiles that can't be reached.
        for (int x = 0; x < worldmap.l; ++x)
            for (int y = 0; y < worldmap.h; ++y) worldmap.tile[x][y].step = 999;
        using Item = std::pair<int, std::pair<int, int>>;
        // std::greater turns the queue round, so the tile with the least cost comes out first.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        worldmap.tile[ox][oy].step = 0;
        open.push({0, {ox, oy}});
        while (!open.empty()) {
            auto [d, at] = open.top();
            open.pop();
            // A tile is queued again when a cheaper way to it is found, and the dearer entry stays
            // in the queue. It is dropped here.
            if (d > worldmap.tile[at.first][at.second].step) continue;
            const int dx[] = {1, 0, 0, -1}, dy[] = {0, 1, -1, 0};
            for (int k = 0; k < 4; ++k) {
                const int nx = at.first + dx[k], ny = at.second + dy[k];
                // The bounds come first because cost has no entries for tiles off the map.
                if (!worldmap.in_bounds(nx, ny) || cost[nx][ny] == 0) continue;
                // The price is paid on entering, so the origin's own cost is never counted and it
                // may even be 0.
                const int nd = d + cost[nx][ny];
                if (nd < worldmap.tile[nx][ny].step) {
                    worldmap.tile[nx][ny].step = short(nd);
                    open.push({nd, {nx, ny}});
                }
            }
        }
    }
};

// The map's terrain plays no part: build_steps lays down its own costs, and each path found over
// them is replayed tile by tile.
TEST_F(AiPath, WalksAreShortestPathsOnRandomMaps) {
    qv_srand(12345);
    int checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        worldmap.reset();
        worldmap.l = 3 + qv_rand() % 7;
        worldmap.h = 3 + qv_rand() % 6;
        std::vector<std::vector<int>> cost(size_t(worldmap.l), std::vector<int>(size_t(worldmap.h)));
        // About one tile in five is closed, the others cost 1 to 4. The largest map has 9 by 8
        // tiles, so no way costs more than 71 * 4 = 284, well short of the 999 for unreached
        // tiles.
        for (auto& column : cost)
            for (int& c : column) c = qv_rand() % 5 == 0 ? 0 : 1 + qv_rand() % 4;
        const int ox = qv_rand() % worldmap.l, oy = qv_rand() % worldmap.h;
        build_steps(cost, ox, oy);
        for (int tx = 0; tx < worldmap.l; ++tx)
            for (int ty = 0; ty < worldmap.h; ++ty) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << " target " << tx << "," << ty);
                const std::vector<_aipath> path = best_aipath(0, 1, ox, oy, tx, ty);
                // No way is answered by a single entry of direction -1, not by an empty path.
                if (worldmap.tile[tx][ty].step == 999) {
                    ASSERT_EQ(path.size(), 1u);
                    EXPECT_EQ(path[0].dir, -1);
                    continue;
                }
                int x = ox, y = oy, sum = 0;
                for (const _aipath& s : path) {
                    // Directions are 1 right, 2 down, 3 up and 4 left.
                    switch (s.dir) {
                    case 1: ++x; break;
                    case 2: ++y; break;
                    case 3: --y; break;
                    case 4: --x; break;
                    default: FAIL() << "direction " << s.dir;
                    }
                    // An assertion that ends the test, since the next line indexes cost with these
                    // coordinates.
                    ASSERT_TRUE(worldmap.in_bounds(x, y));
                    ASSERT_NE(cost[x][y], 0);
                    sum += cost[x][y];
                }
                EXPECT_EQ(x, tx);
                EXPECT_EQ(y, ty);
                // Several routes may be equally short, so the cost is compared and not the route.
                // Where the target is the origin the path is empty and both sides are 0.
                EXPECT_EQ(sum, worldmap.tile[tx][ty].step);
                ++checked;
            }
    }
    // Makes sure that most trials had reachable targets and the loop didn't pass on closed tiles
    // alone.
    EXPECT_GT(checked, 500);
}

TEST_F(AiPath, EnemyUnitsAreWalkedAroundAndFriendsAreNot) {
    worldmap.l = 3;
    worldmap.h = 3;
    std::vector<std::vector<int>> ones(3, std::vector<int>(3, 1));
    // The steps are laid before the units arrive and know nothing of them, so it is best_aipath
    // that has to mind the enemy.
    build_steps(ones, 0, 0);
    player[1].team = 1;
    player[2].team = 0;  // an ally of player 0
    player[1].create_unit(TANK, 1, 2, 1);
    player[2].create_unit(TANK, 2, 1, 2);
    // The goal (2,2) can be entered from (1,2), where the enemy stands, or from (2,1), where the
    // ally does. Many seeds are tried so that a choice made by chance can't come out right by
    // luck.
    for (int seed = 0; seed < 40; ++seed) {
        qv_srand(unsigned(seed));
        const std::vector<_aipath> path = best_aipath(0, 0, 0, 0, 2, 2);
        ASSERT_EQ(path.size(), 4u);
        EXPECT_EQ(path.back().dir, 2) << "the last step comes down from the ally's tile";
    }
}

TEST_F(AiPath, NoPathAnswers) {
    std::vector<std::vector<int>> ones(20, std::vector<int>(18, 1));
    build_steps(ones, 3, 3);
    // One column too far left, one too far right and one row too far down.
    for (auto t : {std::pair<int, int>{-1, 0}, {20, 0}, {0, 18}}) {
        auto path = best_aipath(0, 0, 3, 3, t.first, t.second);
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0].dir, -1);
    }
    // Empty means already there, and the lone -1 means no way; callers have to tell the two apart.
    EXPECT_TRUE(best_aipath(0, 0, 3, 3, 3, 3).empty()) << "the origin needs no step";
    // A path map built from elsewhere never leads to the origin: the walk gives up.
    auto stale = best_aipath(0, 0, 10, 10, 4, 4);
    // The steps count up from (3,3), so following them down from (4,4) ends there and not at
    // (10,10).
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].dir, -1);
}

TEST_F(AiPath, AnyUnitHere) {
    player[2].create_unit(TANK, 4, 5, 2);
    // The code is the player times 100 plus the unit's index: 2 * 100 + 0 for the first unit of
    // player 2.
    EXPECT_EQ(any_unit_here(4, 5), 200);
    EXPECT_EQ(any_unit_here(5, 5), -1);
    EXPECT_EQ(any_unit_here(-1, 5), -1);
    // A unit number is planted past the last column, so the answer must come from the bounds and
    // not from what the tile holds.
    worldmap.tile[20][0].unit = 3;  // outside the used map
    EXPECT_EQ(any_unit_here(20, 0), -1);
    EXPECT_EQ(intmax(3, 7), 7);
    EXPECT_EQ(intmax(-2, -9), -2);
}

// ---------------------------------------------------------------------------
// Profiles

class AiProfiles : public World {
protected:
    // Profiles are read by relative path, from maps/ by map name and from ai/ for presets. Both
    // profiles in memory are global, so they are blanked before and after each test.
    void SetUp() override {
        World::SetUp();
        std::filesystem::create_directories("ai");
        std::filesystem::create_directories("maps");
        defaultai = _ai_type();
        theai = _ai_type();
    }
    void TearDown() override {
        defaultai = _ai_type();
        theai = _ai_type();
        World::TearDown();
    }
    // Gives neighbouring entries different values, so a shifted or swapped one shows: with base 5
    // entry 3 has weight 8 and limit 2.
    static void fill(_ai_type& p, int base) {
        for (int i = 0; i < 30; ++i) {
            p.weight[i] = base + i;
            p.limit[i] = base - i;
        }
    }
};

TEST_F(AiProfiles, MissingProfileFallsBackToTheDefaultAndLogs) {
    fill(defaultai, 5);
    defaultai.name = "fallback";
    // load_ai takes a map's name and builds the path itself, while load_ai_from_file below takes
    // the path as it is.
    load_ai("Nowhere");
    EXPECT_EQ(theai.name, "fallback");
    EXPECT_EQ(theai.weight[3], 8);
    EXPECT_EQ(theai.limit[3], 2);
    load_ai_from_file("ai/None.ai");
    // The second failure is added after the first; the log isn't started anew.
    EXPECT_EQ(read_file("ai_error.txt"),
              "Couldn't find maps/Nowhere.ai, using default instead.\n"
              "Couldn't find ai/None.ai, using default instead.\n");
}

// A value that can't be read, and all after it, keep what was in force.
TEST_F(AiProfiles, ShortOrBrokenFilesKeepWhatWasInForce) {
    // The numbers come in pairs, weight then limit. "10\n8\n4" sets the first pair and the second
    // weight, while the second limit keeps 39. In "1 2 x 4 5 6" the x ends the reading, so the 4
    // is not taken up.
    const struct { const char* text; int w0, l0, w1, l1, rest; } cases[] = {
        {"10\n8\n", 10, 8, 41, 39, 40},
        {"10\n8\n4", 10, 8, 4, 39, 40},
        {"1 2 x 4 5 6", 1, 2, 41, 39, 40},
        {"", 40, 40, 41, 39, 40},
        {"7 7 7 7 7 7 7 7 7 7 7 7 7 7 99 99", 7, 7, 7, 7, 7},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        fill(theai, 40);  // whatever was in force before
        write_file("maps/Short.ai", c.text);
        load_ai("Short");
        EXPECT_EQ(theai.weight[0], c.w0);
        EXPECT_EQ(theai.limit[0], c.l0);
        EXPECT_EQ(theai.weight[1], c.w1);
        EXPECT_EQ(theai.limit[1], c.l1);
        // A rest of 7 stands for sevens throughout; any other value means the entries kept what
        // fill() gave them.
        for (int i = 2; i < NUM_UNITS; ++i) EXPECT_EQ(theai.weight[i], c.rest == 7 ? 7 : 40 + i) << i;
        EXPECT_EQ(theai.weight[NUM_UNITS], 40 + NUM_UNITS) << "entries past the unit types are not read";
    }
    // Only a file that can't be opened is noted.
    EXPECT_FALSE(std::filesystem::exists("ai_error.txt"));
}

// "ai/default.ai": per type two labels, the weight, a label, the limit. The
// file is outside input: what can't be read, from there on, takes 5 and 5.
TEST_F(AiProfiles, TheDefaultProfileIsReadFromItsFileOrFallsBackToFives) {
    // Writes the entries from index "from" up to n - 1. Entry 1 reads "Type1 weight: 11 limit: 1".
    auto entries = [](int n, int from = 0) {
        std::string t;
        for (int i = from; i < n; ++i)
            t += "Type" + std::to_string(i) + " weight: " + std::to_string(10 + i) + " limit: " + std::to_string(i) + "\n";
        return t;
    };
    // The longest label that is accepted and the shortest that is not.
    const std::string label29(29, 'a'), label30(30, 'a');
    const struct {
        const char* what;
        bool file;
        std::string text;
        // Entries count as a whole here: in the row with the limit beyond an int the weight before
        // it reads well, yet that type gets 5 and 5 too. Map profiles differ, as they keep a
        // weight whose limit is missing.
        int whole;  // entries read from the file; the rest are 5 and 5
        bool logged;
    } cases[] = {
        {"no file", false, "", 0, true},
        {"every type", true, entries(NUM_UNITS), NUM_UNITS, false},
        {"more than every type", true, entries(NUM_UNITS) + "x y 1 z 2\n", NUM_UNITS, false},
        {"any blanks between", true, "A b\t10\n\nc   0 " + entries(NUM_UNITS, 1), NUM_UNITS, false},
        {"two types only", true, entries(2), 2, true},
        {"an empty file", true, "", 0, true},
        {"a weight that is no number", true, entries(1) + "T w x l 1\n" + entries(NUM_UNITS, 2), 1, true},
        {"a limit beyond an int", true, "T w 1 l 99999999999\n" + entries(NUM_UNITS, 1), 0, true},
        {"a label of 29 characters", true, label29 + " w 10 l 0\n" + entries(NUM_UNITS, 1), NUM_UNITS, false},
        {"a label of 30 characters", true, label30 + " w 10 l 0\n" + entries(NUM_UNITS, 1), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files may be left from the case before, and an old log would make a quiet case look
        // noisy.
        std::filesystem::remove("ai/default.ai");
        std::filesystem::remove("ostdebug.txt");
        if (c.file) write_file("ai/default.ai", c.text);
        defaultai = _ai_type();
        defaultai.name = "kept";
        // Values that no case expects, to show that the profile in force is really replaced.
        fill(theai, 40);
        init_default_ai();
        for (int i = 0; i < NUM_UNITS; ++i) {
            // With two entries read the weights are 10 and 11, then 5 for the remaining types.
            EXPECT_EQ(defaultai.weight[i], i < c.whole ? 10 + i : 5) << i;
            EXPECT_EQ(defaultai.limit[i], i < c.whole ? i : 5) << i;
            EXPECT_EQ(theai.weight[i], defaultai.weight[i]) << "the default is put in force";
            EXPECT_EQ(theai.limit[i], defaultai.limit[i]);
        }
        EXPECT_EQ(defaultai.weight[NUM_UNITS], 0) << "entries past the unit types are not touched";
        EXPECT_EQ(theai.name, "kept");
        // A case without complaints may leave no log at all, which counts as an empty one.
        const std::string log = std::filesystem::exists("ostdebug.txt") ? read_file("ostdebug.txt") : "";
        const bool fallback = log.find("Error loading default AI file, AI will be even stupider than usual!") != std::string::npos;
        // The louder message belongs to a missing file alone. A file that is there but can't be
        // read to the end gets the other one.
        EXPECT_EQ(fallback, !c.file);
        EXPECT_EQ(fallback || log.find("ai/default.ai holds no readable entry") != std::string::npos, c.logged) << log;
    }
}

TEST_F(AiProfiles, SavedPresetsReadBack) {
    fill(theai, 20);
    save_new_aiprofile("My Preset_2");
    std::string expect;
    // Bare numbers, one to a line and without labels, unlike ai/default.ai.
    for (int i = 0; i < NUM_UNITS; ++i) expect += std::to_string(20 + i) + "\n" + std::to_string(20 - i) + "\n";
    EXPECT_EQ(read_file("ai/My Preset_2.ai"), expect);
    // Blanked first, so the values checked below can have come only from the file.
    theai = _ai_type();
    load_ai_from_file("ai/My Preset_2.ai");
    for (int i = 0; i < NUM_UNITS; ++i) {
        EXPECT_EQ(theai.weight[i], 20 + i);
        EXPECT_EQ(theai.limit[i], 20 - i);
    }
    fill(defaultai, 1);
    defaultai.name = "d";
    load_default_ai();
    EXPECT_EQ(theai.name, "d");
    // 1 + 29: the default is copied with all 30 entries, also those beyond the unit types.
    EXPECT_EQ(theai.weight[29], 30);
}

TEST_F(AiProfiles, NamesThatBecomePathsMustBePlain) {
    // A single dot inside a name is fine, as in "v1.2 (big)"; a leading dot or two in a row are
    // not.
    const struct { const char* name; bool ok; } names[] = {
        {"Balanced", true}, {"Two Words", true}, {"a-b_c9", true}, {"v1.2 (big)", true}, {"", false},
        {"../escape", false}, {"a..b", false},
        {"sub/dir", false}, {"back\\slash", false}, {".hidden", false}, {"semi;colon", false},
        {"quote\"", false}, {"tab\tname", false}};
    for (auto n : names) EXPECT_EQ(safe_profile_name(n.name), n.ok) << n.name;
    EXPECT_FALSE(safe_profile_name(std::string(65, 'a')));

    fill(theai, 3);
    // Joined to ai/ unchecked, this name would put the file beside the directory. Neither place
    // may hold one afterwards.
    save_new_aiprofile("../escape");
    EXPECT_FALSE(std::filesystem::exists("escape.ai"));
    EXPECT_TRUE(std::filesystem::is_empty("ai"));

    // Lies where maps/../secret.ai would lead. Its weight of 9 would show below if the name were
    // followed.
    write_file("secret.ai", "9 9 9 9");
    fill(defaultai, 1);
    load_ai("../secret");
    EXPECT_EQ(theai.weight[0], 1) << "refused, so the default is in force";
    // A refusal has its own wording in the log, apart from that for a file that can't be found.
    EXPECT_NE(read_file("ai_error.txt").find("Refused the AI profile of map"), std::string::npos);
}

// The profiles that ship beside the maps, read with the shipped unit types.
TEST_F(AiProfiles, ShippedProfilesRead) {
    const fs::path root = QV_SOURCE_DIR;
    std::vector<std::string> maps;
    // Takes the names from the .map files and not from the profiles, so a map that has no profile
    // beside it is noticed.
    for (const auto& e : fs::directory_iterator(root / "maps"))
        if (e.path().extension() == ".map") maps.push_back(e.path().stem().string());
    // With no maps found the loop below would pass without checking anything.
    ASSERT_FALSE(maps.empty());
    // A fatal assertion inside a helper ends only the helper, so the wrapper is needed to stop the
    // test here as well.
    ASSERT_NO_FATAL_FAILURE(use_shipped_content(root));
    for (const std::string& name : maps) {
        SCOPED_TRACE(name);
        // Blanked for each map, so that the weights of the one before can't count for it.
        theai = _ai_type();
        load_ai(name);
        int weights = 0;
        for (int t = 0; t < NUM_UNITS; ++t) weights += theai.weight[t];
        EXPECT_GT(weights, 0) << "the map's profile is read";
    }
    // Falling back to the default would have been noted in this file, so its absence covers all
    // maps at once.
    EXPECT_FALSE(fs::exists("ai_error.txt"));
}

}  // namespace
}  // namespace world
