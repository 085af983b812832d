// The projected corners of one face, in the order of its four vertex indices.
#pragma once

#include "geometry/objet.h"

namespace cubes {

inline void coins_de_face(const plein::_objet* objet, std::int16_t f, _2D poly[4]) {
    poly[0] = objet->sommet[objet->poly[f].a].ecran;
    poly[1] = objet->sommet[objet->poly[f].b].ecran;
    poly[2] = objet->sommet[objet->poly[f].c].ecran;
    poly[3] = objet->sommet[objet->poly[f].d].ecran;
}

} // namespace cubes
