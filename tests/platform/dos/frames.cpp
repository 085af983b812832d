#include "tests/platform/dos/frames.h"

#include <algorithm>
#include <cstring>

#include "tests/support/golden.h"
#include "tests/support/run.h"

namespace dos_test {

std::vector<std::uint8_t> linux_turn(const std::string& program) {
    std::string path = support::temporary_directory("linux") + "/turn.raw";
    auto r = support::run(support::launch(program, {{"CUBES_DISPLAY", "none"},
                                                    {"CUBES_FRAMES", std::to_string(turn)},
                                                    {"CUBES_REFRESH", "0"},
                                                    {"CUBES_RECORD", path}}));
    if (r.exit_status != 0) return {};
    return support::read_file(path);
}

std::string golden_difference(const std::string& program, const std::vector<std::uint8_t>& seen) {
    testing::AssertionResult r = support::check_golden(program, seen);
    return r ? "" : r.message();
}

std::string difference(const std::vector<std::uint8_t>& expected,
                       const std::vector<std::uint8_t>& seen) {
    if (expected == seen) return "";
    std::size_t frames = std::min(expected.size(), seen.size()) / frame_bytes;
    int differing = 0;
    long first = -1;
    for (std::size_t f = 0; f < frames; ++f)
        if (std::memcmp(&expected[f * frame_bytes], &seen[f * frame_bytes], frame_bytes)) {
            if (first < 0) first = long(f);
            ++differing;
        }
    return std::to_string(differing) + " frames differ, the first is frame " +
           std::to_string(first) + "; expected " + std::to_string(expected.size() / frame_bytes) +
           " frames (" + std::to_string(expected.size()) + " bytes), saw " +
           std::to_string(seen.size() / frame_bytes) + " (" + std::to_string(seen.size()) +
           " bytes)";
}

} // namespace dos_test
