// Signals during a run: the first one, whichever of those that would end the program, is a
// keystroke and the run ends through its own shut-down with a complete recording; one more while it
// is pending, or any during the shut-down, ends the program at once, saying on one line what is
// left of the recording (hang-ups aside: they never hurry the end).
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/linux/display/display.h"
#include "tests/support/golden.h"
#include "tests/support/in_terminal.h"
#include "tests/support/needs.h"
#include "tests/support/quoting.h"
#include "tests/support/run.h"
#include "tests/support/tmux.h"
#include "tests/support/x_server.h"

namespace {

using support::run;

using support::files;
using support::InTerminal;

// Every frame of a raw recording is whole and the program's golden frame at its angle.
void check_recording(const std::string& program, const std::vector<std::uint8_t>& raw) {
    EXPECT_TRUE(support::check_golden(program, raw));
}

// A signal sent to a program, named as a failure says it: "wirecube, SIGINT".
struct Case {
    const char* program;
    int signal;
};

std::string signal_name(int s) {
    if (s >= SIGRTMIN && s <= SIGRTMAX) return "RT" + std::to_string(s - SIGRTMIN);
    return sigabbrev_np(s);
}

std::string said(const Case& c) { return std::string(c.program) + ", SIG" + signal_name(c.signal); }

void PrintTo(const Case& c, std::ostream* os) { *os << said(c); }

std::string case_name(const testing::TestParamInfo<Case>& i) {
    return std::string(i.param.program) + "_" + signal_name(i.param.signal);
}

// Every signal whose default is to end the process ends the run through its shut-down, as a
// keystroke does: the recording complete, no temporary file left, nothing said. The keyboard's,
// the terminal's and the shell's (INT, TERM, HUP) go to each program; every other one to
// wirecube.
// clang-format off
const Case ending_signals[] = {
    {"wirecube", SIGINT},    {"wirecube", SIGTERM},   {"wirecube", SIGHUP},
    {"facecube", SIGINT},    {"facecube", SIGTERM},   {"facecube", SIGHUP},
    {"cullcube", SIGINT},    {"cullcube", SIGTERM},   {"cullcube", SIGHUP},
    {"wirecube", SIGQUIT},   {"wirecube", SIGUSR1},   {"wirecube", SIGUSR2},
    {"wirecube", SIGALRM},   {"wirecube", SIGVTALRM}, {"wirecube", SIGPROF},
    {"wirecube", SIGXCPU},   {"wirecube", SIGXFSZ},   {"wirecube", SIGIO},
    {"wirecube", SIGPWR},    {"wirecube", SIGSTKFLT}, {"wirecube", SIGRTMIN},
    {"wirecube", SIGRTMAX},
};
// clang-format on

class OneSignal : public testing::TestWithParam<Case> {};

TEST_P(OneSignal, EndsTheRunLikeAKeystrokeWithTheRecordingComplete) {
    auto [program, sig] = GetParam();
    SCOPED_TRACE(said(GetParam()));
    std::string directory =
        support::temporary_directory("signal_" + std::string(program) + signal_name(sig));
    std::string raw = directory + "/turn.raw";
    auto l = support::launch(program, {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", raw}});
    l.signals = {{sig, support::once_recorded(raw)}};
    l.seconds_limit = 20;
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    check_recording(program, support::read_file(raw));
    EXPECT_EQ(files(directory), std::vector<std::string>{"turn.raw"}) << "a temporary left";
}

INSTANTIATE_TEST_SUITE_P(Signals, OneSignal, testing::ValuesIn(ending_signals), case_name);

// A recording into a pipe that nobody drains blocks the program in a write: a run that cannot
// end by itself, the case where a user sends a second signal.
struct PipeEnds {
    std::string path;
    int reading = -1;
    explicit PipeEnds(const std::string& directory) : path(directory + "/tube.raw") {
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        // Held open for reading so that the program's open does not wait, and never read.
        reading = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PipeEnds() { close(reading); }
};

TEST(TwoSignals, ASecondSignalWhileTheFirstIsPendingEndsTheProgramAtOnce) {
    PipeEnds pipe_ends(support::temporary_directory("two_signals"));
    auto l =
        support::launch("cullcube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", pipe_ends.path}});
    // The first while the program is blocked writing, the second once it has taken the first.
    l.signals = {{SIGTERM, support::once_blocked_on(pipe_ends.reading)},
                 {SIGINT, support::once_taken(SIGTERM)}};
    l.seconds_limit = 20;
    auto r = run(l);
    // Ended by the second signal, as that signal ends a program: not killed at the time limit,
    // and the first signal did not break the write that was blocked.
    EXPECT_EQ(r.exit_status, 128 + SIGINT) << r.errors;
    EXPECT_EQ(r.errors, "cullcube: stopped at once: the recording into " +
                            support::shown(pipe_ends.path) + " is cut short\n");
    EXPECT_LT(r.seconds, 10);
}

TEST(TwoSignals, ASignalDuringTheShutDownEndsTheProgramAtOnce) {
    PipeEnds pipe_ends(support::temporary_directory("stop_signal"));
    // Room for two frames: the third, recorded at shut-down, blocks.
    ASSERT_GE(fcntl(pipe_ends.reading, F_SETPIPE_SZ, 2 * 64000), 2 * 64000);
    auto l = support::launch("wirecube", {{"CUBES_DISPLAY", "none"},
                                          {"CUBES_FRAMES", "3"},
                                          {"CUBES_REFRESH", "0"},
                                          {"CUBES_RECORD", pipe_ends.path}});
    // Blocked on the third frame: the shut-down.
    l.signals = {{SIGTERM, support::once_blocked_on(pipe_ends.reading)}};
    l.seconds_limit = 20;
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 128 + SIGTERM) << r.errors;
    EXPECT_LT(r.seconds, 10);
    // What reached the pipe is whole frames, the first two.
    std::vector<std::uint8_t> received(3 * 64000);
    ssize_t n = read(pipe_ends.reading, received.data(), received.size());
    ASSERT_GE(n, 2 * 64000);
    received.resize(2 * 64000);
    check_recording("wirecube", received);
}

TEST(TwoSignals, TwoQuickSignalsLeaveACompleteRecordingOrSayWhatIsKept) {
    // However the two land, during the run or the shut-down, the recording is complete under
    // its name, or what was recorded so far is kept under the name one line gives; never lost
    // without a word.
    for (int support_n = 0; support_n < 6; support_n++) {
        std::string directory = support::temporary_directory("quick_signals");
        std::string raw = directory + "/turn.raw";
        auto l = support::launch("facecube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", raw}});
        // At moments 37 ms apart, before the recording has begun and during it: the timing is
        // what is tried.
        l.signals = {{SIGINT, nullptr, 200 + 37 * support_n}, {SIGINT}};
        l.seconds_limit = 20;
        auto r = run(l);
        auto names = files(directory);
        if (r.exit_status == 0) {
            EXPECT_EQ(names, std::vector<std::string>{"turn.raw"});
            check_recording("facecube", support::read_file(raw));
        } else {
            EXPECT_EQ(r.exit_status, 128 + SIGINT) << r.errors;
            // Nothing recorded yet: nothing kept, nothing to say.
            if (names.empty()) {
                EXPECT_EQ(r.errors, "");
                continue;
            }
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("turn.raw.", 0), 0u) << names[0];
            EXPECT_EQ(r.errors, "facecube: stopped at once: the recording so far is kept, "
                                "unfinished, in " +
                                    support::shown(directory + "/" + names[0]) + "\n");
            // Whole frames, but maybe not the last.
            auto kept = support::read_file(directory + "/" + names[0]);
            kept.resize(kept.size() / 64000 * 64000);
            if (!kept.empty()) check_recording("facecube", kept);
        }
    }
}

TEST(ClosedPipe, ARecordingPipeClosedByItsReaderEndsTheRunWithOneLine) {
    std::string directory = support::temporary_directory("closed_pipe");
    auto pipe_ends = std::make_unique<PipeEnds>(directory);
    // Closed once the program writes into it.
    std::thread closing([&] {
        support::wait_until([&] { return support::pipe_held(pipe_ends->reading) > 0; });
        pipe_ends.reset();
    });
    auto l = support::launch(
        "wirecube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", directory + "/tube.raw"}});
    l.seconds_limit = 20;
    auto r = run(l);
    closing.join();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.errors,
              "wirecube: " + support::shown(directory) + "/tube.raw: write failed: Broken pipe\n");
}

// The ending signals in a real terminal, where the screen must also be given back: the
// keyboard's, the terminal's and the shell's, one to each program, and a few of the others.
const Case ending_signals_at_terminal[] = {
    {"wirecube", SIGINT},  {"facecube", SIGTERM}, {"cullcube", SIGHUP},
    {"cullcube", SIGQUIT}, {"cullcube", SIGUSR1}, {"cullcube", SIGALRM},
};

class SignalAtTerminal : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test"; }
};

TEST_P(SignalAtTerminal, EndsTheRunAndGivesTheTerminalBack) {
    auto [program, sig] = GetParam();
    SCOPED_TRACE(said(GetParam()));
    InTerminal e("terminal_signal_" + std::string(program) + signal_name(sig),
                 "CUBES_RECORD=turn.raw", program);
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.recorded());
    kill(pid, sig);
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    e.check_render(0);
    EXPECT_EQ(e.left(), std::vector<std::string>{"turn.raw"}) << "a temporary left";
    check_recording(program, support::read_file(e.directory + "/turn.raw"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTerminal, testing::ValuesIn(ending_signals_at_terminal),
                         case_name);

TEST(TwoSignalsAtTerminal, ASecondSignalStillGivesTheTerminalBack) {
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    std::string directory = support::temporary_directory("terminal_two_signals_pipe");
    PipeEnds pipe_ends(directory);
    InTerminal e("terminal_two_signals", "CUBES_RECORD=" + support::quoted(pipe_ends.path));
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(
        support::wait_until([&] { return support::once_blocked_on(pipe_ends.reading)(pid, {}); }));
    kill(pid, SIGTERM);
    ASSERT_TRUE(support::wait_until([&] { return !support::signal_pending(pid, SIGTERM); }));
    kill(pid, SIGINT);
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    e.check_render(128 + SIGINT);
}

TEST(TwoSignalsAtTerminal, ASignalDuringTheShutDownStillGivesTheTerminalBack) {
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    std::string directory = support::temporary_directory("terminal_stop_pipe");
    PipeEnds pipe_ends(directory);
    ASSERT_GE(fcntl(pipe_ends.reading, F_SETPIPE_SZ, 2 * 64000), 2 * 64000);
    // Three frames, then the shut-down blocks on the third before the screen is given back.
    InTerminal e("terminal_stop_signal",
                 "CUBES_FRAMES=3 CUBES_REFRESH=0 CUBES_RECORD=" + support::quoted(pipe_ends.path));
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(
        support::wait_until([&] { return support::once_blocked_on(pipe_ends.reading)(pid, {}); }));
    EXPECT_EQ(e.t.format("#{alternate_on}"), "1");
    kill(pid, SIGINT);
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    e.check_render(128 + SIGINT);
}

TEST(TerminalLost, ClosingTheTerminalEndsTheRunWithTheRecordingWholeOrAbsent) {
    // The terminal goes away under the program: its writes fail and the hang-up comes, maybe
    // twice (from the terminal and from the shell). It must end, not hang on a dead terminal.
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    InTerminal e("terminal_lost", "CUBES_RECORD=turn.raw");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.recorded());
    e.t.tmux("kill-server");
    ASSERT_TRUE(
        support::wait_until([&] { return !support::alive(pid); }, std::chrono::seconds(10)));
    auto names = files(e.directory);
    std::erase_if(names, [](const std::string& n) { return n == "before" || n == "errors"; });
    if (!names.empty()) {
        EXPECT_EQ(names, std::vector<std::string>{"turn.raw"});
        check_recording("wirecube", support::read_file(e.directory + "/turn.raw"));
    }
}

TEST(TerminalReadOnly, ATerminalOutputThatCannotBeWrittenEndsOnOneLine) {
    // Standard output is the terminal, opened read-only: the picture cannot be written, the run
    // ends with the cause, and the terminal's modes are as they were.
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    InTerminal e("terminal_read_only", "", "cullcube", " 1</dev/tty");
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    EXPECT_EQ(support::read_text(e.directory + "/exit_status"), "1\n");
    EXPECT_EQ(support::read_text(e.directory + "/after"),
              support::read_text(e.directory + "/before"));
    std::string errors = support::read_text(e.directory + "/errors");
    EXPECT_EQ(errors.rfind("cullcube: terminal: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("Bad file descriptor"), std::string::npos) << errors;
}

// And in a real window on an X server of the test's own.
class SignalToWindow : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        CUBES_NEEDS(support::installed("Xvfb"), "Xvfb is not installed");
        CUBES_NEEDS(CUBES_WITH_SDL, "the window display is not part of this build");
        std::string error;
        ASSERT_TRUE(server.start(false, error)) << error;
    }
    support::XServer server;
};

TEST_P(SignalToWindow, EndsTheRunLikeAKeystrokeWithTheRecordingComplete) {
    auto [program, sig] = GetParam();
    std::string directory = support::temporary_directory(std::string("window_signal_") + program);
    auto l = support::launch(program, {{"DISPLAY", server.display},
                                       {"CUBES_DISPLAY", "window"},
                                       {"CUBES_RECORD", directory + "/turn.raw"}});
    l.signals = {{sig, support::once_recorded(directory + "/turn.raw")}};
    l.seconds_limit = 20;
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    check_recording(program, support::read_file(directory + "/turn.raw"));
    EXPECT_EQ(files(directory), std::vector<std::string>{"turn.raw"});
}

TEST_P(SignalToWindow, ASecondSignalEndsItAtOnce) {
    auto [program, sig] = GetParam();
    PipeEnds pipe_ends(support::temporary_directory(std::string("window_two_") + program));
    auto l = support::launch(program, {{"DISPLAY", server.display},
                                       {"CUBES_DISPLAY", "window"},
                                       {"CUBES_RECORD", pipe_ends.path}});
    // A hang-up is never the second signal that hurries the end.
    int second = sig == SIGHUP ? SIGTERM : sig;
    l.signals = {{sig, support::once_blocked_on(pipe_ends.reading)},
                 {second, support::once_taken(sig)}};
    l.seconds_limit = 20;
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 128 + second) << r.errors;
    EXPECT_LT(r.seconds, 10);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalToWindow,
                         testing::Values(Case{"wirecube", SIGINT}, Case{"facecube", SIGTERM},
                                         Case{"cullcube", SIGHUP}),
                         case_name);

} // namespace
