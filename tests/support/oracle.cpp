#include "tests/support/oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/mode13h.h"

namespace support {

namespace {
constexpr int width = pc::mode13h_width;
constexpr int height = pc::mode13h_height;
} // namespace

void line_as_written(std::uint8_t* image, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                     std::int16_t y2, std::uint8_t colour) {
    std::uint16_t offset = std::uint16_t((y1 << 8) + (y1 << 6) + x1);
    std::int16_t ydiff = std::int16_t(y2 - y1), xdiff, x_chan, y_chan, deviation = 0;
    if (ydiff < 0) {
        ydiff = std::int16_t(-ydiff);
        y_chan = -320;
    } else {
        y_chan = 320;
    }
    xdiff = std::int16_t(x2 - x1);
    if (xdiff < 0) {
        xdiff = std::int16_t(-xdiff);
        x_chan = -1;
    } else {
        x_chan = 1;
    }
    if (xdiff > ydiff) {
        std::int16_t length = std::int16_t(xdiff + 1);
        for (std::int16_t i = 0; i < length; i++) {
            image[offset] = colour;
            offset = std::uint16_t(offset + x_chan);
            deviation = std::int16_t(deviation + ydiff);
            if (deviation > xdiff) {
                deviation = std::int16_t(deviation - xdiff);
                offset = std::uint16_t(offset + y_chan);
            }
        }
    } else {
        std::int16_t length = std::int16_t(ydiff + 1);
        for (std::int16_t i = 0; i < length; i++) {
            image[offset] = colour;
            offset = std::uint16_t(offset + y_chan);
            deviation = std::int16_t(deviation + xdiff);
            if (deviation > 0) {
                deviation = std::int16_t(deviation - ydiff);
                offset = std::uint16_t(offset + x_chan);
            }
        }
    }
}

namespace {

// The unbounded canvas: rows of 2^17 bytes, its origin far enough in that every 16-bit point
// has a non-negative offset. Only the window at (0, 0) of 320x200 is materialised.
constexpr std::int64_t canvas_stride = std::int64_t(1) << 17;
constexpr std::int64_t canvas_margin = std::int64_t(1) << 16;

std::int64_t canvas_offset(int x, int y) {
    return (std::int64_t(y) + canvas_margin) * canvas_stride + (std::int64_t(x) + canvas_margin);
}

// Stores the pixel at a canvas offset if the window shows it.
void plot(std::uint8_t* image, std::int64_t offset, std::uint8_t colour) {
    std::int64_t x = offset % canvas_stride - canvas_margin;
    std::int64_t y = offset / canvas_stride - canvas_margin;
    if (x >= 0 && x < width && y >= 0 && y < height) image[y * width + x] = colour;
}

} // namespace

void line_unbounded(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    std::int64_t offset = canvas_offset(x1, y1);
    std::int64_t ydiff = std::int64_t(y2) - y1, xdiff = std::int64_t(x2) - x1, deviation = 0;
    std::int64_t y_chan = canvas_stride, x_chan = 1;
    if (ydiff < 0) ydiff = -ydiff, y_chan = -canvas_stride;
    if (xdiff < 0) xdiff = -xdiff, x_chan = -1;
    if (xdiff > ydiff) {
        for (std::int64_t i = 0; i < xdiff + 1; i++) {
            plot(image, offset, colour);
            offset += x_chan;
            deviation += ydiff;
            if (deviation > xdiff) deviation -= xdiff, offset += y_chan;
        }
    } else {
        for (std::int64_t i = 0; i < ydiff + 1; i++) {
            plot(image, offset, colour);
            offset += y_chan;
            deviation += xdiff;
            if (deviation > 0) deviation -= ydiff, offset += x_chan;
        }
    }
}

std::vector<Pixel> line_pixels(int x1, int y1, int x2, int y2) {
    auto ceiling = [](std::int64_t n, std::int64_t d) { return (n + d - 1) / d; };
    std::int64_t xdiff = std::abs(std::int64_t(x2) - x1), ydiff = std::abs(std::int64_t(y2) - y1);
    int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    std::vector<Pixel> pixels;
    if (xdiff > ydiff) {
        for (std::int64_t k = 0; k <= xdiff; k++) {
            std::int64_t r = k * ydiff <= xdiff ? 0 : ceiling(k * ydiff, xdiff) - 1;
            pixels.emplace_back(x1 + int(k) * sx, y1 + int(r) * sy);
        }
    } else {
        for (std::int64_t k = 0; k <= ydiff; k++) {
            std::int64_t c = ydiff == 0 ? 0 : ceiling(k * xdiff, ydiff);
            pixels.emplace_back(x1 + int(c) * sx, y1 + int(k) * sy);
        }
    }
    return pixels;
}

bool in_frame(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

bool line_in_frame(int x1, int y1, int x2, int y2) { return in_frame(x1, y1) && in_frame(x2, y2); }

bool poly_in_frame(const cubes::_2D* points, int nbcotes) {
    for (int i = 0; i < nbcotes; i++)
        if (points[i].x < 0 || points[i].x > width || points[i].y < 0 || points[i].y > height)
            return false;
    return true;
}

namespace {

struct Span {
    std::int32_t gauche, droite;
};

Span rows_as_written[200];
std::uint16_t miny_as_written, maxy_as_written;

void scan_as_written(float x1, float y1, float x2, float y2) {
    if (y1 == y2) return;
    if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    if (miny_as_written > y1) miny_as_written = std::uint16_t(y1);
    if (maxy_as_written < y2) maxy_as_written = std::uint16_t(y2);
    for (std::int16_t y = std::int16_t(y1); y < y2; y++) {
        if (rows_as_written[y].gauche > x) rows_as_written[y].gauche = std::int32_t(x);
        if (rows_as_written[y].droite < x) rows_as_written[y].droite = std::int32_t(x);
        x = x + Xinc;
    }
}

} // namespace

void poly_as_written(std::uint8_t* image, const cubes::_2D* points, int nbcotes,
                     std::uint8_t colour) {
    miny_as_written = 200;
    maxy_as_written = 0;
    for (auto& s : rows_as_written) s = {32000, -32000};
    if (nbcotes < 1) return; // the closing edge of a lone first point is horizontal
    for (int i = 1; i < nbcotes; i++)
        scan_as_written(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    scan_as_written(points[nbcotes - 1].x, points[nbcotes - 1].y, points[0].x, points[0].y);
    for (std::uint16_t y = miny_as_written; y < maxy_as_written; y++) {
        std::int16_t x1 = std::int16_t(rows_as_written[y].gauche);
        std::int16_t x2 = std::int16_t(rows_as_written[y].droite);
        if (x2 > x1) std::memset(image + (y << 8) + (y << 6) + x1, colour, std::size_t(x2 - x1));
    }
}

WrittenTable table_as_written() {
    WrittenTable t;
    for (int y = 0; y < 200; y++) {
        t.left[y] = rows_as_written[y].gauche;
        t.right[y] = rows_as_written[y].droite;
    }
    t.first_row = miny_as_written;
    t.end_row = maxy_as_written;
    return t;
}

namespace {

// One entry for every row from -32768 to 32767 and the reset bounds beyond.
constexpr int first_row = -32768;
Span table_unbounded[65536 + 201];
int miny_unbounded, maxy_unbounded;

Span& unbounded_row(int y) { return table_unbounded[y - first_row]; }

void scan_unbounded(float x1, float y1, float x2, float y2) {
    if (y1 == y2) return;
    if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    if (miny_unbounded > y1) miny_unbounded = int(y1);
    if (maxy_unbounded < y2) maxy_unbounded = int(y2);
    for (int y = int(y1); y < y2; y++) {
        if (unbounded_row(y).gauche > x) unbounded_row(y).gauche = std::int32_t(x);
        if (unbounded_row(y).droite < x) unbounded_row(y).droite = std::int32_t(x);
        x = x + Xinc;
    }
}

} // namespace

void poly_unbounded(std::uint8_t* image, const cubes::_2D* points, int nbcotes,
                    std::uint8_t colour) {
    miny_unbounded = 200;
    maxy_unbounded = 0;
    if (nbcotes < 1) return;
    // Only the rows the fill can visit need their reset values.
    int top = height, bottom = 0;
    for (int i = 0; i < nbcotes; i++) top = std::min<int>(top, points[i].y);
    for (int i = 0; i < nbcotes; i++) bottom = std::max<int>(bottom, points[i].y);
    for (int y = top; y <= bottom; y++) unbounded_row(y) = {32000, -32000};
    for (int i = 1; i < nbcotes; i++)
        scan_unbounded(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    scan_unbounded(points[nbcotes - 1].x, points[nbcotes - 1].y, points[0].x, points[0].y);
    // Each row's run on the canvas, as much of it as the window shows.
    for (int y = std::max(miny_unbounded, 0); y < std::min(maxy_unbounded, height); y++) {
        int first = std::max(unbounded_row(y).gauche, 0),
            end = std::min(unbounded_row(y).droite, width);
        if (end > first) std::memset(image + y * width + first, colour, std::size_t(end - first));
    }
}

cubes::_3D world_as_written(const cubes::_3D& l, const float m[4][4]) {
    double x = l.x, y = l.y, z = l.z;
    cubes::_3D w;
    w.x = float(((x * double(m[0][0]) + y * double(m[1][0])) + z * double(m[2][0])) +
                double(m[3][0]));
    w.y = float(((x * double(m[0][1]) + y * double(m[1][1])) + z * double(m[2][1])) +
                double(m[3][1]));
    w.z = float(((x * double(m[0][2]) + y * double(m[1][2])) + z * double(m[2][2])) +
                double(m[3][2]));
    return w;
}

std::int16_t expected_coordinate(double v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    if (t > 32767.0) return 32767;
    if (t < -32768.0) return -32768;
    return std::int16_t(t);
}

void projection_as_written(cubes::_sommet& s) {
    if (s.monde.z == 0.0f) s.monde.z = 1.0f;
    double k = double(200.0f) / double(s.monde.z);
    s.ecran.x = expected_coordinate(double(s.monde.x) * k + double(160.0f));
    s.ecran.y = expected_coordinate(double(s.monde.y) * k + double(100.0f));
}

bool same_float(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace support
