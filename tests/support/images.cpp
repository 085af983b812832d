#include "tests/support/images.h"

#include "platform/mode13h.h"
#include "platform/palette.h"

namespace support {

ImageRvb in_colours(const std::uint8_t* indices) {
    ImageRvb rvb(pc::mode13h_size * 3);
    for (std::size_t i = 0; i < pc::mode13h_size; ++i) {
        const pc::Colour& c = pc::vga_palette[indices[i]];
        rvb[3 * i] = c.r, rvb[3 * i + 1] = c.g, rvb[3 * i + 2] = c.b;
    }
    return rvb;
}

} // namespace support
