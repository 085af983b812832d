#include "tests/support/images.h"

#include "platform/mode13h.h"
#include "tests/support/published_palette.h"

namespace support {

ImageRgb in_colours(const std::uint8_t* indices) {
    ImageRgb rgb(pc::mode13h_size * 3);
    for (std::size_t i = 0; i < pc::mode13h_size; ++i) {
        const Dac& c = published_vga_palette[indices[i]];
        rgb[3 * i] = widened(c.r), rgb[3 * i + 1] = widened(c.g), rgb[3 * i + 2] = widened(c.b);
    }
    return rgb;
}

std::vector<std::uint8_t> published_palette_bytes() {
    std::vector<std::uint8_t> p;
    for (const Dac& c : published_vga_palette)
        p.insert(p.end(), {widened(c.r), widened(c.g), widened(c.b)});
    return p;
}

} // namespace support
