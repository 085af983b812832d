// No memory left, at every point of a run where something is allocated: a preloaded allocator
// makes the n-th allocation fail and every one after it, for each n in turn, whoever asks (the
// program, the C++ library, giflib, libpng). Each run ends with one line, the display
// given back, no file left, status 1; the first n past the last allocation runs to its end.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "tests/support/images.h"
#include "tests/support/in_terminal.h"
#include "tests/support/run.h"

namespace {

using namespace std::chrono_literals;

constexpr int most_allocations = 5000; // a guard: far more than any of these runs makes

testing::AssertionResult one_line_from(const std::string& program, const std::string& errors) {
    if (errors.empty() || errors.find('\n') != errors.size() - 1 ||
        errors.rfind(program + ": ", 0) != 0)
        return testing::AssertionFailure() << "not one line of " << program << "'s: " << errors;
    return testing::AssertionSuccess();
}

struct Sweep {
    const char* program;
    const char* recording; // file name in the run's directory
};

class OutOfMemory : public testing::TestWithParam<Sweep> {};

TEST_P(OutOfMemory, EveryFailingAllocationEndsOnOneLineLeavingNothing) {
    auto [program, recording] = GetParam();
    int n = 1;
    for (; n < most_allocations; n++) {
        std::string directory = support::temporary_directory("out_of_memory");
        auto l =
            support::launch(program, {{"CUBES_DISPLAY", "none"},
                                      {"CUBES_REFRESH", "0"},
                                      {"CUBES_FRAMES", "5"},
                                      {"CUBES_RECORD", directory + "/" + recording},
                                      {"LD_PRELOAD", support::preloadable(CUBES_FAILING_MALLOC)},
                                      {"FAILING_MALLOC_FROM", std::to_string(n)}});
        l.seconds_limit = 20;
        auto r = support::run(l);
        if (r.exit_status == 0) break; // past the last allocation
        ASSERT_EQ(r.exit_status, 1) << "allocation " << n << ": " << r.errors;
        ASSERT_TRUE(one_line_from(program, r.errors)) << "allocation " << n;
        // Only whole files: of a series, the frames written before memory ran out.
        for (const auto& name : support::files(directory)) {
            bool frame = std::regex_match(name, std::regex("f[0-9]{3}\\.png")) &&
                         std::string(recording) == "f%03d.png";
            ASSERT_TRUE(frame) << "allocation " << n << " left " << name;
            EXPECT_EQ(support::read_png(directory + "/" + name).error, "") << name;
        }
    }
    EXPECT_GT(n, 5) << "too few allocations to say anything";
    EXPECT_LT(n, most_allocations) << "never ran to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OutOfMemory,
    testing::Values(Sweep{"wirecube", "turn.raw"}, Sweep{"facecube", "turn.gif"},
                    Sweep{"cullcube", "last.png"}, Sweep{"cullcube", "f%03d.png"}),
    [](const testing::TestParamInfo<Sweep>& i) {
        std::string name = std::string(i.param.program) + "_" + i.param.recording;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(OutOfMemoryAtTerminal, EveryFailingAllocationGivesTheTerminalBack) {
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    int n = 1;
    for (; n < most_allocations; n++) {
        support::InTerminal e("terminal_out_of_memory",
                              "CUBES_FRAMES=5 CUBES_REFRESH=0 CUBES_RECORD=turn.gif "
                              "LD_PRELOAD=" +
                                  support::quoted(support::preloadable(CUBES_FAILING_MALLOC)) +
                                  " FAILING_MALLOC_FROM=" + std::to_string(n),
                              "facecube");
        ASSERT_TRUE(e.finished()) << e.t.capture(false);
        std::string status = support::read_text(e.directory + "/exit_status");
        if (status == "0\n") break;
        EXPECT_EQ(status, "1\n") << "allocation " << n;
        EXPECT_EQ(support::read_text(e.directory + "/after"),
                  support::read_text(e.directory + "/before"))
            << "allocation " << n;
        ASSERT_EQ(e.t.format("#{alternate_on} #{cursor_flag}"), "0 1") << "allocation " << n;
        ASSERT_TRUE(one_line_from("facecube", support::read_text(e.directory + "/errors")))
            << "allocation " << n;
        auto names = support::files(e.directory);
        EXPECT_EQ(names, (std::vector<std::string>{"after", "before", "errors", "exit_status"}))
            << "allocation " << n;
    }
    EXPECT_LT(n, most_allocations) << "never ran to its end";
}

} // namespace
