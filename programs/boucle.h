// The frame loop that the three programs share; each brings its object form and its drawing.
#pragma once

#include <cstdint>

#include "display/ecran.h"
#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "platform/pc.h"
#include "programs/matrice_objet.h"

namespace cubes {

template <typename Objet> void demo(void (*dessine_objet)(Objet*)) {
    Objet cube;
    std::int16_t angle = 0;
    mode_13h();
    precalc();
    initialise_objet(&cube);
    while (!pc::kbhit()) {
        efface_virtuel();
        matrice_objet(matrice, angle);
        transformation(&cube, matrice);
        dessine_objet(&cube);
        attente_vbl();
        affiche_virtuel();
        bool dernier = angle == 359;
        ++angle;
        if (dernier) angle = 0;
    }
    libere_virtuel();
    mode_texte();
}

} // namespace cubes
