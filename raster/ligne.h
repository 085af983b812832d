// Straight lines of one colour into the off-screen frame.
#pragma once

#include <cstdint>

namespace cubes {

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t coul);
// The two lines that line(x1, y1, x2, y2, coul) and line(x3, y3, x4, y4, coul) draw.
void deux_lignes(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4,
                 std::uint8_t coul);

} // namespace cubes
