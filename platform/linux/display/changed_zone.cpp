#include "platform/linux/display/changed_zone.h"

#include <algorithm>
#include <cstring>

namespace pc {

Zone changed_zone(const std::uint8_t* before, const std::uint8_t* after) {
    constexpr int width = mode13h_width;
    Zone z{width, mode13h_height, 0, 0};
    for (int y = 0; y < mode13h_height; ++y) {
        const std::uint8_t* a = before + y * width;
        const std::uint8_t* b = after + y * width;
        if (std::memcmp(a, b, width) == 0) continue;
        int g = 0, d = width;
        while (a[g] == b[g]) ++g;
        while (a[d - 1] == b[d - 1]) --d;
        z.left = std::min(z.left, g);
        z.right = std::max(z.right, d);
        z.top = std::min(z.top, y);
        z.bottom = y + 1;
    }
    return z;
}

} // namespace pc
