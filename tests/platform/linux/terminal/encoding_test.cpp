// The terminal display's picture: where it sits, its colours, and the updates it writes, read
// back through a small terminal interpreter.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/terminal/encoding.h"
#include "tests/support/published_palette.h"
#include "tests/support/render.h"
#include "tests/support/text_screen.h"
#include "tests/support/xterm_colours.h"

namespace {

using pc::Aspect;
using pc::terminal::Cell;
using pc::terminal::ColourDepth;
using pc::terminal::Layout;

struct LayoutCase {
    int columns, rows;
    Aspect aspect;
    int width, height, left, top;
};

TEST(TerminalLayout, FillsWhatFitsAtTheAspectCentred) {
    const LayoutCase cases[] = {
        {80, 24, Aspect::crt_4_3, 64, 24, 8, 0},    // 64 / (2 * 24) = 4:3
        {80, 24, Aspect::square_1_1, 77, 24, 1, 0}, // 76.8 rounds to 77
        {200, 60, Aspect::crt_4_3, 160, 60, 20, 0},
        {200, 60, Aspect::square_1_1, 192, 60, 4, 0},
        {40, 100, Aspect::crt_4_3, 40, 15, 0, 42},    // a tall pane: width-bound
        {40, 100, Aspect::square_1_1, 40, 13, 0, 43}, // 12.5 rows round up
        {1, 1, Aspect::crt_4_3, 1, 1, 0, 0},
        {0, 0, Aspect::crt_4_3, 1, 1, 0, 0}, // a terminal that reports no size
        // Four cell widths a pixel at most, 1280 x 400 cells: beyond, only margins grow.
        {1500, 1000, Aspect::square_1_1, 1280, 400, 110, 300},
        {65535, 65535, Aspect::crt_4_3, 1067, 400, 32234, 32567},
        {65535, 300, Aspect::crt_4_3, 800, 300, 32367, 0},
    };
    for (const auto& c : cases) {
        Layout k = pc::terminal::terminal_layout(c.columns, c.rows, c.aspect);
        EXPECT_EQ(k.width, c.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(k.height, c.height) << c.columns << "x" << c.rows;
        EXPECT_EQ(k.left, c.left) << c.columns << "x" << c.rows;
        EXPECT_EQ(k.top, c.top) << c.columns << "x" << c.rows;
    }
}

TEST(TerminalLayout, EverySizeFitsOneSideFullAspectWithinHalfACell) {
    for (Aspect a : {Aspect::crt_4_3, Aspect::square_1_1}) {
        const double wanted = a == Aspect::crt_4_3 ? 4.0 / 3.0 : 8.0 / 5.0;
        for (int c = 1; c <= 300; c += 7) {
            for (int l = 1; l <= 120; l += 5) {
                Layout k = pc::terminal::terminal_layout(c, l, a);
                ASSERT_LE(k.left + k.width, c);
                ASSERT_LE(k.top + k.height, l);
                EXPECT_LE(std::abs((c - k.width) - 2 * k.left), 1);
                EXPECT_LE(std::abs((l - k.height) - 2 * k.top), 1);
                EXPECT_TRUE(k.width == c || k.height == l) << c << "x" << l;
                // Off by at most half a cell in whichever side was fitted to the other.
                if (k.width == c && k.height > 1) {
                    EXPECT_LE(std::abs(k.width / wanted / 2 - k.height), 0.5) << c << "x" << l;
                } else if (k.width > 1 && k.width < c) {
                    EXPECT_LE(std::abs(2 * k.height * wanted - k.width), 0.5) << c << "x" << l;
                }
            }
        }
    }
}

TEST(TerminalColours, NearestXtermEntriesOfKnownColours) {
    struct {
        pc::Colour c;
        int xterm;
    } cases[] = {
        {{0, 0, 0}, 16},        // black of the cube, not the theme's colour 0
        {{255, 255, 255}, 231}, // white of the cube
        {{128, 128, 128}, 244}, // the grey ramp's 8 + 10 * 12
        {{0, 0, 170}, 19},      // nearest cube level of 170 is 175
        {{255, 85, 85}, 203},   // 85 lies between cube levels 0 and 95
        {{20, 20, 20}, 233},    // dark greys go to the ramp (18), finer than the cube
    };
    for (const auto& k : cases)
        EXPECT_EQ(pc::terminal::nearest_xterm(k.c), k.xterm)
            << int(k.c.r) << "," << int(k.c.g) << "," << int(k.c.b);
}

TEST(TerminalColours, TableFollowsThePaletteInBothDepths) {
    auto real = pc::terminal::terminal_colours(ColourDepth::true_colour);
    auto xterm = pc::terminal::terminal_colours(ColourDepth::xterm_256);
    EXPECT_EQ(real[0], 0x000000u);
    EXPECT_EQ(real[1], 0x0000AAu);
    EXPECT_EQ(real[31], 0xFFFFFFu);
    EXPECT_EQ(xterm[31], 231u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(xterm[i], 16u) << i;
        const auto& v = support::published_vga_palette[std::size_t(i)];
        int nearest = support::nearest_xterm_colour(
            {support::widened(v.r), support::widened(v.g), support::widened(v.b)});
        EXPECT_EQ(int(xterm[i]), nearest) << i;
        EXPECT_EQ(real[i], std::uint32_t(support::widened(v.r)) << 16 |
                               std::uint32_t(support::widened(v.g)) << 8 | support::widened(v.b))
            << i;
    }
}

// At one pixel a half cell, each shows its own pixel.
TEST(Sampling, EachHalfCellShowsItsPixelAtFullSize) {
    std::vector<std::uint8_t> image(64000, 0);
    // At 320 x 100 cells each cell is one column and two rows of the frame.
    for (int x = 0; x < 320; ++x) image[std::size_t(5 * 320 + x)] = std::uint8_t(x & 0xFF);
    image[4 * 320 + 7] = 200;
    std::array<std::uint32_t, 256> identity;
    for (int i = 0; i < 256; ++i) identity[i] = std::uint32_t(i);
    Layout k = pc::terminal::terminal_layout(320, 100, Aspect::square_1_1);
    ASSERT_EQ(k.width, 320);
    ASSERT_EQ(k.height, 100);
    std::vector<Cell> cells;
    pc::terminal::sample(image.data(), k, identity, cells);
    ASSERT_EQ(cells.size(), 32000u);
    EXPECT_EQ(cells[2 * 320 + 7], (Cell{200, 7}));
    EXPECT_EQ(cells[2 * 320 + 300], (Cell{0, 300 & 0xFF}));
    EXPECT_EQ(cells[3 * 320 + 7], (Cell{0, 0}));
}

// Drawn with spaces, a cell is one picture row of the terminal's: at 320 x 100 cells, two rows of
// the frame, of which the cell shows the commonest colour other than the background.
TEST(Sampling, WithSpacesACellShowsItsWholeArea) {
    std::vector<std::uint8_t> image(64000, 0);
    image[4 * 320 + 7] = 200;
    image[5 * 320 + 9] = 9;
    image[199 * 320 + 319] = 7;
    std::array<std::uint32_t, 256> identity;
    for (int i = 0; i < 256; ++i) identity[i] = std::uint32_t(i);
    Layout k = pc::terminal::terminal_layout(320, 100, Aspect::square_1_1);
    k.glyphs = pc::terminal::Glyphs::spaces;
    std::vector<Cell> cells;
    pc::terminal::sample(image.data(), k, identity, cells);
    ASSERT_EQ(cells.size(), 32000u);
    EXPECT_EQ(cells[2 * 320 + 7], (Cell{200, 200}));
    EXPECT_EQ(cells[2 * 320 + 9], (Cell{9, 9}));
    EXPECT_EQ(cells[3 * 320 + 7], (Cell{0, 0}));
    EXPECT_EQ(cells[99 * 320 + 319], (Cell{7, 7}));
}

// Reduced, a half cell shows the commonest colour of its area other than the background, so a
// one-pixel line stays whole instead of breaking into dots.
TEST(Sampling, ReducingKeepsThinLinesAndTheCommonestColour) {
    std::array<std::uint32_t, 256> identity;
    for (int i = 0; i < 256; ++i) identity[i] = std::uint32_t(i);
    std::vector<std::uint8_t> image(64000, 0);
    for (int y = 0; y < 200; ++y) image[std::size_t(y * 320 + 101)] = 31;
    Layout k =
        pc::terminal::terminal_layout(80, 25, Aspect::square_1_1); // 4 columns a cell or more
    ASSERT_LT(k.width, 100);
    std::vector<Cell> cells;
    pc::terminal::sample(image.data(), k, identity, cells);
    int column = 101 * k.width / 320;
    for (int y = 0; y < k.height; ++y)
        for (int x = 0; x < k.width; ++x) {
            std::uint32_t wanted = x == column ? 31 : 0;
            ASSERT_EQ(cells[std::size_t(y * k.width + x)], (Cell{wanted, wanted})) << x << "," << y;
        }

    // Three cells across: the middle one covers columns 106 to 212 of rows 0 to 99 above.
    std::fill(image.begin(), image.end(), 0);
    for (int x = 106; x < 213; ++x) image[std::size_t(10 * 320 + x)] = 25;
    for (int x = 106; x < 213; ++x)
        for (int y : {20, 21}) image[std::size_t(y * 320 + x)] = 22;
    image[0] = 9;
    image[199 * 320 + 319] = 7;
    k = pc::terminal::terminal_layout(3, 1, Aspect::square_1_1);
    pc::terminal::sample(image.data(), k, identity, cells);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (Cell{9, 0}));  // the corners are inside the picture
    EXPECT_EQ(cells[1], (Cell{22, 0})); // 22 twice as common as 25
    EXPECT_EQ(cells[2], (Cell{0, 7}));
}

// What a terminal shows after each update, against what was sampled.
void check_screen(const support::TextScreen& e, const Layout& k, const std::vector<Cell>& wanted) {
    for (int y = 0; y < k.rows; ++y) {
        for (int x = 0; x < k.columns; ++x) {
            auto m = e.halves(x, y);
            bool inside = x >= k.left && x < k.left + k.width && y >= k.top && y < k.top + k.height;
            if (!inside) {
                ASSERT_EQ(e.at(x, y).glyph, U' ') << x << "," << y;
                ASSERT_EQ(m.first, -1) << "margin " << x << "," << y;
                continue;
            }
            const Cell& c =
                wanted[std::size_t(y - k.top) * std::size_t(k.width) + std::size_t(x - k.left)];
            ASSERT_EQ(m.first, std::int64_t(c.top)) << x << "," << y;
            ASSERT_EQ(m.second, std::int64_t(c.bottom)) << x << "," << y;
        }
    }
}

std::vector<std::uint8_t> noise_image(unsigned seed, int block) {
    std::vector<std::uint8_t> image(64000);
    const std::uint8_t shades[] = {0, 31, 20, 40, 1};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            unsigned h = seed ^ unsigned(x / block) * 2654435761u ^ unsigned(y / block) * 40503u;
            h = h * 1103515245u + 12345u;
            image[std::size_t(y * 320 + x)] = shades[(h >> 16) % 5];
        }
    return image;
}

struct SequenceCase {
    int columns, rows;
    ColourDepth depth;
    pc::terminal::Glyphs glyphs = pc::terminal::Glyphs::half_blocks;
};

class Update : public testing::TestWithParam<SequenceCase> {};

// A run of updates, each applied on top of the last, leaves the screen showing the latest
// picture, with no colour set twice and no cursor move to where the cursor was; drawn with
// spaces, in bytes that every charset reads alike.
TEST_P(Update, EachUpdateLeavesTheLatestPictureOnScreen) {
    const SequenceCase& p = GetParam();
    Layout k = pc::terminal::terminal_layout(p.columns, p.rows, Aspect::crt_4_3);
    k.glyphs = p.glyphs;
    auto colours = pc::terminal::terminal_colours(p.depth);
    support::TextScreen e(p.columns, p.rows);
    std::vector<std::vector<std::uint8_t>> images;
    for (int angle : {0, 1, 2, 45, 46})
        images.push_back(support::expected_image("cullcube", angle));
    for (int angle : {0, 1, 90}) images.push_back(support::expected_image("wirecube", angle));
    images.push_back(std::vector<std::uint8_t>(64000, 0));
    images.push_back(noise_image(7, 1));
    images.push_back(noise_image(9, 3));
    images.push_back(noise_image(9, 4));
    images.push_back(support::expected_image("facecube", 10));

    std::vector<Cell> before, after;
    pc::terminal::Pen pen;
    for (std::size_t n = 0; n < images.size(); ++n) {
        pc::terminal::sample(images[n].data(), k, colours, after);
        std::string bytes;
        pc::terminal::encode_update(before, after, k, p.depth, pen, bytes);
        if (p.glyphs == pc::terminal::Glyphs::spaces) {
            for (char c : bytes)
                ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "image " << n << ": not ASCII";
        }
        e.interpret(bytes);
        ASSERT_TRUE(e.unknowns.empty()) << "image " << n << ": " << e.unknowns.front();
        check_screen(e, k, after);
        ASSERT_EQ(e.wasted_colours, 0) << "image " << n;
        ASSERT_EQ(e.wasted_moves, 0) << "image " << n;
        before.swap(after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Update,
    testing::Values(SequenceCase{80, 24, ColourDepth::xterm_256},
                    SequenceCase{80, 24, ColourDepth::true_colour},
                    SequenceCase{200, 60, ColourDepth::xterm_256},
                    SequenceCase{41, 50, ColourDepth::true_colour},
                    SequenceCase{400, 120, ColourDepth::xterm_256},
                    SequenceCase{80, 24, ColourDepth::xterm_256, pc::terminal::Glyphs::spaces},
                    SequenceCase{41, 50, ColourDepth::true_colour, pc::terminal::Glyphs::spaces}),
    [](const testing::TestParamInfo<SequenceCase>& i) {
        return std::to_string(i.param.columns) + "x" + std::to_string(i.param.rows) +
               (i.param.depth == ColourDepth::xterm_256 ? "_256" : "_24bit") +
               (i.param.glyphs == pc::terminal::Glyphs::spaces ? "_spaces" : "");
    });

TEST(MinimalUpdate, NothingChangedWritesNothing) {
    Layout k = pc::terminal::terminal_layout(80, 24, Aspect::crt_4_3);
    auto image = support::expected_image("facecube", 3);
    auto colours = pc::terminal::terminal_colours(ColourDepth::xterm_256);
    std::vector<Cell> a, b;
    pc::terminal::sample(image.data(), k, colours, a);
    pc::terminal::sample(image.data(), k, colours, b);
    pc::terminal::Pen pen{0, 0};
    std::string bytes;
    pc::terminal::encode_update(a, b, k, ColourDepth::xterm_256, pen, bytes);
    EXPECT_EQ(bytes, "");
}

// Cursor moves only where a run of changed cells breaks; a short break of cells that need no
// new colour is written over instead, since that costs fewer bytes than a move.
TEST(MinimalUpdate, CursorMovesOnlyWhereARunBreaks) {
    struct {
        std::vector<int> changed; // columns of row 3 that change
        int moves;                // cursor moves expected
    } cases[] = {
        {{10}, 1},     {{10, 11, 12, 13}, 1},
        {{10, 12}, 1}, // one unchanged cell between: rewritten
        {{10, 14}, 1}, // three: still cheaper than a move
        {{10, 15}, 2}, // four: a move forward
        {{10, 40}, 2}, {{0, 63}, 2},
    };
    Layout k = pc::terminal::terminal_layout(80, 24, Aspect::crt_4_3);
    std::vector<Cell> before(std::size_t(k.width * k.height), Cell{16, 16});
    for (const auto& c : cases) {
        auto after = before;
        for (int x : c.changed) after[std::size_t(3 * k.width + x)] = {231, 16};
        pc::terminal::Pen pen{16, 16};
        std::string bytes;
        pc::terminal::encode_update(before, after, k, ColourDepth::xterm_256, pen, bytes);
        support::TextScreen e(80, 24);
        e.interpret(bytes);
        EXPECT_EQ(e.moves, c.moves) << bytes.substr(1);
        EXPECT_EQ(e.colour_sequences, 1) << bytes.substr(1);
        EXPECT_TRUE(e.unknowns.empty());
    }
}

} // namespace
