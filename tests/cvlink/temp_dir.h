// Runs a test inside a fresh temporary folder of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class InTempDir {
public:
    InTempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "cvlink_test_XXXXXX").string();
        // mkdtemp replaces the X's inside templ itself, so templ names the folder only after it
        // succeeded.
        if (mkdtemp(templ.data())) path = templ;
        old = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~InTempDir() {
        // Step out before the folder is removed.
        std::filesystem::current_path(old);
        std::error_code ec;
        // The error_code form reports a failure without throwing from the destructor.
        std::filesystem::remove_all(path, ec);
    }
    InTempDir(const InTempDir&) = delete;
    InTempDir& operator=(const InTempDir&) = delete;

    std::filesystem::path path;

private:
    std::filesystem::path old;
};
