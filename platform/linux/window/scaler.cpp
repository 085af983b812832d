#include "platform/linux/window/scaler.h"

#include <algorithm>

namespace pc::window {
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

Rect window_zone(const Scaler& e, const Zone& z) {
    if (is_empty(z)) return {e.rect.x, e.rect.y, 0, 0};
    int g = e.first_column[std::size_t(z.left)], d = e.first_column[std::size_t(z.right)];
    int h = e.first_row[std::size_t(z.top)], b = e.first_row[std::size_t(z.bottom)];
    return {e.rect.x + g, e.rect.y + h, d - g, b - h};
}

} // namespace pc::window
