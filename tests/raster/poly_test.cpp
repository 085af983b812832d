// The polygon filler: which pixels each polygon fills, its span table and bounds, and polygons
// that reach beyond the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "raster/poly.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/oracle.h"

namespace {

using cubes::_2D;
using cubes::hauteur_ecran;
using cubes::largeur_ecran;
using support::GuardedFrame;

constexpr std::uint8_t background_colour = 0x55;
constexpr std::uint8_t colour = 0xC3;

// Row y of a polygon is filled on columns [gauche, droite); rows the function leaves out
// (returning gauche == droite) are not filled.
using Rows = std::function<std::pair<int, int>(int y)>;

struct PolyCase {
    const char* name;
    std::vector<_2D> points;
    int pixels;
    Rows rows;
};

void PrintTo(const PolyCase& c, std::ostream* os) { *os << c.name; }

std::pair<int, int> nothing(int) { return {0, 0}; }

void fills(std::vector<_2D> points) {
    cubes::dessine_poly(points.data(), std::int16_t(points.size()), colour);
}

void check(const GuardedFrame& frame, const PolyCase& c) {
    int seen_list = 0;
    for (int y = 0; y < hauteur_ecran; y++) {
        auto [g, d] = c.rows(y);
        for (int x = 0; x < largeur_ecran; x++) {
            std::uint8_t wanted = x >= g && x < d ? colour : background_colour;
            if (frame.pixel(x, y) != wanted) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                return;
            }
            seen_list += wanted == colour;
        }
    }
    EXPECT_EQ(seen_list, c.pixels);
    EXPECT_TRUE(frame.guards_intact());
}

class Polygon : public testing::TestWithParam<PolyCase> {};

TEST_P(Polygon, FillsExactlyTheseSpans) {
    GuardedFrame frame(background_colour);
    fills(GetParam().points);
    check(frame, GetParam());
}

TEST_P(Polygon, FillsTheSameListedTheOtherWayRound) {
    GuardedFrame frame(background_colour);
    std::vector<_2D> points = GetParam().points;
    std::reverse(points.begin(), points.end());
    fills(points);
    check(frame, GetParam());
}

// The outline is the same whichever of its points the list starts from.
TEST_P(Polygon, FillsTheSameStartedFromAnyPoint) {
    for (std::size_t first = 1; first < GetParam().points.size(); first++) {
        GuardedFrame frame(background_colour);
        std::vector<_2D> points = GetParam().points;
        std::rotate(points.begin(), points.begin() + long(first), points.end());
        fills(points);
        SCOPED_TRACE("starting from point " + std::to_string(first));
        check(frame, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Case, Polygon,
    testing::Values(
        PolyCase{"square",
                 {{10, 10}, {20, 10}, {20, 20}, {10, 20}},
                 100,
                 [](int y) {
                     return y >= 10 && y < 20 ? std::pair{10, 20} : nothing(y);
                 }},
        PolyCase{"left_triangle",
                 {{0, 0}, {10, 10}, {0, 10}},
                 55,
                 [](int y) {
                     return y < 10 ? std::pair{0, y + 1} : nothing(y);
                 }},
        PolyCase{"right_triangle",
                 {{10, 0}, {10, 10}, {0, 10}},
                 55,
                 [](int y) {
                     return y < 10 ? std::pair{9 - y, 10} : nothing(y);
                 }},
        PolyCase{"diamond",
                 {{10, 0}, {20, 10}, {10, 20}, {0, 10}},
                 200,
                 [](int y) {
                     if (y < 10) return std::pair{9 - y, 11 + y};
                     if (y < 19) return std::pair{y - 9, 29 - y};
                     return nothing(y);
                 }},
        // Each row is one run from the leftmost to the rightmost crossing: the notch fills.
        PolyCase{"concave",
                 {{0, 0}, {10, 5}, {20, 0}, {20, 10}, {0, 10}},
                 200,
                 [](int y) {
                     return y < 10 ? std::pair{0, 20} : nothing(y);
                 }},
        // A notch in a side: each row still runs from one side to the other.
        PolyCase{"notch_in_a_side",
                 {{0, 0}, {20, 0}, {10, 5}, {20, 10}, {0, 10}},
                 150,
                 [](int y) {
                     if (y < 5) return std::pair{0, 18 - 2 * y};
                     if (y < 10) return std::pair{0, 2 * y + 2};
                     return nothing(y);
                 }},
        // Two sides that cross between rows 5 and 6: the left end is whichever x is smaller.
        PolyCase{"sides_that_cross",
                 {{0, 0}, {10, 5}, {0, 10}, {10, 10}},
                 39,
                 [](int y) {
                     if (y < 5) return std::pair{y + 1, 2 * (y + 1)};
                     if (y < 6) return std::pair{y + 1, 18 - 2 * y};
                     if (y < 10) return std::pair{18 - 2 * y, y + 1};
                     return nothing(y);
                 }},
        // The sloping edge's x is carried by repeated addition: on row 9 it is just below 1.
        PolyCase{"accumulated_error_empty", {{0, 0}, {1, 10}, {0, 10}}, 0, nothing},
        PolyCase{"accumulated_error_one_pixel",
                 {{0, 0}, {1, 5}, {0, 5}},
                 1,
                 [](int y) {
                     return y == 4 ? std::pair{0, 1} : nothing(y);
                 }},
        PolyCase{"one_row", {{5, 5}, {15, 5}, {25, 5}}, 0, nothing},
        PolyCase{"two_points", {{5, 5}, {15, 9}}, 0, nothing},
        PolyCase{"one_point", {{5, 5}}, 0, nothing},
        PolyCase{"right_and_bottom_edge",
                 {{300, 180}, {320, 180}, {320, 200}, {300, 200}},
                 400,
                 [](int y) {
                     return y >= 180 ? std::pair{300, 320} : nothing(y);
                 }},
        PolyCase{"whole_frame",
                 {{0, 0}, {320, 0}, {320, 200}, {0, 200}},
                 64000,
                 [](int) {
                     return std::pair{0, 320};
                 }}),
    [](const testing::TestParamInfo<PolyCase>& i) { return std::string(i.param.name); });

TEST(Polygon, NoPointFillsNothing) {
    GuardedFrame frame(background_colour);
    _2D point = {5, 5};
    cubes::dessine_poly(&point, 0, colour);
    cubes::dessine_poly(&point, -3, colour);
    EXPECT_EQ(frame.count_others(background_colour), 0);
    EXPECT_EQ(cubes::miny, 200);
    EXPECT_EQ(cubes::maxy, 0);
}

TEST(Polygon, OneRowLeavesTheBoundsAsReset) {
    GuardedFrame frame(background_colour);
    fills({{5, 5}, {15, 5}, {25, 5}});
    EXPECT_EQ(cubes::miny, 200);
    EXPECT_EQ(cubes::maxy, 0);
}

TEST(Polygon, TwoPointsGiveEmptySpansOnTheirRows) {
    GuardedFrame frame(background_colour);
    fills({{5, 5}, {15, 9}});
    EXPECT_EQ(cubes::miny, 5);
    EXPECT_EQ(cubes::maxy, 9);
    for (int y = 0; y < 200; y++) {
        if (y >= 5 && y < 9) {
            EXPECT_EQ(cubes::scanline[y].gauche, cubes::scanline[y].droite) << y;
        } else {
            EXPECT_EQ(cubes::scanline[y].gauche, 32000) << y;
            EXPECT_EQ(cubes::scanline[y].droite, -32000) << y;
        }
    }
}

TEST(Polygon, NothingCarriesOverFromThePreviousPolygon) {
    GuardedFrame frame(background_colour);
    fills({{0, 0}, {320, 0}, {320, 200}, {0, 200}});
    frame.fills(background_colour);
    cubes::dessine_poly(std::vector<_2D>{{50, 60}, {52, 60}, {52, 61}, {50, 61}}.data(), 4, 7);
    EXPECT_EQ(frame.count_others(background_colour), 2);
    EXPECT_EQ(frame.pixel(50, 60), 7);
    EXPECT_EQ(frame.pixel(51, 60), 7);
    EXPECT_EQ(cubes::miny, 60);
    EXPECT_EQ(cubes::maxy, 61);
    EXPECT_EQ(cubes::scanline[0].gauche, 32000);
    EXPECT_EQ(cubes::scanline[199].droite, -32000);
}

TEST(Scan, RecordsEachRowAtTheHeightOfTheRowBelow) {
    cubes::dessine_poly(std::vector<_2D>{{0, 0}}.data(), 1, 0); // resets the table
    cubes::scan(0.0f, 0.0f, 10.0f, 5.0f);
    for (int y = 0; y < 5; y++) {
        EXPECT_EQ(cubes::scanline[y].gauche, 2 * (y + 1)) << y;
        EXPECT_EQ(cubes::scanline[y].droite, 2 * (y + 1)) << y;
    }
    EXPECT_EQ(cubes::scanline[5].gauche, 32000); // the lower end's row gets nothing
    EXPECT_EQ(cubes::miny, 0);
    EXPECT_EQ(cubes::maxy, 5);
}

TEST(Scan, WalksAnEdgeDownwardsWhicheverEndComesFirst) {
    cubes::dessine_poly(std::vector<_2D>{{0, 0}}.data(), 1, 0);
    cubes::scan(17.0f, 40.0f, 3.0f, 33.0f);
    std::vector<cubes::TScan> upwards(cubes::scanline, cubes::scanline + 200);
    cubes::dessine_poly(std::vector<_2D>{{0, 0}}.data(), 1, 0);
    cubes::scan(3.0f, 33.0f, 17.0f, 40.0f);
    for (int y = 0; y < 200; y++) {
        EXPECT_EQ(cubes::scanline[y].gauche, upwards[std::size_t(y)].gauche) << y;
        EXPECT_EQ(cubes::scanline[y].droite, upwards[std::size_t(y)].droite) << y;
    }
    EXPECT_EQ(cubes::scanline[33].gauche, 5);
    EXPECT_EQ(cubes::scanline[39].gauche, 17);
}

TEST(Scan, HorizontalEdgeRecordsNothing) {
    cubes::dessine_poly(std::vector<_2D>{{0, 0}}.data(), 1, 0);
    cubes::scan(10.0f, 7.0f, 90.0f, 7.0f);
    EXPECT_EQ(cubes::miny, 200);
    EXPECT_EQ(cubes::maxy, 0);
    EXPECT_EQ(cubes::scanline[7].gauche, 32000);
    EXPECT_EQ(cubes::scanline[7].droite, -32000);
}

TEST(Scan, WidensTheSpansAndBoundsItFinds) {
    cubes::dessine_poly(std::vector<_2D>{{0, 0}}.data(), 1, 0);
    cubes::scan(50.0f, 20.0f, 50.0f, 30.0f);
    cubes::scan(10.0f, 25.0f, 10.0f, 40.0f);
    cubes::scan(90.0f, 22.0f, 90.0f, 28.0f);
    EXPECT_EQ(cubes::miny, 20);
    EXPECT_EQ(cubes::maxy, 40);
    EXPECT_EQ(cubes::scanline[21].gauche, 50);
    EXPECT_EQ(cubes::scanline[21].droite, 50);
    EXPECT_EQ(cubes::scanline[26].gauche, 10);
    EXPECT_EQ(cubes::scanline[26].droite, 90);
    EXPECT_EQ(cubes::scanline[35].gauche, 10);
    EXPECT_EQ(cubes::scanline[35].droite, 10);
}

TEST(Hline, FillsUpToButNotIncludingTheRightEnd) {
    GuardedFrame frame(background_colour);
    cubes::hline(5, 9, 3, colour);
    cubes::hline(40, 40, 3, colour);
    EXPECT_EQ(frame.count_others(background_colour), 4);
    for (int x = 5; x < 9; x++) EXPECT_EQ(frame.pixel(x, 3), colour);
    cubes::hline(0, 320, 199, colour);
    EXPECT_EQ(frame.count_others(background_colour), 324);
    EXPECT_TRUE(frame.guards_intact());
}

TEST(Swap, ExchangesTwoFloats) {
    float a = 1.5f, b = -0.0f;
    cubes::Swap(a, b);
    EXPECT_TRUE(b == 1.5f && a == 0.0f && std::signbit(a));
}

// What the frame must show of a polygon that reaches beyond it: the unbounded filler's window.
std::vector<std::uint8_t> unbounded(const std::vector<_2D>& p) {
    std::vector<std::uint8_t> image(cubes::taille_ecran, background_colour);
    support::poly_unbounded(image.data(), p.data(), int(p.size()), colour);
    return image;
}

struct OffFrameCase {
    const char* name;
    std::vector<_2D> points;
    int pixels; // what the frame must show
};

void PrintTo(const OffFrameCase& c, std::ostream* os) { *os << c.name; }

class PolygonOffFrame : public testing::TestWithParam<OffFrameCase> {};

TEST_P(PolygonOffFrame, ShowsWhatTheUnboundedFillerFillsInsideTheFrame) {
    const OffFrameCase& c = GetParam();
    auto expected_value = unbounded(c.points);
    EXPECT_EQ(int(std::count(expected_value.begin(), expected_value.end(), colour)), c.pixels);
    GuardedFrame frame(background_colour);
    std::vector<_2D> points = c.points;
    cubes::dessine_poly(points.data(), std::int16_t(points.size()), colour);
    EXPECT_EQ(frame.difference(expected_value.data()), -1);
    EXPECT_EQ(frame.count_others(background_colour), c.pixels);
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_EQ(points.size(), c.points.size());
    EXPECT_TRUE(std::equal(points.begin(), points.end(), c.points.begin(),
                           [](_2D a, _2D b) { return a.x == b.x && a.y == b.y; }));
}

INSTANTIATE_TEST_SUITE_P(
    Case, PolygonOffFrame,
    testing::Values(
        OffFrameCase{"overflows_left", {{-30, 50}, {40, 50}, {40, 90}, {-30, 90}}, 1600},
        OffFrameCase{"overflows_top", {{-100, -250}, {300, 120}, {50, 180}}, 35030},
        OffFrameCase{"overflows_bottom_right", {{250, 150}, {500, 170}, {380, 420}}, 2748},
        OffFrameCase{
            "covers_the_frame", {{-300, -300}, {600, -200}, {500, 500}, {-200, 450}}, 64000},
        OffFrameCase{"all_to_the_left", {{-200, 10}, {-10, 10}, {-10, 100}, {-200, 100}}, 0},
        OffFrameCase{"one_past_the_edge", {{300, 190}, {321, 190}, {321, 201}, {300, 201}}, 200},
        OffFrameCase{"row_minus_1", {{10, -1}, {20, -1}, {20, 5}, {10, 5}}, 50},
        OffFrameCase{"concave_on_the_left", {{-50, 20}, {100, 60}, {-50, 100}, {30, 60}}, 2198},
        OffFrameCase{
            "face_one_corner_outside", {{150, 100}, {330, 60}, {340, 210}, {140, 190}}, 20361},
        OffFrameCase{"the_whole_16_bits",
                     {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}},
                     64000},
        OffFrameCase{"large_triangle", {{-32768, -32768}, {32767, -32000}, {-32768, 32767}}, 54885},
        OffFrameCase{
            "from_centre_to_infinity", {{160, 100}, {32767, 32767}, {-32768, 32767}}, 10100},
        OffFrameCase{"slanting_sliver", {{-32768, 32767}, {32767, -32768}, {32767, -32760}}, 3},
        OffFrameCase{"diagonal_of_16_bits", {{0, -32768}, {320, 32767}, {0, 32767}}, 32000}),
    [](const testing::TestParamInfo<OffFrameCase>& i) { return std::string(i.param.name); });

} // namespace
