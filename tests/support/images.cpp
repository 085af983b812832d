#include "tests/support/images.h"

#include "platform/palette.h"

namespace support {

ImageRvb in_colours(const std::uint8_t* indices) {
    ImageRvb rvb(64000 * 3);
    for (int i = 0; i < 64000; ++i) {
        const pc::Colour& c = pc::vga_palette[indices[i]];
        rvb[3 * i] = c.r, rvb[3 * i + 1] = c.g, rvb[3 * i + 2] = c.b;
    }
    return rvb;
}

} // namespace support
