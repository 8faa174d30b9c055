// The shipped maps and profiles are what the plans generate, and the whole
// shipped content passes the checks.
#include <gtest/gtest.h>

#include "test_util.h"

namespace fs = std::filesystem;
using namespace content_test;

// Generates everything into an empty folder and compares it with the tree in both directions, so a
// changed, a missing and a left-over file each fail.
TEST(ShippedContent, RegeneratesToTheCommittedFiles) {
    mapgen::Files generated;
    mapgen::Problems problems = mapgen::generate(kRoot, generated);
    ASSERT_TRUE(problems.empty()) << joined(problems);

    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    problems = mapgen::write_files(tmp.path(), generated);
    ASSERT_TRUE(problems.empty()) << joined(problems);
    fs::create_directories(tmp.path() / "data");
    // The checks need the settings file beside the generated ones. copy_file throws if the target
    // exists, so the generator must not write this file itself.
    fs::copy_file(kRoot / mapgen::kIniPath, tmp.path() / mapgen::kIniPath);

    // Read back from disk instead of taken from memory, so the writing is tested too.
    mapgen::Files fresh = mapgen::shipped_files(tmp.path());
    mapgen::Files committed = mapgen::shipped_files(kRoot);
    // An empty result would mean the tree was not found.
    ASSERT_FALSE(committed.empty());
    for (const auto& [name, text] : fresh) {
        auto it = committed.find(name);
        if (it == committed.end()) ADD_FAILURE() << name << " is generated but not committed";
        else EXPECT_TRUE(it->second == text) << name << " differs from what its plan generates";
    }
    for (const auto& entry : committed)
        EXPECT_TRUE(fresh.count(entry.first)) << entry.first << " is committed but no plan makes it";

    // Runs on the fresh folder, which shows that the generated files need nothing else from the
    // tree.
    problems = mapgen::check_tree(tmp.path());
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(ShippedContent, PassesEveryCheck) {
    mapgen::Problems problems = mapgen::check_tree(kRoot);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(ShippedContent, RunTimeFoldersExist) {
    // The game writes saved games there; git keeps the folder by its marker.
    EXPECT_TRUE(fs::is_regular_file(kRoot / "saves" / ".gitkeep"));
    EXPECT_TRUE(fs::is_directory(kRoot / "maps"));
    EXPECT_TRUE(fs::is_directory(kRoot / "ai"));
}
