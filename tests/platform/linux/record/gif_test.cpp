// The GIF recorder fed the programs' own frames at many refresh rates, its file read back by
// giflib: what a browser plays must keep the run's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/linux/modules/modules.h"
#include "platform/linux/record/recorder.h"
#include "tests/support/images.h"
#include "tests/support/needs.h"
#include "tests/support/quoting.h"
#include "tests/support/render.h"
#include "tests/support/run.h"

namespace {

struct Case {
    double hz;         // the run's refresh rate; 0 is no pacing
    int frames;        // presented frames
    int expected_step; // a kept frame every this many
};

// The recorder as the programs get it, from its module; none where this build has no giflib.
#define GIF_RECORDER(e)                                                                            \
    auto e = pc::load_gif_recorder();                                                              \
    CUBES_NEEDS(e, pc::why_not_loaded("GIF recording"))

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.hz << " Hz, " << c.frames << " frames";
}

// A frame of its own for each k, so that a frame shown at the wrong moment cannot go unseen: the
// programs' own drawing, here only as pictures to record (the golden tests judge the drawing).
std::vector<std::uint8_t> image_number(int k) {
    return support::expected_image("facecube", k % 360);
}

class Cadence : public testing::TestWithParam<Case> {};

TEST_P(Cadence, EveryFrameBeginsOnTheRunsClockAndLastsAtLeastTwoHundredths) {
    CUBES_NEEDS_DECODERS();
    const Case c = GetParam();
    std::string path = support::temporary_directory("gif") + "/film.gif";
    pc::Settings settings;
    settings.refresh = c.hz;
    GIF_RECORDER(e);
    std::string error;
    ASSERT_TRUE(e->open(path, settings, error)) << error;
    std::vector<std::vector<std::uint8_t>> presented;
    for (int k = 0; k < c.frames; ++k) {
        presented.push_back(image_number(k));
        ASSERT_TRUE(e->image(presented.back().data(), error)) << error;
    }
    ASSERT_TRUE(e->finish(error)) << error;

    support::Gif g = support::read_gif(path);
    ASSERT_EQ(g.error, "");
    ASSERT_FALSE(g.images.empty());
    EXPECT_TRUE(g.endless_loop);
    const double hz = c.hz > 0 ? c.hz : 70.086;
    auto moment = [&](int k) { return 100.0 * k / hz; }; // hundredths of a second

    // Each GIF frame shows a frame the run presented within half a hundredth of its beginning.
    std::int64_t start = 0;
    int previous = -1;
    for (std::size_t i = 0; i < g.images.size(); ++i) {
        const support::ImageGif& im = g.images[i];
        int k = -1;
        for (int n = 0; n < c.frames && k < 0; ++n)
            if (std::abs(moment(n) - double(start)) <= 0.5 &&
                im.screen == support::in_colours(presented[std::size_t(n)].data()))
                k = n;
        ASSERT_GE(k, 0) << "GIF frame " << i << " at " << start
                        << " cs shows no frame the run presented then";
        if (previous >= 0) {
            EXPECT_EQ(k - previous, c.expected_step) << "frame " << i;
        }
        // A single picture does not animate: its delay is never used.
        if (g.images.size() > 1) {
            EXPECT_GE(im.delay, 2) << "frame " << i;
        }
        previous = k;
        start += im.delay;
    }
    // The loop starts again when the run ended, give or take half a hundredth.
    if (g.images.size() > 1) {
        EXPECT_LE(std::abs(double(start) - moment(c.frames)), 0.5);
    }
}

// Where a moment falls more than half a hundredth past a whole one, rounding and truncation
// differ: at 70.086 Hz frame 2 begins at 2.854 hundredths (3 rounded, 2 truncated), at 60 Hz
// frame 4 at 6.667, at 100.5 Hz frame 3 at 2.985.
INSTANTIATE_TEST_SUITE_P(Rate, Cadence,
                         testing::Values(Case{0, 40, 2}, Case{70.086, 41, 2}, Case{60, 30, 2},
                                         Case{50, 25, 1}, Case{30, 20, 1}, Case{1, 3, 1},
                                         Case{100.5, 31, 3}, Case{1000, 200, 20}, Case{59.94, 2, 2},
                                         Case{70.086, 1, 1}));

TEST(Gif, FramesStoreOnlyTheRectangleThatChanged) {
    CUBES_NEEDS_DECODERS();
    std::string path = support::temporary_directory("gif") + "/film.gif";
    pc::Settings settings;
    settings.refresh = 25; // every frame kept
    GIF_RECORDER(e);
    std::string error;
    ASSERT_TRUE(e->open(path, settings, error)) << error;
    // Frame 2 repeats frame 1: a frame with nothing changed still holds a pixel.
    std::vector<std::vector<std::uint8_t>> images = {image_number(10), image_number(11),
                                                     image_number(11), image_number(40)};
    for (auto& im : images) ASSERT_TRUE(e->image(im.data(), error)) << error;
    ASSERT_TRUE(e->finish(error)) << error;

    support::Gif g = support::read_gif(path);
    ASSERT_EQ(g.error, "");
    ASSERT_EQ(g.images.size(), images.size());
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 200);
    EXPECT_EQ(g.palette, support::published_palette_bytes());
    EXPECT_EQ(g.images[0].width * g.images[0].height, 64000);
    EXPECT_EQ(g.images[2].width * g.images[2].height, 1);
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(g.images[i].screen, support::in_colours(images[i].data())) << "frame " << i;
        EXPECT_TRUE(g.images[i].disposition == 0 || g.images[i].disposition == 1);
    }
    // Every edge of a stored rectangle touches a changed pixel.
    for (std::size_t i : {1u, 3u}) {
        const support::ImageGif& im = g.images[i];
        auto change = [&](int x, int y) {
            return images[i][y * 320 + x] != images[i - 1][y * 320 + x];
        };
        bool top = false, bottom = false, left = false, right = false;
        for (int x = im.x; x < im.x + im.width; ++x) {
            top = top || change(x, im.y);
            bottom = bottom || change(x, im.y + im.height - 1);
        }
        for (int y = im.y; y < im.y + im.height; ++y) {
            left = left || change(im.x, y);
            right = right || change(im.x + im.width - 1, y);
        }
        EXPECT_TRUE(top && bottom && left && right) << "frame " << i;
        EXPECT_LT(im.width * im.height, 64000 / 2) << "frame " << i;
    }
}

TEST(Gif, ARunWithNoFrameWritesNoFileAndSaysSo) {
    std::string directory = support::temporary_directory("gif");
    GIF_RECORDER(e);
    std::string error;
    ASSERT_TRUE(e->open(directory + "/empty.gif", pc::Settings{}, error)) << error;
    EXPECT_FALSE(e->finish(error));
    EXPECT_NE(error.find(support::shown(directory) + "/empty.gif: "), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

} // namespace
