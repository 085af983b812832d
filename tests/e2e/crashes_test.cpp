// A fault in the program or a library it uses (a crash, an abort) ends the run on one line naming
// the fault, the screen given back and no half-made recording left; the process ends by the
// fault as it would have.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "tests/support/in_terminal.h"
#include "tests/support/run.h"

namespace {

std::string fault_line(const char* program, int s) {
    return std::string(program) + ": ended by a fault in the program or a library it uses (SIG" +
           sigabbrev_np(s) + ")\n";
}

class Crash : public testing::TestWithParam<int> {};

TEST_P(Crash, EndsOnOneLineLeavingNoRecording) {
    int s = GetParam();
    std::string directory = support::temporary_directory("crash");
    std::string raw = directory + "/turn.raw";
    auto l = support::launch("cullcube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", raw}});
    // In the middle of the recording.
    l.signals = {{s, support::once_recorded(raw)}};
    l.seconds_limit = 20;
    l.limits = {{RLIMIT_CORE, rlimit{0, 0}}};
    auto r = support::run(l);
    EXPECT_EQ(r.exit_status, 128 + s) << r.errors;
    EXPECT_EQ(r.errors, fault_line("cullcube", s));
    EXPECT_EQ(support::files(directory), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, Crash, testing::Values(SIGSEGV, SIGABRT, SIGBUS, SIGFPE),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(sigabbrev_np(i.param));
                         });

TEST(CrashAtTerminal, GivesTheTerminalBackAndNamesTheFault) {
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    support::InTerminal e("terminal_crash", "CUBES_RECORD=turn.raw", "facecube");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(support::wait_until(
        [&] { return support::raw_frames_recorded(e.directory + "/turn.raw", 1); }));
    kill(pid, SIGSEGV);
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    e.check_render(128 + SIGSEGV);
    EXPECT_EQ(support::read_text(e.directory + "/errors"), fault_line("facecube", SIGSEGV));
    for (const std::string& name : support::files(e.directory))
        EXPECT_EQ(name.rfind("turn.raw", 0), std::string::npos) << name;
}

} // namespace
