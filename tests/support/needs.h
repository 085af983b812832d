// A test that needs a part this machine or this build may lack (a library, a tool that
// tools/deps.sh installs) says so as a skip, which ctest counts and lists among the tests that did
// not run. Where every part is meant to be there (CI, once tools/deps.sh has run),
// CUBES_TESTS_REQUIRE_ALL=1 makes that skip a failure, so that a build that lost a library or a
// machine that lost a tool cannot pass for green.
// Skips for what no installation gives (privileges, a file system's features) are plain
// GTEST_SKIPs.
#pragma once

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace support {

inline bool every_part_required() {
    const char* v = std::getenv("CUBES_TESTS_REQUIRE_ALL");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace support

// Usage: CUBES_NEEDS(present, why), why anything a test message takes: a skip, or a failure
// where every part is required, for why.
#define CUBES_NEEDS(present, why)                                                                  \
    switch (0)                                                                                     \
    case 0:                                                                                        \
    default:                                                                                       \
        if (present) {                                                                             \
        } else if (support::every_part_required())                                                 \
            GTEST_FAIL() << "CUBES_TESTS_REQUIRE_ALL=1, yet this cannot run: " << why;             \
        else                                                                                       \
            GTEST_SKIP() << why
