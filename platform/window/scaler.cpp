#include "platform/window/scaler.h"

#include <algorithm>

namespace pc {
namespace {

// The source index of each of n destination pixels, and the first destination pixel of each
// source pixel. Unsigned 32-bit arithmetic, as the renderer does it; the last position stays
// below the source size in 16.16, so every index is in the picture.
void prepare_axis(int source, int n, std::vector<std::uint16_t>& towards, int* first) {
    towards.assign(std::size_t(std::max(n, 0)), 0);
    if (n > 0) {
        std::uint32_t step = (std::uint32_t(source) << 16) / std::uint32_t(n);
        std::uint32_t position = step / 2;
        for (int d = 0; d < n; ++d, position += step)
            towards[std::size_t(d)] = std::uint16_t(position >> 16);
    }
    int d = 0;
    for (int s = 0; s <= source; ++s) {
        while (d < n && towards[std::size_t(d)] < s) ++d;
        first[s] = d;
    }
}

} // namespace

void prepare_scaler(Scaler& e, const Rect& rect) {
    e.rect = rect;
    prepare_axis(image_width, rect.width, e.column, e.first_column.data());
    prepare_axis(image_height, rect.height, e.line, e.first_row.data());
}

Zone changed_zone(const std::uint8_t* before, const std::uint8_t* after) {
    Zone z{image_width, image_height, 0, 0};
    for (int y = 0; y < image_height; ++y) {
        const std::uint8_t* a = before + y * image_width;
        const std::uint8_t* b = after + y * image_width;
        if (std::memcmp(a, b, image_width) == 0) continue;
        int g = 0, d = image_width;
        while (a[g] == b[g]) ++g;
        while (a[d - 1] == b[d - 1]) --d;
        z.left = std::min(z.left, g);
        z.right = std::max(z.right, d);
        z.top = std::min(z.top, y);
        z.bottom = y + 1;
    }
    return z;
}

Rect window_zone(const Scaler& e, const Zone& z) {
    if (is_empty(z)) return {e.rect.x, e.rect.y, 0, 0};
    int g = e.first_column[std::size_t(z.left)],
        d = e.first_column[std::size_t(z.right)];
    int h = e.first_row[std::size_t(z.top)], b = e.first_row[std::size_t(z.bottom)];
    return {e.rect.x + g, e.rect.y + h, d - g, b - h};
}

} // namespace pc
