// Job control, as the shell drives it: a program stopped from outside gives the terminal back,
// takes it again when continued in the foreground and draws the whole picture anew, draws
// nothing while it runs in the background, and ends cleanly when told to, stopped or not.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

#include "tests/support/in_terminal.h"
#include "tests/support/recordings.h"

namespace {

using namespace std::chrono_literals;
using support::InTerminal;

class JobControl : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test"; }
};

// The shell is back: its prompt under the job's notice.
bool shell_back(InTerminal& e) {
    return support::wait_until(
        [&] { return e.t.capture(false).find("Stopped") != std::string::npos; }, 10s);
}

// Every cell of the pane is the picture's: blank or a half block, no text of anyone else's.
testing::AssertionResult only_the_picture(const std::string& pane) {
    std::size_t blocks = 0;
    for (std::size_t i = 0; i < pane.size();) {
        if (pane[i] == ' ' || pane[i] == '\n') {
            ++i;
        } else if (pane.compare(i, 3, "\u2580") == 0 || pane.compare(i, 3, "\u2584") == 0 ||
                   pane.compare(i, 3, "\u2588") == 0) {
            i += 3;
            ++blocks;
        } else {
            return testing::AssertionFailure() << "text on the picture:\n" << pane;
        }
    }
    if (blocks == 0) return testing::AssertionFailure() << "no picture:\n" << pane;
    return testing::AssertionSuccess();
}

// The terminal as the shell had it before the program: main screen, cursor shown, same modes.
void given_back(InTerminal& e) {
    EXPECT_EQ(e.t.format("#{alternate_on} #{cursor_flag}"), "0 1");
    e.t.line("stty -g > now");
    ASSERT_TRUE(
        support::wait_until([&] { return !support::read_text(e.directory + "/now").empty(); }));
    EXPECT_EQ(support::read_text(e.directory + "/now"),
              support::read_text(e.directory + "/before"));
    unlink((e.directory + "/now").c_str());
}

// Brought back with fg, the program takes the terminal again and draws the whole picture over
// the shell's text; told to end then, it gives the terminal back with the recording complete.
void back_in_the_foreground_then_ended(InTerminal& e, pid_t pid, int signal, const char* program) {
    e.t.line("fg");
    ASSERT_TRUE(support::wait_until([&] {
        return e.t.format("#{alternate_on} #{cursor_flag}") == "1 0";
    })) << e.t.capture(false);
    // The whole picture, drawn anew over what the shell had written.
    support::wait_until([&] { return bool(only_the_picture(e.t.capture(false))); });
    EXPECT_TRUE(only_the_picture(e.t.capture(false)));
    kill(pid, signal);
    ASSERT_TRUE(support::wait_until([&] { return !support::alive(pid); }, 10s));
    ASSERT_TRUE(support::wait_until([&] { return e.t.format("#{alternate_on}") == "0"; }));
    given_back(e);
    EXPECT_TRUE(support::whole_raw(program, support::read_file(e.directory + "/turn.raw")));
}

TEST_F(JobControl, StoppedItGivesTheTerminalBackAndContinuedItDrawsItAllAgain) {
    InTerminal e("stopped_and_continued", "CUBES_RECORD=turn.raw", "cullcube");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.recorded());
    kill(pid, SIGTSTP);
    ASSERT_TRUE(shell_back(e)) << e.t.capture(false);
    EXPECT_EQ(e.noted_status(), "148\n");
    given_back(e);
    // Something of the shell's on the main screen, which the picture must cover once back.
    e.t.line("echo some text of the shell");
    back_in_the_foreground_then_ended(e, pid, SIGTERM, "cullcube");
}

TEST_F(JobControl, StoppedUnawaresThenContinuedInTheBackgroundItDrawsNothingUntilForeground) {
    // SIGSTOP cannot be seen coming: the shell comes back over the picture. Continued in the
    // background, the program must not draw over the shell; brought back, it draws it all.
    InTerminal e("stop_cont", "CUBES_RECORD=turn.raw", "facecube");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.recorded());
    kill(pid, SIGSTOP);
    ASSERT_TRUE(shell_back(e)) << e.t.capture(false);
    kill(pid, SIGCONT);
    ASSERT_TRUE(support::wait_until([&] { return support::process_state(pid) != "T"; }));
    std::string first = e.t.capture(false);
    // Time enough for frames, were it to draw from the background.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(e.t.capture(false), first) << "drawn from the background";
    EXPECT_TRUE(support::alive(pid));
    back_in_the_foreground_then_ended(e, pid, SIGINT, "facecube");
}

struct Stop {
    const char* name;
    int signal;
};

class EndedWhileStopped : public testing::TestWithParam<Stop> {
  protected:
    void SetUp() override { ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test"; }
};

TEST_P(EndedWhileStopped, KillFromTheShellEndsItCleanly) {
    // `kill %1` sends SIGTERM and continues the job, which is in the background now.
    InTerminal e(std::string("ended_stopped_") + GetParam().name, "CUBES_RECORD=turn.raw",
                 "wirecube");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.recorded());
    kill(pid, GetParam().signal);
    ASSERT_TRUE(shell_back(e)) << e.t.capture(false);
    e.t.line("kill %1");
    ASSERT_TRUE(support::wait_until([&] { return !support::alive(pid); }, 10s))
        << "state " << support::process_state(pid);
    ASSERT_TRUE(support::wait_until([&] { return e.t.format("#{alternate_on}") == "0"; }));
    given_back(e);
    EXPECT_TRUE(support::whole_raw("wirecube", support::read_file(e.directory + "/turn.raw")));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedWhileStopped,
                         testing::Values(Stop{"TSTP", SIGTSTP}, Stop{"STOP", SIGSTOP}),
                         [](const testing::TestParamInfo<Stop>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
