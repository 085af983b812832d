// Lines: the pixels each walk lights, exact to the pixel, and lines that leave the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "raster/ligne.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/oracle.h"

namespace {

using cubes::hauteur_ecran;
using cubes::largeur_ecran;
using support::GuardedFrame;
using support::Pixel;

constexpr std::uint8_t background_colour = 0x55;

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::uint8_t colour;
    std::vector<Pixel> lit;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineInFrame : public testing::TestWithParam<LineCase> {};

TEST_P(LineInFrame, LightsExactlyTheseBytes) {
    const LineCase& c = GetParam();
    GuardedFrame frame(background_colour);
    cubes::line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2),
                c.colour);
    for (auto [x, y] : c.lit) EXPECT_EQ(frame.pixel(x, y), c.colour) << x << "," << y;
    EXPECT_EQ(frame.count_others(background_colour), int(c.lit.size()));
    EXPECT_TRUE(frame.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(
    Case, LineInFrame,
    testing::Values(
        LineCase{"point", 7, 9, 7, 9, 31, {{7, 9}}},
        LineCase{"horizontal", 10, 5, 14, 5, 31, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        LineCase{
            "horizontal_back", 14, 5, 10, 5, 31, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        LineCase{"vertical", 0, 0, 0, 3, 31, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        LineCase{"diagonal", 0, 0, 3, 3, 31, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"rising_diagonal", 3, 0, 0, 3, 31, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        // Along x the row changes only once the error passes a whole xdiff: the end point
        // stays unlit and the direction decides which row is drawn.
        LineCase{"slope_4_1", 0, 0, 4, 1, 31, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        LineCase{"slope_4_1_back", 4, 1, 0, 0, 31, {{4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}}},
        LineCase{"slope_4_2", 0, 0, 4, 2, 31, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        LineCase{"slope_3_2", 0, 0, 3, 2, 31, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        // Along y the column moves as soon as the error is positive.
        LineCase{"steep_1_4", 0, 0, 1, 4, 31, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        LineCase{"steep_1_4_back", 1, 4, 0, 0, 31, {{1, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
        LineCase{"steep_2_4", 0, 0, 2, 4, 31, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        LineCase{"last_byte", 319, 199, 319, 199, 31, {{319, 199}}},
        LineCase{"colour_0", 5, 5, 7, 5, 0, {{5, 5}, {6, 5}, {7, 5}}},
        LineCase{"colour_255", 5, 5, 5, 7, 255, {{5, 5}, {5, 6}, {5, 7}}}),
    [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(Line, SinglePointIsByte2887) {
    GuardedFrame frame;
    cubes::line(7, 9, 7, 9, 31);
    EXPECT_EQ(frame.frame()[2887], 31);
    EXPECT_EQ(frame.count_others(0), 1);
}

TEST(Line, FrameDiagonalStopsOneRowShortOfTheCorner) {
    GuardedFrame frame;
    cubes::line(0, 0, 319, 199, 31);
    EXPECT_EQ(frame.count_others(0), 320);
    EXPECT_EQ(frame.frame()[0], 31);
    EXPECT_EQ(frame.pixel(319, 198), 31);
    EXPECT_EQ(frame.pixel(319, 199), 0);
    EXPECT_TRUE(frame.guards_intact());
}

TEST(Line, CornerToCornerInEveryDirectionStaysInTheFrame) {
    const int corners[4][2] = {{0, 0}, {319, 0}, {319, 199}, {0, 199}};
    for (auto& a : corners)
        for (auto& b : corners) {
            GuardedFrame frame;
            cubes::line(std::int16_t(a[0]), std::int16_t(a[1]), std::int16_t(b[0]),
                        std::int16_t(b[1]), 9);
            int length = std::max(std::abs(b[0] - a[0]), std::abs(b[1] - a[1])) + 1;
            EXPECT_EQ(frame.count_others(0), length);
            EXPECT_EQ(frame.pixel(a[0], a[1]), 9);
            EXPECT_TRUE(frame.guards_intact());
        }
}

// Every pair of end points in a small grid, both ways round, against the closed form: the count
// is always the longer difference plus one, so no byte is written twice.
TEST(Line, EveryShortLineMatchesTheClosedForm) {
    GuardedFrame frame;
    for (int x1 = 0; x1 < 7; x1++)
        for (int y1 = 0; y1 < 7; y1++)
            for (int x2 = 0; x2 < 7; x2++)
                for (int y2 = 0; y2 < 7; y2++) {
                    int ox = 150, oy = 95;
                    cubes::line(std::int16_t(ox + x1), std::int16_t(oy + y1), std::int16_t(ox + x2),
                                std::int16_t(oy + y2), 1);
                    auto expected_values = support::line_pixels(x1, y1, x2, y2);
                    ASSERT_EQ(int(expected_values.size()),
                              std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
                    for (auto [x, y] : expected_values) {
                        ASSERT_EQ(frame.pixel(ox + x, oy + y), 1)
                            << x1 << "," << y1 << " to " << x2 << "," << y2 << ": " << x << ","
                            << y;
                        frame.frame()[(oy + y) * largeur_ecran + ox + x] = 0;
                    }
                    ASSERT_EQ(frame.count_others(0), 0)
                        << x1 << "," << y1 << " to " << x2 << "," << y2;
                }
}

// What the frame must show of a line that leaves it: the unbounded walk's window.
std::vector<std::uint8_t> unbounded(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    std::vector<std::uint8_t> image(cubes::taille_ecran, background_colour);
    support::line_unbounded(image.data(), x1, y1, x2, y2, colour);
    return image;
}

struct OffFrameCase {
    const char* name;
    int x1, y1, x2, y2;
    int lit; // pixels the frame must show
};

void PrintTo(const OffFrameCase& c, std::ostream* os) { *os << c.name; }

class LineOffFrame : public testing::TestWithParam<OffFrameCase> {};

TEST_P(LineOffFrame, ShowsWhatTheUnboundedWalkLightsInsideTheFrame) {
    const OffFrameCase& c = GetParam();
    auto expected_value = unbounded(c.x1, c.y1, c.x2, c.y2, 31);
    GuardedFrame frame(background_colour);
    cubes::line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2), 31);
    EXPECT_EQ(frame.difference(expected_value.data()), -1);
    EXPECT_EQ(frame.count_others(background_colour), c.lit);
    EXPECT_TRUE(frame.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(
    Case, LineOffFrame,
    testing::Values(OffFrameCase{"enters_from_the_left", -50, 20, 100, 80, 101},
                    OffFrameCase{"leaves_bottom_right", 300, 190, 400, 260, 15},
                    OffFrameCase{"traverse", -100, -30, 420, 230, 320},
                    OffFrameCase{"steep_crosses_the_top", 160, -300, 170, 300, 200},
                    OffFrameCase{"grazes_the_corner", -4, 4, 4, -4, 1},
                    OffFrameCase{"passes_beside_the_corner", -5, 3, 3, -5, 0},
                    OffFrameCase{"all_the_way_left", -10, -10, -5, 300, 0},
                    OffFrameCase{"row_200", 0, 200, 319, 200, 0},
                    OffFrameCase{"column_320", 320, 0, 320, 199, 0},
                    OffFrameCase{"row_minus_1", 0, -1, 319, -1, 0},
                    OffFrameCase{"from_row_200_upwards", 10, 200, 30, 180, 20},
                    OffFrameCase{"point_outside", 320, 200, 320, 200, 0}),
    [](const testing::TestParamInfo<OffFrameCase>& i) { return std::string(i.param.name); });

// At the ends of the 16-bit range: the closed form says which pixels the walk passes through, and
// the unbounded walk, which judges the randomized and fuzzed lines, must draw the same.
struct ExtremeCase {
    const char* name;
    int x1, y1, x2, y2;
};

class ExtremeLine : public testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeLine, LightsTheClosedFormPixelsThatFallInside) {
    const ExtremeCase& c = GetParam();
    GuardedFrame frame(background_colour);
    cubes::line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2), 31);
    std::set<Pixel> inside;
    for (auto [x, y] : support::line_pixels(c.x1, c.y1, c.x2, c.y2))
        if (support::in_frame(x, y)) inside.insert({x, y});
    for (auto [x, y] : inside) EXPECT_EQ(frame.pixel(x, y), 31) << x << "," << y;
    EXPECT_EQ(frame.count_others(background_colour), int(inside.size()));
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_EQ(frame.difference(unbounded(c.x1, c.y1, c.x2, c.y2, 31).data()), -1)
        << "the unbounded walk";
}

INSTANTIATE_TEST_SUITE_P(
    Case, ExtremeLine,
    testing::Values(ExtremeCase{"whole_diagonal", -32768, -32768, 32767, 32767},
                    ExtremeCase{"reverse_diagonal", 32767, -32768, -32768, 32767},
                    ExtremeCase{"row_100", -32768, 100, 32767, 100},
                    ExtremeCase{"column_160", 160, 32767, 160, -32768},
                    ExtremeCase{"gentle_slope", -32768, -1000, 32767, 1200},
                    ExtremeCase{"steep_slope", -700, -32768, 900, 32767},
                    ExtremeCase{"from_the_centre", 160, 100, -32768, 32767}),
    [](const testing::TestParamInfo<ExtremeCase>& i) { return std::string(i.param.name); });

// The two references used above are independent: on lines both cover, leaving the frame on
// each side and both ways round, the line must be what each of them draws.
TEST(Line, ALineBothReferencesCoverIsWhatBothDraw) {
    const struct {
        int x1, y1, x2, y2;
    } lines[] = {{-100, -30, 420, 230},
                 {420, 230, -100, -30},
                 {170, -300, 160, 300},
                 {-50, 180, 380, 20},
                 {330, -20, -20, 215}};
    for (const auto& l : lines) {
        GuardedFrame frame(background_colour);
        cubes::line(std::int16_t(l.x1), std::int16_t(l.y1), std::int16_t(l.x2), std::int16_t(l.y2),
                    31);
        std::vector<std::uint8_t> drawn(frame.frame(), frame.frame() + cubes::taille_ecran);
        std::vector<std::uint8_t> form(cubes::taille_ecran, background_colour);
        for (auto [x, y] : support::line_pixels(l.x1, l.y1, l.x2, l.y2))
            if (support::in_frame(x, y)) form[std::size_t(y) * largeur_ecran + x] = 31;
        EXPECT_EQ(drawn, unbounded(l.x1, l.y1, l.x2, l.y2, 31))
            << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2 << ": the walk";
        EXPECT_EQ(drawn, form) << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2
                               << ": the closed form";
        EXPECT_GT(frame.count_others(background_colour), 100);
        EXPECT_TRUE(frame.guards_intact());
    }
}

} // namespace
