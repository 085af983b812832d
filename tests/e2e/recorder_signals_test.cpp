// A signal during a recorded run, with each recorder: the run ends through its own shut-down and
// the recording reads back whole in libpng or giflib, every frame the one of its angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/golden.h"
#include "tests/support/images.h"
#include "tests/support/run.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;

support::ImageRgb view(const char* program, int angle) {
    auto indices = support::golden_frame(program, angle % 360);
    return support::in_colours(indices.data());
}

// Signalled a few frames into the run: told by the refreshes it has waited for, where the
// recording is written a buffer at a time or only at the end.
support::Result interrupted(const char* program, const std::string& path, int sig,
                            support::Moment moment = support::once_waited(20)) {
    auto l = support::launch(program, {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", path}});
    l.signals = {{sig, moment}};
    l.seconds_limit = 20;
    return support::run(l);
}

class Recorder : public testing::TestWithParam<int> {};

TEST_P(Recorder, GifIsCompleteAfterTheSignal) {
    CUBES_NEEDS_DECODERS();
    std::string directory = support::temporary_directory("signal_gif");
    auto r = interrupted("cullcube", directory + "/turn.gif", GetParam());
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(support::files(directory), std::vector<std::string>{"turn.gif"});
    support::Gif g = support::read_gif(directory + "/turn.gif");
    ASSERT_EQ(g.error, "");
    ASSERT_GE(g.images.size(), 2u);
    // At 70.086 Hz every second frame is kept: GIF frame i is frame 2i.
    for (std::size_t i = 0; i < g.images.size(); i++)
        EXPECT_TRUE(g.images[i].screen == view("cullcube", int(2 * i))) << "GIF frame " << i;
}

TEST_P(Recorder, PngSeriesIsCompleteAfterTheSignal) {
    CUBES_NEEDS_DECODERS();
    std::string directory = support::temporary_directory("signal_png");
    auto r = interrupted(
        "wirecube", directory + "/f%04d.png", GetParam(),
        [&](pid_t, const support::Result&) { return fs::exists(directory + "/f0001.png"); });
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    auto n = support::files(directory);
    ASSERT_GE(n.size(), 2u);
    for (std::size_t k = 0; k < n.size(); k++) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "f%04zu.png", k);
        ASSERT_EQ(n[k], expected) << "a frame missing or a temporary left";
        support::Png p = support::read_png(directory + "/" + n[k]);
        ASSERT_EQ(p.error, "") << n[k];
        EXPECT_TRUE(p.image == view("wirecube", int(k))) << n[k];
    }
}

TEST_P(Recorder, LastFramePngIsCompleteAfterTheSignal) {
    CUBES_NEEDS_DECODERS();
    std::string directory = support::temporary_directory("signal_png_last");
    auto r = interrupted("facecube", directory + "/last.png", GetParam());
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(support::files(directory), std::vector<std::string>{"last.png"});
    support::Png p = support::read_png(directory + "/last.png");
    ASSERT_EQ(p.error, "");
    // Some angle of the turn, whole: not a frame cut short.
    bool found = false;
    for (int a = 0; a < 360 && !found; a++) found = p.image == view("facecube", a);
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Signals, Recorder, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(sigabbrev_np(i.param));
                         });

} // namespace
