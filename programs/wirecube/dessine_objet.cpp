#include "programs/wirecube/dessine_objet.h"

#include "raster/ligne.h"

namespace cubes::wirecube {

void dessine_objet(fil::_objet* objet) {
    for (std::int16_t l = 0; l < objet->nbligne && l < capacite_objet; l++) {
        std::int16_t a = objet->ligne[l].x, b = objet->ligne[l].y;
        // An edge naming a vertex the object does not have is skipped, not followed.
        if (a < 0 || b < 0 || a >= objet->nbsommet || b >= objet->nbsommet || a >= capacite_objet ||
            b >= capacite_objet)
            continue;
        _2D deb = objet->sommet[a].ecran;
        _2D fin = objet->sommet[b].ecran;
        line(deb.x, deb.y, fin.x, fin.y, 31);
    }
}

} // namespace cubes::wirecube
