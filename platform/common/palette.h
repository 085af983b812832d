// The VGA's default 256-colour palette, loaded by the switch into mode 13h.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct Colour {
    std::uint8_t r, g, b;
};

// 8-bit components, widened from the DAC's 6 bits as v<<2 | v>>4.
extern const std::array<Colour, 256> vga_palette;

} // namespace pc
