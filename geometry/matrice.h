// 4x4 matrix toolkit and whole-degree sine and cosine tables.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace cubes {

extern float SinTable[360];
extern float CosTable[360];

// The object matrix, rebuilt every frame, and the scratch matrices of the composing operations.
extern _mat4x4 matrice;
extern _mat4x4 mat1;
extern _mat4x4 mat2;

void precalc();
void copie_matrice(ligne_matrice* source, ligne_matrice* dest);
// dest must differ from both factors.
void mult_matrice(ligne_matrice* m1, ligne_matrice* m2, ligne_matrice* dest);
void ident_matrice(ligne_matrice* m);
// The composing operations multiply m on the right; m must be neither mat1 nor mat2.
void echelle(ligne_matrice* m, float ex, float ey, float ez);
void translation(ligne_matrice* m, float tx, float ty, float tz);
void rotation(ligne_matrice* m, std::int16_t ax, std::int16_t ay, std::int16_t az);

} // namespace cubes
