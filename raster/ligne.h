// Straight lines of one colour into the off-screen frame.
#pragma once

#include <cstdint>

namespace cubes {

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t coul);

} // namespace cubes
