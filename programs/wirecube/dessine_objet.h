// wirecube: every edge as a line in white.
#pragma once

#include "geometry/objet.h"

namespace cubes::wirecube {

void dessine_objet(fil::_objet* objet);

} // namespace cubes::wirecube
