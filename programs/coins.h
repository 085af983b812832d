// The projected corners of one face, in the order of its four vertex indices.
#pragma once

#include <initializer_list>

#include "geometry/objet.h"

namespace cubes {

// False, leaving poly as it was, for a face that names a vertex the object does not have: such
// a face is skipped rather than read from outside the record.
inline bool coins_de_face(const plein::_objet* objet, std::int16_t f, _2D poly[4]) {
    const _quad& q = objet->poly[f];
    // The vertices the record holds, 0 to limite - 1: counted without sign, a negative index is
    // beyond them too, so that each index takes one comparison.
    int n = objet->nbsommet;
    unsigned limite = unsigned(n < 0 ? 0 : n > capacite_objet ? capacite_objet : n);
    for (std::int16_t i : {q.a, q.b, q.c, q.d})
        if (unsigned(std::uint16_t(i)) >= limite) return false;
    poly[0] = objet->sommet[q.a].ecran;
    poly[1] = objet->sommet[q.b].ecran;
    poly[2] = objet->sommet[q.c].ecran;
    poly[3] = objet->sommet[q.d].ecran;
    return true;
}

} // namespace cubes
