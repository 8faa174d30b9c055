// The map list: which files it lists, its three orders and its labels.
#include "front_end.h"

namespace menustest {
namespace {

struct MapFile {
    const char* name;
    const char* header;  // "l h players", or anything the reader refuses
};

struct ListCase {
    const char* what;
    // This goes straight into global.maporder: in this table 0 sorts by name, 1 by player count
    // and 2 by map area, with the name breaking ties.
    int order;
    std::vector<MapFile> files;
    std::vector<std::string> labels;
};

class MapListOrders : public FrontEnd, public ::testing::WithParamInterface<ListCase> {};

TEST_P(MapListOrders, LabelsAndOrder) {
    const ListCase& c = GetParam();
    // Made even when a case lists no files, so "none" tests an empty directory rather than a
    // missing one.
    std::filesystem::create_directories("maps");
    for (const MapFile& f : c.files) write_file(std::string("maps/") + f.name, f.header);
    global.maporder = c.order;
    refresh_maplist();
    EXPECT_EQ(maplist, c.labels);
    // Stops the test here on a mismatch, because the loop below uses one index for both lists and
    // would read past the end of the shorter one.
    ASSERT_EQ(mapnames.size(), maplist.size());
    for (size_t i = 0; i < maplist.size(); ++i) EXPECT_EQ(map_name_of(maplist[i]), mapnames[i]);
}

// In the area case 30x30 gives 900 tiles and both 20x18 maps give 360, so Alsosmall and small tie
// and their names decide. In the players case b comes before Z, which a plain byte comparison
// would turn round.
INSTANTIATE_TEST_SUITE_P(
    Table, MapListOrders,
    ::testing::Values(
        ListCase{"one", 0, {{"Duel.map", "20 18 2"}}, {"(2P) Duel"}},
        ListCase{"none", 0, {}, {}},
        ListCase{"only map files", 0, {{"Duel.ai", "1 2"}, {"notes.txt", "20 18 2"}, {"Duel.map", "20 18 2"}},
                 {"(2P) Duel"}},
        ListCase{"by name, any case", 0, {{"beta.map", "20 18 2"}, {"Alpha.map", "30 30 4"}},
                 {"(4P) Alpha", "(2P) beta"}},
        ListCase{"by players, then name",
                 1,
                 {{"A.map", "20 18 4"}, {"Z.map", "20 18 2"}, {"b.map", "20 18 2"}},
                 {"(2P) b", "(2P) Z", "(4P) A"}},
        ListCase{"by area, then name",
                 2,
                 {{"Big.map", "30 30 2"}, {"small.map", "20 18 3"}, {"Alsosmall.map", "20 18 4"}},
                 {"(4P) Alsosmall", "(3P) small", "(2P) Big"}},
        // An unread or impossible count is never shown as a number.
        ListCase{"bad headers", 0, {{"Broken.map", "twenty"}, {"Nine.map", "20 18 9"}, {"Ok.map", "20 18 2"}},
                 {"(?P) Broken", "(?P) Nine", "(2P) Ok"}},
        ListCase{"a long name", 0, {{"A name of well over twenty-five letters.map", "20 18 2"}},
                 {"(2P) A name of well over twenty-five letters"}}),
    [](const ::testing::TestParamInfo<ListCase>& i) {
        // GoogleTest takes only letters, digits and underscores in a test name, so "by name, any
        // case" becomes "by_name__any_case". Two cases must not become equal this way.
        std::string n = i.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Bad entries are never compared in orders 1 and 2: they keep their place
// until a smaller good entry takes it.
TEST_F(FrontEnd, BadEntriesStayWhereTheSelectionLeavesThem) {
    // Set by hand as bare names, so the starting order is known. Bad keeps place 0 because nothing
    // is compared with it; at place 1 Two, with 2 players, is smaller than Four and the two swap.
    maplist = {"Bad", "Four", "Two"};
    std::filesystem::create_directories("maps");
    write_file("maps/Bad.map", "x");
    write_file("maps/Four.map", "20 18 4");
    write_file("maps/Two.map", "20 18 2");
    global.maporder = 1;
    arrange_mapnames();
    EXPECT_EQ(maplist, (std::vector<std::string>{"(?P) Bad", "(2P) Two", "(4P) Four"}));
}

TEST(MapLabels, NameOfALabel) {
    EXPECT_EQ(map_name_of("(2P) Island"), "Island");
    EXPECT_EQ(map_name_of("(?P) Island"), "Island");
    // A text without the player prefix gives an empty name, so the notice shown for an empty list
    // can't be taken for a map.
    EXPECT_EQ(map_name_of("NO MAPS FOUND!"), "");
    EXPECT_EQ(map_name_of("(2P) "), "");
}

}  // namespace
}  // namespace menustest
