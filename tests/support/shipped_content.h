// The shipped settings file and maps, copied into the test's own folder and
// read as the game reads them at start-up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "core/ostrel.h"
#include "platform/alleg.h"
#include "platform/ol.h"

// Call with ASSERT_NO_FATAL_FAILURE; root is the source tree.
inline void use_shipped_content(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    fs::create_directories("data");
    fs::copy_file(root / "data/ostrel.ini", "data/ostrel.ini");
    fs::copy(root / "maps", "maps");
    alleg::set_config_file("data/ostrel.ini");
    load_army_settings();
    load_unit_settings();
    ASSERT_GT(NUM_UNITS, 0);
}
