// The picture of VGA mode 13h: 200 rows of 320 bytes, one palette index a pixel, the pixel at
// column x and row y at byte y * 320 + x.
#pragma once

#include <cstddef>

namespace pc {

inline constexpr int mode13h_width = 320;
inline constexpr int mode13h_height = 200;
inline constexpr std::size_t mode13h_size = std::size_t(mode13h_width) * mode13h_height;

} // namespace pc
