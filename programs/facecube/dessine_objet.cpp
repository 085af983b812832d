#include "programs/facecube/dessine_objet.h"

#include "programs/coins.h"
#include "programs/gris.h"
#include "raster/poly.h"

namespace cubes::facecube {

void dessine_objet(plein::_objet* objet) {
    _2D poly[4];
    for (std::int16_t f = 0; f < 6; f++) {
        if (!coins_de_face(objet, f, poly)) continue;
        dessine_poly(poly, 4, std::uint8_t(premier_gris_facecube + f));
    }
}

} // namespace cubes::facecube
