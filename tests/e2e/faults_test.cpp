// Resources that fail under the program: a display that cannot open, a recording that cannot be
// created or whose disk fills, standard streams closed or read-only. Each ends with one line
// naming the cause, a non-zero status, and nothing left half done.
#include <gtest/gtest.h>

#include <atomic>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/golden.h"
#include "tests/support/needs.h"
#include "tests/support/one_line.h"
#include "tests/support/quoting.h"
#include "tests/support/recordings.h"
#include "tests/support/run.h"
#include "tests/support/wait.h"
#include "tests/support/x_server.h"

namespace {

using support::Launch;
using support::run;

using support::files;

struct Display {
    const char* mode;
    const char* name; // as the message names it
};

class DisplayUnavailable : public testing::TestWithParam<Display> {};

TEST_P(DisplayUnavailable, SaysSoOnOneLineAndLeavesNoRecording) {
    // No display server, standard output a pipe: neither a window nor a terminal can open.
    std::string directory = support::temporary_directory(std::string("display_") + GetParam().mode);
    auto r = run(support::launch("facecube", {{"CUBES_DISPLAY", GetParam().mode},
                                              {"CUBES_RECORD", directory + "/turn.raw"}}));
    EXPECT_EQ(r.exit_status, 1);
    support::expect_one_line(r, "facecube", GetParam().name);
    EXPECT_EQ(r.output, "") << "the screen was touched";
    EXPECT_TRUE(files(directory).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, DisplayUnavailable,
                         testing::Values(Display{"window", "window"},
                                         Display{"terminal", "terminal"}),
                         [](const testing::TestParamInfo<Display>& i) {
                             return std::string(i.param.mode);
                         });

TEST(RecordingUnavailable, EachCauseIsNamedOnOneLine) {
    std::string directory = support::temporary_directory("recording_impossible");
    ASSERT_EQ(mkdir((directory + "/directory.raw").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", (directory + "/full.raw").c_str()), 0);
    ASSERT_EQ(mkdir((directory + "/locked").c_str(), 0555), 0);
    struct Case {
        std::string path, cause;
    } cases[] = {
        {directory + "/absent/turn.raw", "No such file or directory"},
        {directory + "/directory.raw", "Is a directory"},
        {directory + "/full.raw", "No space left on device"},
    };
    for (const auto& c : cases) {
        auto r = run(support::launch("wirecube", {{"CUBES_DISPLAY", "none"},
                                                  {"CUBES_REFRESH", "0"},
                                                  {"CUBES_FRAMES", "5"},
                                                  {"CUBES_RECORD", c.path}}));
        EXPECT_EQ(r.exit_status, 1) << c.path;
        support::expect_one_line(r, "wirecube", support::shown(c.path) + ": ");
        support::expect_one_line(r, "wirecube", c.cause);
    }
    // A directory the user cannot write (root writes anywhere, so only for others).
    if (geteuid() != 0) {
        auto r = run(support::launch("wirecube", {{"CUBES_DISPLAY", "none"},
                                                  {"CUBES_RECORD", directory + "/locked/x.raw"}}));
        EXPECT_EQ(r.exit_status, 1);
        support::expect_one_line(r, "wirecube", "Permission denied");
    }
    std::vector<std::string> remain = files(directory);
    std::sort(remain.begin(), remain.end());
    EXPECT_EQ(remain, (std::vector<std::string>{"directory.raw", "full.raw", "locked"}));
    EXPECT_TRUE(files(directory + "/directory.raw").empty());
}

// A small file system of its own, which the recording fills part-way through the run.
struct SmallDisk {
    std::string path;
    bool rises = false;
    explicit SmallDisk(const std::string& directory) : path(directory + "/disk") {
        mkdir(path.c_str(), 0755);
        rises = mount("cubes", path.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (rises) umount2(path.c_str(), MNT_DETACH);
    }
};

TEST(DiskFull, TheRecordingFailsOnOneLineAndNoPartialFileStays) {
    SmallDisk disk(support::temporary_directory("disk_full"));
    if (!disk.rises) GTEST_SKIP() << "mounting a tmpfs needs privileges this run lacks";
    for (const char* program : {"wirecube", "cullcube"}) {
        std::string raw = disk.path + "/turn.raw";
        auto r = run(support::launch(program, {{"CUBES_DISPLAY", "none"},
                                               {"CUBES_REFRESH", "0"},
                                               {"CUBES_FRAMES", "40"},
                                               {"CUBES_RECORD", raw}}));
        EXPECT_EQ(r.exit_status, 1);
        support::expect_one_line(r, program,
                                 support::shown(raw) + ": write failed: No space left on device");
        EXPECT_TRUE(files(disk.path).empty()) << files(disk.path)[0];
        // Room for a short recording: the same disk takes it whole.
        r = run(support::launch(program, {{"CUBES_DISPLAY", "none"},
                                          {"CUBES_REFRESH", "0"},
                                          {"CUBES_FRAMES", "3"},
                                          {"CUBES_RECORD", raw}}));
        EXPECT_EQ(r.exit_status, 0) << r.errors;
        auto bytes = support::read_file(raw);
        ASSERT_EQ(bytes.size(), 3u * 64000);
        EXPECT_TRUE(support::check_golden(program, bytes));
        unlink(raw.c_str());
    }
}

TEST(StandardStreams, AHeadlessRunNeedsNoStandardOutput) {
    // Closed or read-only, standard output is nobody's business when nothing is shown on it;
    // in particular the recording must not end up behind descriptor 1.
    for (auto output : {Launch::Output::closed, Launch::Output::read_only}) {
        std::string directory = support::temporary_directory("closed_output");
        std::string raw = directory + "/turn.raw";
        auto l = support::launch("wirecube", {{"CUBES_DISPLAY", "none"},
                                              {"CUBES_REFRESH", "0"},
                                              {"CUBES_FRAMES", "4"},
                                              {"CUBES_RECORD", raw}});
        l.output = output;
        auto r = run(l);
        EXPECT_EQ(r.exit_status, 0) << r.errors;
        EXPECT_EQ(support::read_file(raw).size(), 4u * 64000);
    }
}

TEST(StandardStreams, TheTerminalDisplayNeedsAWritableTerminal) {
    for (auto output : {Launch::Output::closed, Launch::Output::read_only}) {
        auto l = support::launch("cullcube", {{"CUBES_DISPLAY", "terminal"}});
        l.output = output;
        auto r = run(l);
        EXPECT_EQ(r.exit_status, 1);
        support::expect_one_line(r, "cullcube", "terminal");
    }
}

TEST(DisplayServerLost, TheRecordingIsCompletedAndTheCauseSaidOnOneLine) {
    // The X server dies under a window run: the window is gone, the recording is not.
    CUBES_NEEDS(support::installed("Xvfb"), "Xvfb is not installed");
    CUBES_NEEDS(CUBES_WITH_SDL, "the window display is not part of this build");
    CUBES_NEEDS_DECODERS();
    for (const char* program : {"wirecube", "cullcube"}) {
        support::XServer server;
        std::string error;
        ASSERT_TRUE(server.start(false, error)) << error;
        std::string directory = support::temporary_directory(std::string("server_lost_") + program);
        std::string gif = directory + "/turn.gif";
        // Once the run is well into its recording: the GIF reaches the disk a buffer of frames
        // at a time, and a frame is recorded only once the window has shown it. (The window on
        // screen is not yet that: the first frame may still be to come.)
        using namespace std::chrono_literals;
        std::atomic<bool> ended{false};
        std::thread killing([&] {
            support::wait_until([&] { return ended || support::recorded_bytes(gif) > 0; }, 60s);
            server.kill_server();
        });
        auto l = support::launch(
            program,
            {{"DISPLAY", server.display}, {"CUBES_DISPLAY", "window"}, {"CUBES_RECORD", gif}});
        auto r = run(l);
        ended = true;
        killing.join();
        EXPECT_EQ(r.exit_status, 1) << r.errors;
        support::expect_one_line(r, program, "window: ");
        support::expect_one_line(r, program, server.display);
        EXPECT_EQ(files(directory), std::vector<std::string>{"turn.gif"});
        EXPECT_TRUE(support::whole_gif(program, gif));
    }
}

} // namespace
