#include "programs/wirecube/dessine_objet.h"

#include "raster/ligne.h"

namespace cubes::wirecube {

// The edges are drawn two at a time, each as line draws it (one of one colour does not show which
// of two lines is drawn first), and the one left over alone.
void dessine_objet(fil::_objet* objet) {
    _2D deb[2], fin[2];
    int prets = 0;
    for (std::int16_t l = 0; l < objet->nbligne && l < capacite_objet; l++) {
        std::int16_t a = objet->ligne[l].x, b = objet->ligne[l].y;
        // An edge naming a vertex the object does not have is skipped, not followed.
        if (a < 0 || b < 0 || a >= objet->nbsommet || b >= objet->nbsommet || a >= capacite_objet ||
            b >= capacite_objet)
            continue;
        deb[prets] = objet->sommet[a].ecran;
        fin[prets] = objet->sommet[b].ecran;
        if (++prets == 2) {
            deux_lignes(deb[0].x, deb[0].y, fin[0].x, fin[0].y, deb[1].x, deb[1].y, fin[1].x,
                        fin[1].y, 31);
            prets = 0;
        }
    }
    if (prets == 1) line(deb[0].x, deb[0].y, fin[0].x, fin[0].y, 31);
}

} // namespace cubes::wirecube
