// facecube: all six faces filled in index order, each in its own grey.
#pragma once

#include "geometry/objet.h"

namespace cubes::facecube {

void dessine_objet(plein::_objet* objet);

} // namespace cubes::facecube
