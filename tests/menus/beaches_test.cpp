// Beach groups and teleports, rebuilt from the map at every game start.
#include "front_end.h"

namespace menustest {
namespace {

// The hundreds give the tile type and the last two digits the variant: 404 becomes change_type(4,
// 4). SHOAL + 24 still joins a group while 325, one higher, is the cliff that splits it.
enum { SHOAL = 300, SHOAL_CLIFF = 325, SHIPYARD = 404, TELEPORT = 600, DEPLOYED = 601 };

// The expected lists are compared in order, so groups must stand in the order they are found and
// tiles in the order they are visited.
struct BeachCase {
    const char* what;
    std::vector<std::pair<_loc, int>> tiles;
    std::vector<std::vector<std::pair<int, int>>> groups;
    std::vector<std::pair<int, int>> teleports;
};

class Beaches : public FrontEnd, public ::testing::WithParamInterface<BeachCase> {};

TEST_P(Beaches, GroupsInScanAndDepthFirstOrder) {
    const BeachCase& c = GetParam();
    for (const auto& t : c.tiles) worldmap.tile[t.first.x][t.first.y].change_type(t.second / 100, t.second % 100);
    // Tile (9, 9) is in none of the cases, so a function that added to the old list without
    // clearing it would fail each of them.
    beaches = {_connectedlocs{{_loc{9, 9}}}};  // left from an earlier game
    teleports = {_loc{9, 9}};
    get_connected_beaches();
    get_teleports();
    std::vector<std::vector<std::pair<int, int>>> groups;
    for (const _connectedlocs& g : beaches) {
        groups.emplace_back();
        for (const _loc& l : g.loc) groups.back().push_back({l.x, l.y});
    }
    EXPECT_EQ(groups, c.groups);
    std::vector<std::pair<int, int>> tp;
    for (const _loc& l : teleports) tp.push_back({l.x, l.y});
    EXPECT_EQ(tp, c.teleports);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Beaches,
    ::testing::Values(
        BeachCase{"none", {}, {}, {}},
        // A square: east to (1,0), down to (1,1), only then west to (0,1).
        BeachCase{"depth first",
                  {{{0, 0}, SHOAL}, {{1, 0}, SHOAL + 3}, {{0, 1}, SHOAL + 24}, {{1, 1}, SHOAL}},
                  {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                  {}},
        BeachCase{"a cliff splits", {{{0, 0}, SHOAL}, {{1, 0}, SHOAL_CLIFF}, {{2, 0}, SHOAL}}, {{{0, 0}}, {{2, 0}}}, {}},
        BeachCase{"corners don't join", {{{0, 0}, SHOAL}, {{1, 1}, SHOAL}}, {{{0, 0}}, {{1, 1}}}, {}},
        BeachCase{"a shipyard joins", {{{5, 5}, SHOAL}, {{6, 5}, SHIPYARD}}, {{{5, 5}, {6, 5}}}, {}},
        BeachCase{"teleports", {{{3, 1}, TELEPORT}, {{1, 2}, TELEPORT}, {{2, 2}, DEPLOYED}}, {}, {{3, 1}, {1, 2}}}),
    [](const ::testing::TestParamInfo<BeachCase>& i) {
        // Names of parameterised tests may hold letters, digits and underscores, so "corners don't
        // join" becomes "corners_don_t_join". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n = i.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

}  // namespace
}  // namespace menustest
