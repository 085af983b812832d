// line and dessine_poly on many pseudo-random inputs from a fixed seed, held to the walks as
// written: exactly them for points the algorithms accept, their unclipped pixels inside the frame
// for any other 16-bit points, and never a byte outside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

#include "display/virtuel.h"
#include "raster/ligne.h"
#include "raster/poly.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/oracle.h"

namespace {

using cubes::_2D;
using support::GuardedFrame;

// A whole frame of one colour, for an oracle to draw into.
struct Image {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(cubes::taille_ecran);
    std::uint8_t* data() { return bytes.data(); }
    void fills(std::uint8_t background_colour) {
        std::fill(bytes.begin(), bytes.end(), background_colour);
    }
};

// Coordinates drawn from a mix: inside the frame, just around it, well beyond, and anywhere in
// the 16-bit range with its ends, so that every path of the code is taken often.
struct Draw {
    std::mt19937 gen;
    explicit Draw(unsigned seed) : gen(seed) {}
    int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); }
    std::int16_t coordinate(int classify, int size) {
        switch (classify) {
        case 0:
            return std::int16_t(between(0, size));
        case 1:
            return std::int16_t(between(-40, size + 40));
        case 2:
            return std::int16_t(between(-700, size + 700));
        default:
            switch (between(0, 5)) {
            case 0:
                return -32768;
            case 1:
                return 32767;
            default:
                return std::int16_t(between(-32768, 32767));
            }
        }
    }
    int classify() {
        int r = between(0, 99);
        return r < 35 ? 0 : r < 79 ? 1 : r < 99 ? 2 : 3;
    }
};

std::string describe(const _2D* p, int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += "(" + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + ")";
    return s;
}

TEST(RandomLine, MatchesTheWalkAndNeverWritesOutsideTheFrame) {
    Draw t(20261222);
    GuardedFrame drawn;
    Image expected;
    int in_frame = 0;
    for (int n = 0; n < 100000; n++) {
        int c1 = t.classify(), c2 = t.between(0, 3) ? c1 : t.classify();
        std::int16_t x1 = t.coordinate(c1, 319), y1 = t.coordinate(c1, 199);
        std::int16_t x2 = t.coordinate(c2, 319), y2 = t.coordinate(c2, 199);
        std::uint8_t colour = std::uint8_t(t.between(0, 255)),
                     background_colour = std::uint8_t(colour + 1);
        drawn.fills(background_colour);
        expected.fills(background_colour);
        cubes::line(x1, y1, x2, y2, colour);
        ASSERT_TRUE(drawn.guards_intact()) << x1 << "," << y1 << " " << x2 << "," << y2;
        if (support::line_in_frame(x1, y1, x2, y2)) {
            support::line_as_written(expected.data(), x1, y1, x2, y2, colour);
            ++in_frame;
        } else {
            support::line_unbounded(expected.data(), x1, y1, x2, y2, colour);
        }
        ASSERT_EQ(drawn.difference(expected.data()), -1)
            << "line " << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    // Both paths were exercised in earnest.
    EXPECT_GT(in_frame, 20000);
    EXPECT_GT(100000 - in_frame, 20000);
}

// Inside the frame the line is both the walk as written and the unbounded walk: the latter,
// which judges every line that leaves the frame, is held to the line where both apply.
TEST(RandomLine, InsideTheFrameItIsAlsoTheUnboundedWalk) {
    Draw t(7);
    GuardedFrame drawn;
    Image written, unbounded;
    for (int n = 0; n < 20000; n++) {
        std::int16_t x1 = t.coordinate(0, 319), y1 = t.coordinate(0, 199);
        std::int16_t x2 = t.coordinate(0, 319), y2 = t.coordinate(0, 199);
        drawn.fills(0);
        written.fills(0);
        unbounded.fills(0);
        cubes::line(x1, y1, x2, y2, 9);
        support::line_as_written(written.data(), x1, y1, x2, y2, 9);
        support::line_unbounded(unbounded.data(), x1, y1, x2, y2, 9);
        ASSERT_EQ(drawn.difference(written.data()), -1)
            << x1 << "," << y1 << " " << x2 << "," << y2;
        ASSERT_EQ(drawn.difference(unbounded.data()), -1)
            << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST(RandomPoly, MatchesTheFillerAndNeverWritesOutsideTheFrame) {
    Draw t(1992);
    GuardedFrame drawn;
    Image expected;
    int in_frame = 0, filled = 0;
    for (int n = 0; n < 100000; n++) {
        _2D points[12];
        int nb = t.between(0, 12);
        int classify = t.classify();
        for (int i = 0; i < nb; i++) {
            // Now and then one point alone strays from the others' class.
            int c = t.between(0, 7) ? classify : t.classify();
            points[i] = {t.coordinate(c, 320), t.coordinate(c, 200)};
        }
        int nbcotes = nb ? t.between(0, nb) : 0;
        std::uint8_t colour = std::uint8_t(t.between(0, 255)),
                     background_colour = std::uint8_t(colour + 1);
        drawn.fills(background_colour);
        expected.fills(background_colour);
        _2D copy[12];
        std::copy(points, points + nb, copy);
        cubes::dessine_poly(copy, std::int16_t(nbcotes), colour);
        ASSERT_TRUE(drawn.guards_intact()) << describe(points, nbcotes);
        ASSERT_TRUE(std::equal(points, points + nb, copy, [](_2D p, _2D q) {
            return p.x == q.x && p.y == q.y;
        })) << "the filler changed its points";
        if (support::poly_in_frame(points, nbcotes)) {
            support::poly_as_written(expected.data(), points, nbcotes, colour);
            ++in_frame;
        } else {
            support::poly_unbounded(expected.data(), points, nbcotes, colour);
        }
        ASSERT_EQ(drawn.difference(expected.data()), -1)
            << nbcotes << " points " << describe(points, nbcotes);
        if (std::memchr(drawn.frame(), colour, cubes::taille_ecran)) ++filled;
    }
    EXPECT_GT(in_frame, 20000);
    EXPECT_GT(100000 - in_frame, 20000);
    EXPECT_GT(filled, 20000); // most cases fill something, so agreement says something
}

// Likewise the filler inside the frame is both the filler as written and the unbounded one.
TEST(RandomPoly, InsideTheFrameItIsAlsoTheUnboundedFiller) {
    Draw t(11);
    GuardedFrame drawn;
    Image written, unbounded;
    for (int n = 0; n < 20000; n++) {
        _2D points[12];
        int nb = t.between(1, 12);
        for (int i = 0; i < nb; i++) points[i] = {t.coordinate(0, 320), t.coordinate(0, 200)};
        drawn.fills(0);
        written.fills(0);
        unbounded.fills(0);
        _2D copy[12];
        std::copy(points, points + nb, copy);
        cubes::dessine_poly(copy, std::int16_t(nb), 9);
        support::poly_as_written(written.data(), points, nb, 9);
        support::poly_unbounded(unbounded.data(), points, nb, 9);
        ASSERT_EQ(drawn.difference(written.data()), -1) << describe(points, nb);
        ASSERT_EQ(drawn.difference(unbounded.data()), -1) << describe(points, nb);
    }
}

// Inside the frame the filler also leaves the span table and the row bounds of the filler as
// written, whichever way it walks the edges. Few points, often on shared rows, so that outlines
// of two sides, flat tops and bottoms, sides that cross and outlines that are not two sides all
// come up.
TEST(RandomPoly, InsideTheFrameItLeavesTheTableAndBoundsAsWritten) {
    Draw t(1993);
    GuardedFrame drawn;
    Image written;
    int compared_rows = 0;
    for (int n = 0; n < 50000; n++) {
        _2D points[7];
        int nb = t.between(1, 7);
        int rows = t.between(0, 1) ? 200 : 6; // a few rows make points share them
        for (int i = 0; i < nb; i++)
            points[i] = {t.coordinate(0, 320), std::int16_t(t.between(0, rows) * (200 / rows))};
        drawn.fills(0);
        written.fills(0);
        _2D copy[7];
        std::copy(points, points + nb, copy);
        cubes::dessine_poly(copy, std::int16_t(nb), 9);
        support::poly_as_written(written.data(), points, nb, 9);
        support::WrittenTable expected = support::table_as_written();
        ASSERT_EQ(cubes::miny, expected.first_row) << describe(points, nb);
        ASSERT_EQ(cubes::maxy, expected.end_row) << describe(points, nb);
        for (int y = 0; y < 200; y++) {
            ASSERT_EQ(cubes::scanline[y].gauche, expected.left[y])
                << y << " " << describe(points, nb);
            ASSERT_EQ(cubes::scanline[y].droite, expected.right[y])
                << y << " " << describe(points, nb);
        }
        ASSERT_EQ(drawn.difference(written.data()), -1) << describe(points, nb);
        compared_rows += expected.end_row > expected.first_row;
    }
    EXPECT_GT(compared_rows, 40000); // most polygons cover rows, so the tables say something
}

// scan on its own takes any floats: NaN, infinities, reals far beyond 16 bits. It must keep
// to the span table and convert nothing out of range (the sanitizer build watches both), and
// record the edge where the filler will look: the row bounds are the edge's top and bottom
// rows, truncated and brought into the table, and the rows given a span are the table's rows
// from the top one down to the edge's end, one x each.
TEST(RandomScan, AnyFloatsStayInsideTheTable) {
    std::mt19937 gen(3);
    const float specials[] = {NAN,     INFINITY, -INFINITY, 1e30f, -1e30f, 3.5e9f,
                              -3.5e9f, 65536.5f, -65537.5f, 0.0f,  -0.0f,  200.0f,
                              199.99f, 320.0f,   1e-30f,    1e-7f, 0.5f};
    auto real_value = [&]() -> float {
        switch (gen() % 4) {
        case 0:
            return specials[gen() % std::size(specials)];
        case 1:
            return float(std::int32_t(gen() % 1000) - 300) + float(gen() % 100) / 100.0f;
        case 2:
            return std::uniform_real_distribution<float>(-1e6f, 1e6f)(gen);
        default: {
            std::uint32_t bits = std::uint32_t(gen());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        }
    };
    // A row of the edge brought into the table: truncated toward zero, then 0..200.
    auto row = [](float y) {
        double t = std::trunc(double(y));
        return t < 0 ? 0 : t > 200 ? 200 : int(t);
    };
    int recorded = 0;
    for (int n = 0; n < 100000; n++) {
        cubes::miny = 200;
        cubes::maxy = 0;
        for (auto& s : cubes::scanline) s = {32000, -32000};
        float x1 = real_value(), y1 = real_value(), x2 = real_value(), y2 = real_value();
        cubes::scan(x1, y1, x2, y2);
        std::ostringstream edge;
        edge << x1 << "," << y1 << " " << x2 << "," << y2;
        bool no_edge = std::isnan(y1) || std::isnan(y2) || y1 == y2;
        float top = std::min(y1, y2), bottom = std::max(y1, y2);
        ASSERT_EQ(cubes::miny, no_edge ? 200 : row(top)) << edge.str();
        ASSERT_EQ(cubes::maxy, no_edge ? 0 : row(bottom)) << edge.str();
        // The rows walked, where every x of the walk is a number (from an infinite top, x on
        // the first row of the table is none).
        float x_top = y1 < y2 ? x1 : x2;
        double step = (double(x2) - double(x1)) / (double(y2) - double(y1));
        bool numbers =
            !no_edge && std::isfinite(top) && std::isfinite(x_top) && std::isfinite(step);
        for (int y = 0; y < 200; ++y) {
            const cubes::TScan& s = cubes::scanline[y];
            bool untouched = s.gauche == 32000 && s.droite == -32000;
            if (no_edge) {
                ASSERT_TRUE(untouched) << "row " << y << ", " << edge.str();
                continue;
            }
            if (!numbers) continue;
            bool walked = double(y) >= std::trunc(double(top)) && float(y) < bottom;
            ASSERT_EQ(!untouched, walked) << "row " << y << ", " << edge.str();
            if (walked) {
                ++recorded;
                // One x on the row: both ends hold it, unless it lies beyond one's start.
                ASSERT_TRUE(s.gauche == s.droite || (s.gauche == 32000 && s.droite >= 32000) ||
                            (s.droite == -32000 && s.gauche <= -32000))
                    << "row " << y << ": " << s.gauche << ".." << s.droite << ", " << edge.str();
            }
        }
    }
    EXPECT_GT(recorded, 100000); // many edges cross the table
}

} // namespace
