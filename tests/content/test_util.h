// Helpers shared by the content tests.
#pragma once

#include <filesystem>
#include <string>

#include "content.h"
#include "testdir.h"

namespace content_test {

// The source tree's root, from QV_SOURCE_DIR.
inline const std::filesystem::path kRoot = QV_SOURCE_DIR;

// Gives each problem its own indented line; no problems give an empty string.
inline std::string joined(const mapgen::Problems& problems) {
    std::string out;
    for (const auto& p : problems) out += "  " + p + "\n";
    return out;
}

// Reports no failure itself: the text starts empty.
inline std::string read_text(const std::filesystem::path& path) {
    std::string text;
    mapgen::read_file(path, text);
    return text;
}

}  // namespace content_test
