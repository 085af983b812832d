// What the polygon filler does off its main path (poly.cpp).
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace cubes {

// The polygon with a point beyond the frame, or whose outline is not two sides, edge after edge
// into a table as wide and as tall as its edges reach, and filled on the rows and columns inside
// the frame. The span table must have just been reset.
void poly_hors_cadre(const _2D* l, int nbcotes, std::uint8_t coul);

} // namespace cubes
