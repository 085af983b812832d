// The cube model shown by all three programs, and its loading into an object record.
#pragma once

#include "geometry/objet.h"

namespace cubes {

namespace plein {
extern const _3D Cube[8];
extern const _quad faces[6];
void initialise_objet(_objet* objet);
} // namespace plein

namespace fil {
extern const _3D Cube[8];
extern const _2D Ligne[12];
void initialise_objet(_objet* objet);
} // namespace fil

} // namespace cubes
