// The object matrix of a frame, rebuilt from the identity each time: the cube scaled to size,
// turned by the frame's angle about all three axes, and set back from the eye.
#pragma once

#include <cstdint>

#include "geometry/matrice.h"

namespace cubes {

inline void matrice_objet(ligne_matrice* m, std::int16_t angle) {
    ident_matrice(m);
    echelle(m, 20.0f, 20.0f, 20.0f);
    rotation(m, angle, angle, angle);
    translation(m, 0.0f, 0.0f, -100.0f);
}

} // namespace cubes
