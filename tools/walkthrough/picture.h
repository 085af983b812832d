// The walkthrough's pictures: palette indices of the default VGA palette, drawn from frames
// enlarged without smoothing, with marks and small numbers on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace walkthrough {

// Colours of the default palette used for the marks.
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t light_green = 10;
inline constexpr std::uint8_t light_cyan = 11;
inline constexpr std::uint8_t light_red = 12;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;
inline constexpr std::uint8_t grid_grey = 18;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// A rectangle of the frame, in frame pixels.
struct Box {
    int x, y, width, height;
};

// The frame pixels of a box, each shown as a square of scale picture pixels, inside a border;
// with a grid, a one-pixel line of grid_grey runs between the squares.
struct View {
    Box box;
    int scale;
    int border;
    bool grid;
};

Picture blank(int width, int height, std::uint8_t colour);
void fill(Picture& p, int x, int y, int width, int height, std::uint8_t colour);
// Copies q into p with its top left corner at (x, y).
void paste(Picture& p, const Picture& q, int x, int y);
// A straight mark of one pixel's width between two picture points.
void segment(Picture& p, double x1, double y1, double x2, double y2, std::uint8_t colour);

// The smallest box holding every point, widened by margin on each side.
Box around(const std::vector<int>& xs, const std::vector<int>& ys, int margin);

Picture show(const View& v, const std::uint8_t* frame);
// The picture position of frame pixel (x, y)'s square (its first pixel inside the grid), and
// the square's side without the grid.
int cell_x(const View& v, int x);
int cell_y(const View& v, int y);
int cell_side(const View& v);
void fill_cell(Picture& p, const View& v, int x, int y, std::uint8_t colour);
void outline_cell(Picture& p, const View& v, int x, int y, std::uint8_t colour, int thickness);
// A small square in the middle of the pixel's square.
void dot_cell(Picture& p, const View& v, int x, int y, std::uint8_t colour);

// Digits (and a minus sign) in a 3x5 font, each font pixel size picture pixels wide; text_width
// is what it takes. The label form puts a black plate behind.
int text_width(const std::string& digits, int size);
void text(Picture& p, int x, int y, const std::string& digits, std::uint8_t colour, int size);
void label(Picture& p, int x, int y, const std::string& digits, std::uint8_t colour, int size);

// Writes the picture as a PNG, or stops the program with the cause.
void save(const Picture& p, const std::string& path);

} // namespace walkthrough
