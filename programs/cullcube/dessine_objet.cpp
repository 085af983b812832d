#include "programs/cullcube/dessine_objet.h"

#include "programs/coins.h"
#include "raster/poly.h"

namespace cubes::cullcube {

void dessine_objet(plein::_objet* objet) {
    _2D poly[4];
    for (std::int16_t f = 0; f < 6; f++) {
        if (!coins_de_face(objet, f, poly)) continue;
        const _2D& a = poly[0];
        const _2D& b = poly[1];
        const _2D& c = poly[2];
        // Twice the signed area of a, b, c, in 16-bit arithmetic: negative when the corners run
        // clockwise on the screen, which is how a face turned towards the eye shows them.
        std::int16_t p1 = std::int16_t(std::int16_t(a.y - c.y) * std::int16_t(b.x - a.x));
        std::int16_t p2 = std::int16_t(std::int16_t(a.x - c.x) * std::int16_t(b.y - a.y));
        std::int16_t normal = std::int16_t(p1 - p2);
        if (normal < 0) dessine_poly(poly, 4, std::uint8_t(f + 21));
    }
}

} // namespace cubes::cullcube
