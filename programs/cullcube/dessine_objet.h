// cullcube: the faces turned towards the viewer, each in its own grey.
#pragma once

#include "geometry/objet.h"

namespace cubes::cullcube {

void dessine_objet(plein::_objet* objet);

} // namespace cubes::cullcube
