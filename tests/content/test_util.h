// Helpers shared by the content tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "content.h"

namespace content_test {

inline const std::filesystem::path kRoot = QV_SOURCE_DIR;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv_content_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string joined(const mapgen::Problems& problems) {
    std::string out;
    for (const auto& p : problems) out += "  " + p + "\n";
    return out;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::string text;
    mapgen::read_file(path, text);
    return text;
}

}  // namespace content_test
