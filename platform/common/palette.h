// The VGA's default 256-colour palette, loaded by the switch into mode 13h.
#pragma once

#include <cstdint>

namespace pc {

struct Colour {
    std::uint8_t r, g, b;
};

// 8-bit components, widened from the DAC's 6 bits as v<<2 | v>>4.
extern const Colour (&vga_palette)[256];

} // namespace pc
