// Signals that would end the program, however many arrive and whatever state the terminal is
// in: hang-ups never cost the recording, the limits a shell sets (ulimit -t, ulimit -f) end the
// run as every ending signal does (signals_test.cpp sends each one alone), and a terminal that
// has stopped reading does not keep a second signal from ending the program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "tests/support/in_terminal.h"
#include "tests/support/quoting.h"
#include "tests/support/recordings.h"
#include "tests/support/run.h"

namespace {

using namespace std::chrono_literals;
using support::InTerminal;

struct Recording {
    const char* name; // the file in the run's directory
    bool gif;
};

class TwoHangUps : public testing::TestWithParam<Recording> {};

TEST_P(TwoHangUps, KeepTheRecordingWhole) {
    // A closing terminal sends its hang-up and the shell forwards one more: both land while the
    // run is ending.
    std::string directory = support::temporary_directory("two_hang_ups");
    std::string path = directory + "/" + GetParam().name;
    auto l = support::launch("cullcube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", path}});
    // Well into the run (a GIF is written a buffer at a time: the refreshes waited for tell),
    // then two more at once.
    l.signals = {{SIGHUP, support::once_waited(20)}, {SIGHUP}, {SIGHUP, nullptr, 1}};
    l.seconds_limit = 20;
    auto r = support::run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(support::files(directory), std::vector<std::string>{GetParam().name});
    if (GetParam().gif) {
        CUBES_NEEDS_DECODERS();
        EXPECT_TRUE(support::whole_gif("cullcube", path));
    } else {
        EXPECT_TRUE(support::whole_raw("cullcube", support::read_file(path)));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, TwoHangUps,
                         testing::Values(Recording{"turn.gif", true}, Recording{"turn.raw", false}),
                         [](const testing::TestParamInfo<Recording>& i) {
                             return std::string(i.param.gif ? "gif" : "raw");
                         });

TEST(TerminalClosed, KillingTheWindowKeepsTheGifEveryTime) {
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    CUBES_NEEDS_DECODERS();
    for (int trial = 0; trial < 4; trial++) {
        InTerminal e("window_closed", "CUBES_RECORD=turn.gif", "facecube");
        // A second window keeps the session, so only the program's window closes.
        e.t.tmux("new-window -d");
        pid_t pid = e.start();
        ASSERT_GT(pid, 0) << e.t.capture(false);
        // Once the picture is up, at a different moment of the run each time.
        ASSERT_TRUE(e.drawn()) << e.t.capture(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 * trial));
        e.t.tmux("kill-window -t :0");
        ASSERT_TRUE(support::wait_until([&] { return !support::alive(pid); }, 10s));
        EXPECT_EQ(e.left(), std::vector<std::string>{"turn.gif"}) << "trial " << trial;
        EXPECT_TRUE(support::whole_gif("facecube", e.directory + "/turn.gif")) << "trial " << trial;
    }
}

TEST(Limits, TheProcessorTimeLimitEndsTheRunWithTheRecordingComplete) {
    // ulimit -t: SIGXCPU at the soft limit, SIGKILL at the hard one, well after. Nine tenths of
    // the soft limit's second are spent before the program starts, in the same process, and the
    // run records a GIF, which costs the processor far more than the disk: unpaced, a second of a
    // raw recording would be some 50 000 frames, a tenth of a GIF is a thousand and a megabyte.
    CUBES_NEEDS_DECODERS();
    std::string directory = support::temporary_directory("cpu_limit");
    std::string gif = directory + "/turn.gif";
    auto l = support::launch(
        CUBES_SPEND_PROCESSOR_TIME,
        {{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}, {"CUBES_RECORD", gif}});
    l.arguments = {"900", support::program_path("facecube")};
    l.limits = {{RLIMIT_CPU, rlimit{1, 30}}};
    l.seconds_limit = 40;
    auto r = support::run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(support::files(directory), std::vector<std::string>{"turn.gif"});
    EXPECT_TRUE(support::whole_gif("facecube", gif));
}

TEST(Limits, TheFileSizeLimitIsAWriteFailureOnOneLine) {
    // ulimit -f: a recording that grows past it fails to be written, and says so.
    for (const char* name : {"turn.raw", "turn.gif"}) {
        std::string directory = support::temporary_directory("file_size_limit");
        std::string path = directory + "/" + name;
        auto l = support::launch("cullcube", {{"CUBES_DISPLAY", "none"},
                                              {"CUBES_REFRESH", "0"},
                                              {"CUBES_FRAMES", "2000"},
                                              {"CUBES_RECORD", path}});
        l.limits = {{RLIMIT_FSIZE, rlimit{100000, 100000}}};
        l.seconds_limit = 40;
        auto r = support::run(l);
        EXPECT_EQ(r.exit_status, 1) << name;
        EXPECT_EQ(r.errors,
                  "cullcube: " + support::shown(path) + ": write failed: File too large\n");
        EXPECT_TRUE(support::files(directory).empty()) << support::files(directory)[0];
    }
}

// The terminal stops reading (its emulator is stuck): every write to it blocks.
class StuckTerminal {
  public:
    explicit StuckTerminal(InTerminal& e) : e_(e) {
        server_ = std::stoi(e.t.format("#{pid}"));
        kill(server_, SIGSTOP);
    }
    // The terminal reads again; tmux must not be asked anything before this.
    void release() {
        if (server_ > 0) kill(server_, SIGCONT);
        server_ = -1;
    }
    ~StuckTerminal() { release(); }

  private:
    InTerminal& e_;
    pid_t server_ = -1;
};

TEST(StuckTerminal, ASecondSignalEndsTheProgramPromptlyAndSaysWhatIsLeft) {
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    CUBES_NEEDS_DECODERS();
    InTerminal e("stuck_terminal", "CUBES_RECORD=turn.gif", "facecube");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.drawn()) << e.t.capture(false);
    bool ended;
    {
        StuckTerminal stuck(e);
        // Once the frames have filled what the terminal buffers.
        ASSERT_TRUE(support::wait_until([&] { return support::blocked_writing(pid); }));
        kill(pid, SIGINT);
        ASSERT_TRUE(support::wait_until([&] { return !support::signal_pending(pid, SIGINT); }));
        // Time enough to end, were the first signal to end it before the shut-down.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(support::alive(pid)) << "the first signal waits for the shut-down";
        kill(pid, SIGINT);
        ended = support::wait_until([&] { return !support::alive(pid); }, 5s);
        stuck.release();
        if (!ended) kill(pid, SIGKILL);
    }
    ASSERT_TRUE(ended) << "still blocked on the terminal";
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    EXPECT_EQ(support::read_text(e.directory + "/exit_status"), "130\n");
    EXPECT_EQ(support::read_text(e.directory + "/after"),
              support::read_text(e.directory + "/before"));
    // What was recorded so far stays, under the name the one line gives.
    auto names = e.left();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("turn.gif.", 0), 0u) << names[0];
    std::string errors = support::read_text(e.directory + "/errors");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind("facecube: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(" " + names[0] + "\n"), std::string::npos) << errors;
    auto kept = support::read_file(e.directory + "/" + names[0]);
    EXPECT_EQ(std::string(kept.begin(), kept.begin() + std::min<std::size_t>(6, kept.size())),
              "GIF89a");
}

TEST(StuckTerminal, HangUpsAloneWaitForTheTerminalAndKeepTheRecording) {
    // A hang-up is never the "stop now" of a repeated Ctrl-C: once the terminal reads again
    // (or goes away) the run ends with the recording whole.
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    InTerminal e("stuck_hang_ups", "CUBES_RECORD=turn.raw", "wirecube");
    pid_t pid = e.start();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    ASSERT_TRUE(e.recorded());
    {
        StuckTerminal stuck(e);
        ASSERT_TRUE(support::wait_until([&] { return support::blocked_writing(pid); }));
        kill(pid, SIGHUP);
        ASSERT_TRUE(support::wait_until([&] { return !support::signal_pending(pid, SIGHUP); }));
        kill(pid, SIGHUP);
        ASSERT_TRUE(support::wait_until([&] { return !support::signal_pending(pid, SIGHUP); }));
        // Time enough to end, were the hang-ups to hurry the end while the terminal is stuck.
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(support::alive(pid)) << "hang-ups ended the run before the terminal read";
    }
    ASSERT_TRUE(e.finished()) << e.t.capture(false);
    e.check_render(0);
    EXPECT_EQ(e.left(), std::vector<std::string>{"turn.raw"});
    EXPECT_TRUE(support::whole_raw("wirecube", support::read_file(e.directory + "/turn.raw")));
}

} // namespace
