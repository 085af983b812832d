// The drawing and projection algorithms exactly as they are defined, kept apart from the
// production code so that tests, benchmarks and fuzz targets hold it to the same references, each
// written once: for each primitive the walk as written for points inside the frame, the same walk
// on an unbounded canvas for points anywhere (of which only the frame's window is kept), and for
// the line its pixels in closed form, which owes nothing to either walk.
// Every image below is a whole 320x200 frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/types.h"

namespace support {

// The line walk as written: 16-bit working values, the pixel carried as a byte offset. Both end
// points must lie in the frame.
void line_as_written(std::uint8_t* image, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                     std::int16_t y2, std::uint8_t colour);
// The same walk for any end points, on a canvas large enough for all of them, with no clipping;
// the canvas is seen through the 320x200 window at image.
void line_unbounded(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t colour);

// A pixel as (column, row).
using Pixel = std::pair<int, int>;
// The pixels of a line, in drawing order, from their closed form rather than from the walk:
// along x, pixel k is in column x1 + k*sx and row y1 + sy*r, r = 0 while k*ydiff <= xdiff and
// ceil(k*ydiff/xdiff) - 1 after; along y (ties included), pixel k is in row y1 + k*sy and
// column x1 + sx*ceil(k*xdiff/ydiff). Any 16-bit end points.
std::vector<Pixel> line_pixels(int x1, int y1, int x2, int y2);

// The polygon filler as written: a 200-row span table, 16-bit unsigned row bounds, one block
// fill per row. Every point must lie in 0..320 x 0..200.
void poly_as_written(std::uint8_t* image, const cubes::_2D* points, int nbcotes,
                     std::uint8_t colour);
// The span table, one left and one right end a row, and the row bounds that poly_as_written
// left for its last polygon.
struct WrittenTable {
    std::int32_t left[200], right[200];
    std::uint16_t first_row, end_row;
};
WrittenTable table_as_written();
// The same filler with a span table for every row a 16-bit point can reach and no clipping,
// its fill seen through the 320x200 window.
void poly_unbounded(std::uint8_t* image, const cubes::_2D* points, int nbcotes,
                    std::uint8_t colour);

// Whether the points satisfy the filler's own limits, and the line's.
bool poly_in_frame(const cubes::_2D* points, int nbcotes);
bool line_in_frame(int x1, int y1, int x2, int y2);
// Whether a pixel lies in the frame.
bool in_frame(int x, int y);

// World position of a vertex as written: double sums grouped left to right, stored as floats.
cubes::_3D world_as_written(const cubes::_3D& local, const float m[4][4]);
// The projection as written, up to the conversion to an integer. monde.z may be rewritten.
void projection_as_written(cubes::_sommet& s);
// A screen coordinate from a real: truncation toward zero inside the 16-bit range, the nearer
// end of the range beyond it, and 0 for a NaN.
std::int16_t expected_coordinate(double v);

// Floats equal bit for bit, or both NaN.
bool same_float(float a, float b);

} // namespace support
