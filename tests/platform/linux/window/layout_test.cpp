// The window's first size and the picture's place in a window of any shape.
#include <gtest/gtest.h>

#include "platform/linux/window/layout.h"

namespace {

using pc::Aspect;

struct SizeCase {
    Aspect aspect;
    int desktop_w, desktop_h;
    int l, h;
};

class InitialSize : public testing::TestWithParam<SizeCase> {};

TEST_P(InitialSize, IsTheLargestWholeMultipleWithinFourFifthsOfTheDesktop) {
    const auto& c = GetParam();
    pc::window::Rect t = pc::window::initial_size(c.aspect, c.desktop_w, c.desktop_h);
    EXPECT_EQ(t.width, c.l);
    EXPECT_EQ(t.height, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, InitialSize,
    testing::Values(
        // 1536x864 usable: the height limits 4:3 to three times, square pixels reach four.
        SizeCase{Aspect::crt_4_3, 1920, 1080, 960, 720},
        SizeCase{Aspect::square_1_1, 1920, 1080, 1280, 800},
        // 1024x819: the width allows three, the height three (720 <= 819 < 960).
        SizeCase{Aspect::crt_4_3, 1280, 1024, 960, 720},
        // Exactly on the limit: 80 % of 2000x1500 is 1600x1200, five times 320x240.
        SizeCase{Aspect::crt_4_3, 2000, 1500, 1600, 1200},
        // One pixel short of it falls back to four.
        SizeCase{Aspect::crt_4_3, 1999, 1500, 1280, 960},
        // A HiDPI desktop of 3840x2160.
        SizeCase{Aspect::crt_4_3, 3840, 2160, 2240, 1680},
        // Too small for even one: scale one all the same.
        SizeCase{Aspect::crt_4_3, 320, 200, 320, 240},
        SizeCase{Aspect::square_1_1, 0, 0, 320, 200}));

struct LayoutCase {
    Aspect aspect;
    int l, h;
    pc::window::Rect expected;
};

class PictureRect : public testing::TestWithParam<LayoutCase> {};

TEST_P(PictureRect, KeepsTheShapeCentredWithBars) {
    const auto& c = GetParam();
    pc::window::Rect r = pc::window::picture_rect(c.aspect, c.l, c.h);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PictureRect,
    testing::Values(
        LayoutCase{Aspect::crt_4_3, 960, 720, {0, 0, 960, 720}},
        // Wider than 4:3: bars left and right.
        LayoutCase{Aspect::crt_4_3, 1000, 600, {100, 0, 800, 600}},
        // Taller: bars above and below.
        LayoutCase{Aspect::crt_4_3, 800, 800, {0, 100, 800, 600}},
        // Square pixels are 8:5.
        LayoutCase{Aspect::square_1_1, 1000, 600, {20, 0, 960, 600}},
        LayoutCase{Aspect::square_1_1, 960, 720, {0, 60, 960, 600}},
        // Sizes that do not divide: the picture rounds down, the odd pixel goes to the far bar.
        LayoutCase{Aspect::crt_4_3, 801, 601, {0, 0, 801, 600}},
        LayoutCase{Aspect::crt_4_3, 1001, 599, {101, 0, 798, 599}},
        // A window shrunk to nothing draws nothing rather than something negative.
        LayoutCase{Aspect::crt_4_3, 0, 0, {0, 0, 0, 0}},
        LayoutCase{Aspect::crt_4_3, 500, 0, {250, 0, 0, 0}}));

} // namespace
