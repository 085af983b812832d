// The greys the solid programs fill their faces in.
#pragma once

#include <cstdint>

namespace cubes {

// Face f is drawn in that grey plus f.
constexpr std::uint8_t premier_gris_facecube = 20;
constexpr std::uint8_t premier_gris_cullcube = 21;

} // namespace cubes
