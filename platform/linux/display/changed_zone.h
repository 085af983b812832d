// The part of the picture that changed between two frames: what a window redraws and what a GIF
// frame stores.
#pragma once

#include <cstdint>

#include "platform/mode13h.h"

namespace pc {

// Picture pixels [left, right) x [top, bottom); empty when nothing changed.
struct Zone {
    int left, top, right, bottom;
};

constexpr Zone whole_image{0, 0, mode13h_width, mode13h_height};

inline bool is_empty(const Zone& z) { return z.left >= z.right || z.top >= z.bottom; }

// The smallest zone holding every pixel that differs between the two pictures.
Zone changed_zone(const std::uint8_t* before, const std::uint8_t* after);

} // namespace pc
