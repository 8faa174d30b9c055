// The settings file through Allegro's own configuration routines: it reads
// every value as the content checks do, and writing the settings back at
// shutdown changes nothing but those settings.
#include <gtest/gtest.h>

#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "test_util.h"

namespace fs = std::filesystem;
using namespace content_test;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, nullptr), 0); }
    static void TearDownTestSuite() { allegro_exit(); }

    void SetUp() override {
        ASSERT_FALSE(tmp_.path().empty());
        path_ = (tmp_.path() / "ostrel.ini").string();
        fs::copy_file(kRoot / mapgen::kIniPath, path_);
        shipped_ = read_text(path_);
        mapgen::Problems p;
        ini_ = mapgen::IniFile::parse(shipped_, p);
        ASSERT_TRUE(p.empty()) << joined(p);
        set_config_file(path_.c_str());
    }
    // Selecting another file makes Allegro write out the changed one.
    void flush() { set_config_file((tmp_.path() / "other.ini").string().c_str()); }

    TempFolder tmp_;
    std::string path_, shipped_;
    mapgen::IniFile ini_;
};

}  // namespace

TEST_F(SettingsFile, AllegroReadsWhatTheChecksRead) {
    int values = 0;
    for (const auto& section : ini_.sections())
        for (const auto& key : ini_.keys(section)) {
            const std::string& expected = *ini_.get(section, key);
            // Allegro gives an empty value as missing, so the default applies.
            const char* got = get_config_string(section.c_str(), key.c_str(), "(default)");
            EXPECT_STREQ(got, expected.empty() ? "(default)" : expected.c_str()) << section << "/" << key;
            int n = 0;
            if (mapgen::parse_int(expected, n)) {
                EXPECT_EQ(get_config_int(section.c_str(), key.c_str(), n + 1), n) << section << "/" << key;
            }
            ++values;
        }
    EXPECT_GT(values, 22 * 30);
}

TEST_F(SettingsFile, WritingTheSettingsBackKeepsEverythingElse) {
    // What shutdown writes, in its order; "netlobby" is never written.
    const std::pair<const char*, int> ints[] = {
        {"mousespeed", 3}, {"sfxvolume", 70},      {"musicvolume", 20},    {"fullscreen", 1},
        {"particles", 0},  {"maporder", 2},        {"windowedres", 1},     {"scrolldivider", 8},
        {"AIscrolldivider", 3}, {"battleanimation", 0}};
    std::string expected = shipped_;
    auto replace_value = [&expected](const std::string& key, const std::string& value) {
        size_t at = expected.find("\n" + key + " = ");
        ASSERT_NE(at, std::string::npos) << key;
        size_t end = expected.find('\n', at + 1);
        expected.replace(at + 1, end - at - 1, key + " = " + value);
    };
    for (const auto& [key, value] : ints) {
        set_config_int("ostrelsettings", key, value);
        replace_value(key, std::to_string(value));
    }
    set_config_string("ostrelsettings", "netname", "Tester");
    replace_value("netname", "Tester");
    // The file may leave the empty "lastmap" out; Allegro then adds it after
    // the section's last key.
    set_config_string("ostrelsettings", "lastmap", "(2P) Ford");
    if (ini_.get("ostrelsettings", "lastmap")) {
        replace_value("lastmap", "(2P) Ford");
    } else {
        size_t lobby = expected.find("\nnetlobby = ");
        ASSERT_NE(lobby, std::string::npos);
        expected.insert(expected.find('\n', lobby + 1) + 1, "lastmap = (2P) Ford\n");
    }
    flush();
    EXPECT_EQ(read_text(path_), expected);
}
