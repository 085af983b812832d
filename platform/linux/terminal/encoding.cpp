#include "platform/linux/terminal/encoding.h"

#include <algorithm>
#include <charconv>

#include "platform/mode13h.h"

namespace pc::terminal {

namespace {

constexpr int image_width = mode13h_width;
constexpr int image_height = mode13h_height;

// UTF-8 for two of the three glyphs: upper half, full block, and a space, which shows the
// background.
constexpr const char upper_half[] = "\xE2\x96\x80";
constexpr const char full_block[] = "\xE2\x96\x88";

void number(std::string& s, long v) {
    char t[24];
    auto end = std::to_chars(t, t + sizeof t, v).ptr;
    s.append(t, end);
}

} // namespace

Layout terminal_layout(int columns, int rows, Aspect aspect) {
    Layout c;
    c.columns = std::max(columns, 1);
    c.rows = std::max(rows, 1);
    // Past four cell widths for each pixel either way the picture gains nothing but bytes: a
    // terminal that says it is larger (stty cols 65535 rows 65535) gets it at that size, centred,
    // rather than gigabytes of cells.
    const int room_columns = std::min(c.columns, 4 * image_width);
    const int room_rows = std::min(c.rows, 2 * image_height);
    // The picture's width over its height, an/ad; one cell is 1 wide and 2 tall.
    const long an = aspect == Aspect::crt_4_3 ? 4 : 8;
    const long ad = aspect == Aspect::crt_4_3 ? 3 : 5;
    long h = (room_columns * ad + an) / (2 * an);
    if (h <= room_rows) {
        c.width = room_columns;
        c.height = int(std::max(h, 1L));
    } else {
        c.height = room_rows;
        long l = (2 * room_rows * an + ad / 2) / ad;
        c.width = int(std::clamp(l, 1L, long(room_columns)));
    }
    c.left = (c.columns - c.width) / 2;
    c.top = (c.rows - c.height) / 2;
    return c;
}

std::uint8_t nearest_xterm(Colour c) {
    static constexpr int cube_levels[6] = {0, 95, 135, 175, 215, 255};
    auto gap = [&](int r, int g, int b) {
        int dr = r - c.r, dg = g - c.g, db = b - c.b;
        return dr * dr + dg * dg + db * db;
    };
    int best = 16, best_gap = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int r, g, b;
        if (i < 232) {
            int k = i - 16;
            r = cube_levels[k / 36];
            g = cube_levels[k / 6 % 6];
            b = cube_levels[k % 6];
        } else {
            r = g = b = 8 + 10 * (i - 232);
        }
        int e = gap(r, g, b);
        if (e < best_gap) {
            best = i;
            best_gap = e;
        }
    }
    return std::uint8_t(best);
}

std::array<std::uint32_t, 256> terminal_colours(ColourDepth depth) {
    std::array<std::uint32_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const Colour& c = vga_palette[i];
        t[i] = depth == ColourDepth::true_colour
                   ? std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b
                   : nearest_xterm(c);
    }
    return t;
}

namespace {

// The colour a half cell shows for the picture area [x0, x1) x [y0, y1): the commonest colour
// other than the background, so that a one-pixel line survives a reduction; the background
// only where the area holds nothing else.
std::uint8_t dominant(const std::uint8_t* image, int x0, int x1, int y0, int y1) {
    // Zero between calls, and only the colours seen are put back to zero: clearing all 256 for
    // each of the frame's many half cells cost far more than the counting itself.
    static std::uint16_t counts[256];
    std::uint8_t seen_list[256];
    int distinct = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* line = image + y * image_width;
        for (int x = x0; x < x1; ++x) {
            std::uint8_t c = line[x];
            if (c == 0) continue;
            if (counts[c]++ == 0) seen_list[distinct++] = c;
        }
    }
    std::uint8_t best_one = 0;
    for (int i = 0; i < distinct; ++i)
        if (counts[seen_list[i]] > counts[best_one] || best_one == 0) best_one = seen_list[i];
    for (int i = 0; i < distinct; ++i) counts[seen_list[i]] = 0;
    return best_one;
}

} // namespace

void sample(const std::uint8_t* image, const Layout& layout,
            const std::array<std::uint32_t, 256>& colours, std::vector<Cell>& cells) {
    const int l = layout.width, h = layout.height;
    cells.resize(std::size_t(l) * std::size_t(h));
    // Part i of n equal parts of a side of the picture, at least one pixel of it.
    auto part = [](int i, int n, int size, int& start, int& end) {
        start = std::min(i * size / n, size - 1);
        end = std::max(start + 1, (i + 1) * size / n);
    };
    for (int y = 0; y < h; ++y) {
        Cell* line = cells.data() + std::size_t(y) * std::size_t(l);
        if (layout.glyphs == Glyphs::spaces) {
            int y0, y1;
            part(y, h, image_height, y0, y1);
            for (int x = 0; x < l; ++x) {
                int x0, x1;
                part(x, l, image_width, x0, x1);
                std::uint32_t c = colours[dominant(image, x0, x1, y0, y1)];
                line[x] = {c, c};
            }
            continue;
        }
        int h0, h1, b0, b1;
        part(2 * y, 2 * h, image_height, h0, h1);
        part(2 * y + 1, 2 * h, image_height, b0, b1);
        for (int x = 0; x < l; ++x) {
            int x0, x1;
            part(x, l, image_width, x0, x1);
            line[x] = {colours[dominant(image, x0, x1, h0, h1)],
                       colours[dominant(image, x0, x1, b0, b1)]};
        }
    }
}

namespace {

struct Encoder {
    ColourDepth depth;
    Glyphs glyphs;
    Pen& pen;
    std::string& s;

    void colour(bool before, std::uint32_t v) {
        s += before ? "38;" : "48;";
        if (depth == ColourDepth::true_colour) {
            s += "2;";
            number(s, v >> 16);
            s += ';';
            number(s, v >> 8 & 0xFF);
            s += ';';
            number(s, v & 0xFF);
        } else {
            s += "5;";
            number(s, v);
        }
    }

    // Brings the brush to the colours wanted, in one sequence; -1 leaves one as it is.
    void sgr(std::int64_t before, std::int64_t back) {
        bool a = before >= 0 && before != pen.foreground;
        bool b = back >= 0 && back != pen.background;
        if (!a && !b) return;
        s += "\x1b[";
        if (a) colour(true, std::uint32_t(before));
        if (a && b) s += ';';
        if (b) colour(false, std::uint32_t(back));
        s += 'm';
        if (a) pen.foreground = before;
        if (b) pen.background = back;
    }

    // A cell of one colour needs only one of the two brush colours to match; with spaces
    // alone, the background is the colour.
    void cell(const Cell& c) {
        if (glyphs == Glyphs::spaces) {
            sgr(-1, c.top);
            s += ' ';
            return;
        }
        if (c.top == c.bottom) {
            if (pen.background == c.top) {
                s += ' ';
            } else if (pen.foreground == c.top) {
                s += full_block;
            } else {
                sgr(-1, c.top);
                s += ' ';
            }
            return;
        }
        sgr(c.top, c.bottom);
        s += upper_half;
    }

    void place(int line, int column) {
        s += "\x1b[";
        number(s, line + 1);
        if (column > 0) {
            s += ';';
            number(s, column + 1);
        }
        s += 'H';
    }

    void advance(int n) {
        s += "\x1b[";
        if (n > 1) number(s, n);
        s += 'C';
    }
};

// Beyond this many unchanged cells, moving the cursor always costs less than rewriting them.
constexpr int max_rewritten_jump = 3;

} // namespace

void encode_update(const std::vector<Cell>& before, const std::vector<Cell>& after,
                   const Layout& layout, ColourDepth depth, Pen& pen, std::string& output) {
    Encoder k{depth, layout.glyphs, pen, output};
    const bool all_of_it = before.size() != after.size();
    if (all_of_it) {
        // The default background, so the margins around the picture are the terminal's own.
        output += "\x1b[0m\x1b[2J";
        pen = {};
    }
    const int l = layout.width;
    for (int y = 0; y < layout.height; ++y) {
        const std::size_t start = std::size_t(y) * std::size_t(l);
        int cursor = -1; // column of the cursor within this row, -1 when elsewhere
        for (int x = 0; x < l; ++x) {
            const Cell& c = after[start + std::size_t(x)];
            if (!all_of_it && before[start + std::size_t(x)] == c) continue;
            if (cursor < 0) {
                k.place(layout.top + y, layout.left + x);
            } else if (cursor < x) {
                // A short gap may cost less written out again than jumped over.
                int jump = x - cursor;
                // Kept from call to call: a fresh string here would allocate in every frame.
                static std::string support;
                support.clear();
                if (jump <= max_rewritten_jump) {
                    Pen p = pen;
                    Encoder e{depth, layout.glyphs, p, support};
                    for (int i = cursor; i < x; ++i) e.cell(after[start + std::size_t(i)]);
                }
                std::size_t jump_cost = jump > 1 ? 4 + (jump > 9) + (jump > 99) : 3;
                if (jump <= max_rewritten_jump && support.size() <= jump_cost) {
                    for (int i = cursor; i < x; ++i) k.cell(after[start + std::size_t(i)]);
                } else {
                    k.advance(jump);
                }
            }
            k.cell(c);
            cursor = x + 1;
        }
    }
}

} // namespace pc::terminal
