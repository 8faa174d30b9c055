// What the library's fatal-error exit printed while fn ran.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

inline std::string fatalText(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    try {
        fn();
    } catch (int) {
    }
    return testing::internal::GetCapturedStdout();
}
