// The three programs run headless and record what they present.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/golden.h"
#include "tests/support/quoting.h"
#include "tests/support/run.h"
#include "tests/support/tmux.h"
#include "tests/support/wait.h"

namespace {

using support::run;

std::vector<std::pair<std::string, std::string>> no_screen(const std::string& raw) {
    return {{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}, {"CUBES_RECORD", raw}};
}

int rows(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// A keystroke waiting on redirected input ends the run before the first frame, and stays there
// for whatever reads the input next.
TEST(Keyboard, InputWaitingEndsTheRunUnreadBeforeAnyFrame) {
    std::string raw = support::temporary_directory("keyboard") + "/nothing.raw";
    auto l = support::launch("/bin/sh", no_screen(raw));
    l.arguments = {"-c",
                   support::quoted(support::program_path("cullcube")) + "; echo status $?; cat"};
    l.no_input = false;
    l.input = "x\n";
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.output, "status 0\nx\n");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(support::read_file(raw).size(), 0u);
}

TEST(Keyboard, AFileOnStandardInputIsAKeystrokeUntilReadToItsEnd) {
    std::string directory = support::temporary_directory("file");
    auto l = support::launch("/bin/sh", no_screen(directory + "/nothing.raw"));
    l.env.push_back({"CUBES_FRAMES", "2"});
    l.arguments = {"-c", "P=" + support::quoted(support::program_path("wirecube")) + "; cd " +
                             support::quoted(directory) +
                             "; echo k > k.txt; \"$P\" < k.txt; echo $?; : > empty.txt;"
                             " CUBES_RECORD=two.raw \"$P\" < empty.txt; echo $?"};
    auto r = run(l);
    EXPECT_EQ(r.output, "0\n0\n") << r.errors;
    EXPECT_EQ(support::read_file(directory + "/nothing.raw").size(), 0u);
    EXPECT_EQ(support::read_file(directory + "/two.raw").size(), 2u * 64000u);
}

TEST(Keyboard, EndOfInputIsNoKeystroke) {
    std::string raw = support::temporary_directory("end_of_input") + "/two.raw";
    auto l = support::launch("facecube", no_screen(raw));
    l.env.push_back({"CUBES_FRAMES", "2"});
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(support::read_file(raw).size(), 2u * 64000u);
}

// A keystroke that arrives during the run, on a pipe or appended to a file given as input, ends
// it at the next frame: the writer waits until three frames are in the recording (still under
// its temporary name), writes, and then notes how many there are; at most the frame in progress
// and the one after it follow. Noted after the key, however late the writer runs, the count
// leaves the program no time but its own. The old poll asked at every frame; the watch must be
// as quick.
struct LateKey {
    const char* name;
    const char* run; // $P is the program, $W the writer of the key on its stdout; ends with $?
};
class LateKeystroke : public testing::TestWithParam<LateKey> {};

TEST_P(LateKeystroke, EndsTheRunWithinAFrame) {
    std::string directory = support::temporary_directory(std::string("late_") + GetParam().name);
    auto l = support::launch("/bin/sh", {{"CUBES_DISPLAY", "none"},
                                         {"CUBES_REFRESH", "20"},
                                         {"CUBES_RECORD", directory + "/run.raw"}});
    l.arguments = {"-c", "cd " + support::quoted(directory) +
                             "; P=" + support::quoted(support::program_path("cullcube")) +
                             "; W='until [ $(cat run.raw.* 2>/dev/null | wc -c) -ge 192000 ];"
                             " do sleep 0.005; done; echo k; until n=$(cat run.raw* 2>/dev/null |"
                             " wc -c); [ $n -gt 0 ]; do :; done; echo $n > at_key'; " +
                             GetParam().run};
    l.seconds_limit = 20;
    auto r = run(l);
    EXPECT_EQ(r.output, "0\n") << r.errors;
    auto noted = support::read_file(directory + "/at_key");
    std::size_t at_key = std::strtoul(std::string(noted.begin(), noted.end()).c_str(), nullptr, 10);
    std::size_t total = support::read_file(directory + "/run.raw").size();
    // The recorder's buffer holds back the start of a frame it has taken: a frame begun counts.
    std::size_t frames_at_key = (at_key + 63999) / 64000;
    EXPECT_GE(frames_at_key, 3u);
    EXPECT_LE(total, (frames_at_key + 2) * 64000u);
}

INSTANTIATE_TEST_SUITE_P(
    Case, LateKeystroke,
    testing::Values(LateKey{"pipe", "sh -c \"$W\" | \"$P\"; echo $?"},
                    LateKey{"file", ": > in.txt; sh -c \"$W\" >> in.txt & \"$P\" < in.txt;"
                                    " s=$?; wait; echo $s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frames, ZeroFramesPresentsNothing) {
    std::string raw = support::temporary_directory("zero") + "/zero.raw";
    auto l = support::launch("wirecube", no_screen(raw));
    l.env.push_back({"CUBES_FRAMES", "0"});
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_TRUE(std::filesystem::exists(raw));
    EXPECT_EQ(support::read_file(raw).size(), 0u);
}

// With nothing to show the picture on and nothing to end the run, the program says so on one
// line and runs on until told to stop; when the run is recorded or counted, it says nothing.
TEST(Headless, AnUnseenEndlessRunSaysSoOnOneLine) {
    auto l = support::launch("cullcube"); // no display server, standard output a pipe
    l.signals = {{SIGTERM, support::once_said("\n")}};
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0);
    ASSERT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_EQ(r.errors.rfind("cullcube: nothing can show the picture", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find("Ctrl-C"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("CUBES_DISPLAY=terminal"), std::string::npos) << r.errors;

    auto counted =
        run(support::launch("cullcube", {{"CUBES_FRAMES", "3"}, {"CUBES_REFRESH", "0"}}));
    EXPECT_EQ(counted.exit_status, 0);
    EXPECT_EQ(counted.errors, "");
}

struct Refusal {
    const char* name;
    const char* value;
};

class SettingRefused : public testing::TestWithParam<Refusal> {};

// A bad setting stops the run before anything opens: status 2, one line naming it, no file.
TEST_P(SettingRefused, ExitsTwoWithOneLineBeforeAnythingOpens) {
    std::string directory = support::temporary_directory("refusal");
    auto l = support::launch("wirecube", no_screen(directory + "/x.raw"));
    l.env.push_back({"CUBES_FRAMES", "1"});
    l.env.push_back({GetParam().name, GetParam().value});
    l.seconds_limit = 20;
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(rows(r.errors), 1) << r.errors;
    EXPECT_NE(r.errors.find(GetParam().name), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.rfind("wirecube: ", 0), 0u) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

INSTANTIATE_TEST_SUITE_P(
    Case, SettingRefused,
    testing::Values(Refusal{"CUBES_FRAMES", "abc"}, Refusal{"CUBES_DISPLAY", "vga"},
                    Refusal{"CUBES_REFRESH", "-70"}, Refusal{"CUBES_RECORD", "/tmp/x.bmp"},
                    Refusal{"CUBES_ASPECT", ""}, Refusal{"CUBES_FULLSCREEN", "2"}),
    [](const testing::TestParamInfo<Refusal>& i) {
        return std::string(i.param.name + 6) + std::to_string(i.index);
    });

TEST(Failures, ARecordingThatCannotBeCreatedStopsTheRun) {
    std::string raw = support::temporary_directory("absent") + "/not/there/x.raw";
    auto r = run(support::launch("cullcube", no_screen(raw)));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(rows(r.errors), 1) << r.errors;
    EXPECT_NE(r.errors.find(support::shown(raw)), std::string::npos) << r.errors;
}

TEST(Failures, NoMemoryForTheFrameStopsBeforeTheDisplayChanges) {
    std::string directory = support::temporary_directory("memory");
    auto l = support::launch("facecube", no_screen(directory + "/x.raw"));
    l.env.push_back({"LD_PRELOAD", support::preloadable(CUBES_FAILING_MALLOC)});
    // A bounded run, should the allocator not be loaded: an endless one would fill the disk.
    l.env.push_back({"CUBES_FRAMES", "2"});
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.errors, "facecube: cannot allocate the 64000-byte off-screen frame\n");
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

// A signal is a keystroke: the run ends through its shut-down with every frame recorded whole.
TEST(Signals, TermEndsTheRunWithACompleteRecording) {
    std::string raw = support::temporary_directory("term") + "/t.raw";
    auto l = support::launch("wirecube", no_screen(raw));
    l.env.push_back({"CUBES_REFRESH", "200"});
    l.signals = {{SIGTERM, support::once_recorded(raw)}};
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_TRUE(support::check_golden("wirecube", support::read_file(raw)));
}

} // namespace
