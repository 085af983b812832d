// Where the picture goes in a window: its first size, and its place in a window of any shape.
// Kept apart from SDL so that the arithmetic builds and is tested everywhere.
#pragma once

#include "platform/reglages.h"

namespace pc {

struct Cadre {
    int x, y, largeur, hauteur;
};

// The first window size: the largest whole multiple of the picture's shape at scale one
// (320x240 as a CRT showed it, 320x200 in square pixels) that fits in 80 % of the desktop,
// and scale one on a desktop too small for that.
Cadre taille_initiale(Aspect aspect, int largeur_bureau, int hauteur_bureau);

// The largest rectangle of the picture's shape inside a surface of the given size, centred,
// the rest left as bars.
Cadre cadre_image(Aspect aspect, int largeur, int hauteur);

} // namespace pc
