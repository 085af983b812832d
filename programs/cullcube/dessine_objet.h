// cullcube: the faces turned towards the viewer, each in its own grey.
#pragma once

#include <cstdint>

#include "geometry/objet.h"

namespace cubes::cullcube {

// Twice the signed area of the face's first three corners, in 16-bit arithmetic: negative when
// they run clockwise on the screen, which is how a face turned towards the eye shows them.
inline std::int16_t normale(const _2D poly[4]) {
    const _2D& a = poly[0];
    const _2D& b = poly[1];
    const _2D& c = poly[2];
    std::int16_t p1 = std::int16_t(std::int16_t(a.y - c.y) * std::int16_t(b.x - a.x));
    std::int16_t p2 = std::int16_t(std::int16_t(a.x - c.x) * std::int16_t(b.y - a.y));
    return std::int16_t(p1 - p2);
}

inline bool face_vers_oeil(const _2D poly[4]) { return normale(poly) < 0; }

void dessine_objet(plein::_objet* objet);

} // namespace cubes::cullcube
