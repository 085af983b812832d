// What a run that ended on a fault says: one line on standard error, under the program's name,
// naming the cause.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace support {

inline void expect_one_line(const Result& r, const std::string& program, const std::string& cause) {
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
    EXPECT_EQ(r.errors.rfind(program + ": ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(cause), std::string::npos) << r.errors;
}

} // namespace support
