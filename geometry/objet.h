// The two forms of the object record: solid (faces) and wireframe (edges).
#pragma once

#include "geometry/types.h"

namespace cubes {

namespace plein {
// Solid form, for facecube and cullcube.
struct _objet {
    std::int16_t nbsommet;
    std::int16_t nbpolygone;
    _sommet sommet[capacite_objet];
    _quad poly[capacite_objet];
};
} // namespace plein

namespace fil {
// Wireframe form, for wirecube; the edge count stands after the vertex array.
struct _objet {
    std::int16_t nbsommet;
    _sommet sommet[capacite_objet];
    std::int16_t nbligne;
    _2D ligne[capacite_objet];
};
} // namespace fil

} // namespace cubes
