// The picture written straight into a window's pixels: which picture pixel each window pixel
// shows, and the part of the picture that changed between two refreshes, so that a refresh
// writes and sends only that part. Kept apart from SDL so that it builds and is tested
// everywhere.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/linux/display/changed_zone.h"
#include "platform/linux/window/layout.h"
#include "platform/mode13h.h"

namespace pc::window {

constexpr int image_width = mode13h_width, image_height = mode13h_height;

// The nearest-neighbour choice of SDL's software renderer, kept so that the window shows the
// very pixels it showed through that renderer: steps of 16.16 fixed point, each window pixel
// sampled at its centre.
struct Scaler {
    Rect rect{0, 0, 0, 0};
    std::vector<std::uint16_t> column; // picture column of each column of the frame
    std::vector<std::uint16_t> line;   // picture row of each row of the frame
    // The first column (row) of the frame showing each picture column (row); the entry past
    // the last picture column is the frame's width (height).
    std::array<int, image_width + 1> first_column{};
    std::array<int, image_height + 1> first_row{};
};

void prepare_scaler(Scaler& e, const Rect& rect);

// Where a zone of the picture lands in the window (possibly empty when the window is smaller
// than the picture).
Rect window_zone(const Scaler& e, const Zone& z);

// Writes a zone of the picture, through the colours, into a window of pixels of type Pixel
// whose rows are step bytes apart. A window row repeats the one above when both show the same
// picture row.
template <typename Pixel>
void write_zone(const Scaler& e, const Zone& z, const std::uint8_t* image, const Pixel* colours,
                std::uint8_t* pixels, int step) {
    Rect f = window_zone(e, z);
    if (f.width <= 0 || f.height <= 0) return;
    int start = f.x - e.rect.x;
    const std::uint8_t* previous = nullptr;
    for (int y = f.y; y < f.y + f.height; ++y) {
        auto* line = reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t(y) * step) + f.x;
        const std::uint8_t* source = image + e.line[y - e.rect.y] * image_width;
        if (source == previous) {
            std::memcpy(line,
                        reinterpret_cast<const Pixel*>(pixels + std::ptrdiff_t(y - 1) * step) + f.x,
                        std::size_t(f.width) * sizeof(Pixel));
            continue;
        }
        previous = source;
        const std::uint16_t* column = e.column.data() + start;
        for (int x = 0; x < f.width; ++x) line[x] = colours[source[column[x]]];
    }
}

// The first pixel of a picture row, from x on, where two pictures differ, or the row's end:
// eight pixels at a time across what stayed the same, which is most of a row.
inline int first_different(const std::uint8_t* a, const std::uint8_t* b, int x) {
    for (; x + 8 <= image_width; x += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u == v) continue;
        std::uint64_t d = u ^ v;
        int first_one =
            std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d);
        return x + first_one / 8;
    }
    while (x < image_width && a[x] == b[x]) ++x;
    return x;
}

// Writes, through the colours, the picture pixels that differ from the picture already in the
// window (last), each of them in every window row it lands on, brings last up to
// date with them, and gives the zone that holds them. A spinning cube changes a few hundred
// pixels along its edges in a frame, a small part of the box around it.
template <typename Pixel>
Zone write_changes(const Scaler& e, std::uint8_t* last, const std::uint8_t* after,
                   const Pixel* colours, std::uint8_t* pixels, int step) {
    Zone z{image_width, image_height, 0, 0};
    for (int y = 0; y < image_height; ++y) {
        std::uint8_t* a = last + y * image_width;
        const std::uint8_t* b = after + y * image_width;
        if (std::memcmp(a, b, image_width) == 0) continue;
        z.top = std::min(z.top, y);
        z.bottom = y + 1;
        int top = e.rect.y + e.first_row[std::size_t(y)];
        int bottom = e.rect.y + e.first_row[std::size_t(y) + 1];
        for (int x = first_different(a, b, 0); x < image_width; x = first_different(a, b, x)) {
            int start = x;
            while (x < image_width && a[x] != b[x]) ++x;
            std::memcpy(a + start, b + start, std::size_t(x - start));
            z.left = std::min(z.left, start);
            z.right = std::max(z.right, x);
            int g = e.first_column[std::size_t(start)];
            int n = e.first_column[std::size_t(x)] - g;
            if (n <= 0 || top >= bottom) continue;
            // Each pixel straight down every row it lands on, with no copy call a row: a run is
            // a few pixels, and the time goes in reaching rows that lie far apart.
            auto* row_start = pixels + std::ptrdiff_t(top) * step +
                              std::ptrdiff_t(e.rect.x + g) * std::ptrdiff_t(sizeof(Pixel));
            const std::uint16_t* column = e.column.data() + g;
            for (int i = 0; i < n; ++i) {
                Pixel c = colours[b[column[i]]];
                std::uint8_t* p = row_start + std::ptrdiff_t(i) * std::ptrdiff_t(sizeof(Pixel));
                for (int v = top; v < bottom; ++v, p += step) std::memcpy(p, &c, sizeof c);
            }
        }
    }
    return z;
}

// Paints everything of a window of the given size outside the frame.
template <typename Pixel>
void write_bars(const Scaler& e, int width, int height, Pixel black, std::uint8_t* pixels,
                int step) {
    const Rect& c = e.rect;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t(y) * step);
        bool within = y >= c.y && y < c.y + c.height && c.width > 0;
        int left = within ? c.x : width, right = within ? c.x + c.width : width;
        for (int x = 0; x < left; ++x) line[x] = black;
        for (int x = right; x < width; ++x) line[x] = black;
    }
}

} // namespace pc::window
