#include "tools/walkthrough/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/record/png_file.h"
#include "platform/mode13h.h"

namespace walkthrough {

Picture blank(int width, int height, std::uint8_t colour) {
    return Picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height, colour)};
}

void fill(Picture& p, int x, int y, int width, int height, std::uint8_t colour) {
    for (int j = std::max(y, 0); j < std::min(y + height, p.height); ++j)
        for (int i = std::max(x, 0); i < std::min(x + width, p.width); ++i)
            p.pixels[std::size_t(j) * p.width + i] = colour;
}

void paste(Picture& p, const Picture& q, int x, int y) {
    for (int j = 0; j < q.height; ++j)
        for (int i = 0; i < q.width; ++i)
            if (x + i >= 0 && x + i < p.width && y + j >= 0 && y + j < p.height)
                p.pixels[std::size_t(y + j) * p.width + x + i] =
                    q.pixels[std::size_t(j) * q.width + i];
}

void segment(Picture& p, double x1, double y1, double x2, double y2, std::uint8_t colour) {
    int steps = int(std::ceil(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1))));
    for (int i = 0; i <= steps; ++i) {
        double t = steps ? double(i) / steps : 0.0;
        fill(p, int(std::floor(x1 + (x2 - x1) * t)), int(std::floor(y1 + (y2 - y1) * t)), 1, 1,
             colour);
    }
}

Box around(const std::vector<int>& xs, const std::vector<int>& ys, int margin) {
    auto [x0, x1] = std::minmax_element(xs.begin(), xs.end());
    auto [y0, y1] = std::minmax_element(ys.begin(), ys.end());
    return Box{*x0 - margin, *y0 - margin, *x1 - *x0 + 1 + 2 * margin, *y1 - *y0 + 1 + 2 * margin};
}

int cell_x(const View& v, int x) { return v.border + (x - v.box.x) * v.scale + (v.grid ? 1 : 0); }
int cell_y(const View& v, int y) { return v.border + (y - v.box.y) * v.scale + (v.grid ? 1 : 0); }
int cell_side(const View& v) { return v.grid ? v.scale - 1 : v.scale; }

Picture show(const View& v, const std::uint8_t* frame) {
    int extra = v.grid ? 1 : 0;
    Picture p = blank(2 * v.border + v.box.width * v.scale + extra,
                      2 * v.border + v.box.height * v.scale + extra, black);
    if (v.grid)
        fill(p, v.border, v.border, v.box.width * v.scale + 1, v.box.height * v.scale + 1,
             grid_grey);
    for (int y = v.box.y; y < v.box.y + v.box.height; ++y)
        for (int x = v.box.x; x < v.box.x + v.box.width; ++x) {
            bool inside = x >= 0 && x < pc::mode13h_width && y >= 0 && y < pc::mode13h_height;
            fill_cell(p, v, x, y, inside ? frame[y * pc::mode13h_width + x] : black);
        }
    return p;
}

void fill_cell(Picture& p, const View& v, int x, int y, std::uint8_t colour) {
    fill(p, cell_x(v, x), cell_y(v, y), cell_side(v), cell_side(v), colour);
}

void outline_cell(Picture& p, const View& v, int x, int y, std::uint8_t colour, int thickness) {
    int px = cell_x(v, x), py = cell_y(v, y), s = cell_side(v);
    fill(p, px, py, s, thickness, colour);
    fill(p, px, py + s - thickness, s, thickness, colour);
    fill(p, px, py, thickness, s, colour);
    fill(p, px + s - thickness, py, thickness, s, colour);
}

void dot_cell(Picture& p, const View& v, int x, int y, std::uint8_t colour) {
    int s = cell_side(v), d = std::max(1, s / 3);
    fill(p, cell_x(v, x) + (s - d) / 2, cell_y(v, y) + (s - d) / 2, d, d, colour);
}

namespace {

// Rows of three bits, top row first, for 0 to 9 and the minus sign.
constexpr unsigned char glyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 7, 0, 0},
};

int glyph(char c) { return c == '-' ? 10 : c - '0'; }

} // namespace

int text_width(const std::string& digits, int size) {
    return digits.empty() ? 0 : int(digits.size()) * 4 * size - size;
}

void text(Picture& p, int x, int y, const std::string& digits, std::uint8_t colour, int size) {
    for (char c : digits) {
        const unsigned char* g = glyphs[glyph(c)];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (g[row] & (4 >> col))
                    fill(p, x + col * size, y + row * size, size, size, colour);
        x += 4 * size;
    }
}

void label(Picture& p, int x, int y, const std::string& digits, std::uint8_t colour, int size) {
    fill(p, x - size, y - size, text_width(digits, size) + 2 * size, 7 * size, black);
    text(p, x, y, digits, colour, size);
}

void save(const Picture& p, const std::string& path) {
    std::string error;
    if (!pc::write_png(path, p.pixels.data(), p.width, p.height, error)) {
        std::fprintf(stderr, "frame_walkthrough: %s\n", error.c_str());
        std::exit(1);
    }
}

} // namespace walkthrough
