// Carries an object's vertices through a matrix to world space and projects them to the screen.
#pragma once

#include "geometry/objet.h"

namespace cubes {

void projection(_sommet* sommet);
void transformation(plein::_objet* objet, ligne_matrice* m);
void transformation(fil::_objet* objet, ligne_matrice* m);

} // namespace cubes
