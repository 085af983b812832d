// The test's own directory for its files: the one part of running programs that knows the test
// framework, kept apart so that the benchmark shares the rest.
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace support {

std::string temporary_directory(const std::string& name) {
    // Tests run in parallel, one process each: the test's own name keeps their files apart.
    std::string test = "outside_test";
    if (auto* info = testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    std::string d = std::string(CUBES_BUILD_DIR) + "/trials/" + test + "/" + name;
    std::string command = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make " + d);
    return d;
}

} // namespace support
