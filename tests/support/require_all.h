// The test command sets QV_REQUIRE_ALL=1: there a test that cannot run here
// (no display, no sound device) fails, so CI never passes on a skip. Elsewhere
// it stays a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qvtest {
inline bool require_all() {
    const char* v = std::getenv("QV_REQUIRE_ALL");
    return v && *v && std::strcmp(v, "0") != 0;
}
}  // namespace qvtest

// Skips with the reason, or fails with it under QV_REQUIRE_ALL.
#define QV_SKIP_OR_FAIL(reason)                                                \
    do {                                                                       \
        if (qvtest::require_all()) FAIL() << (reason) << " (QV_REQUIRE_ALL)"; \
        GTEST_SKIP() << (reason);                                              \
    } while (0)
