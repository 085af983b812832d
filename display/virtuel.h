// The off-screen frame: 200 rows of 320 palette indices, the layout of mode 13h video memory.
#pragma once

#include <cstdint>

#include "platform/mode13h.h"

namespace cubes {

inline constexpr int largeur_ecran = pc::mode13h_width;
inline constexpr int hauteur_ecran = pc::mode13h_height;
inline constexpr int taille_ecran = largeur_ecran * hauteur_ecran;

// Allocated before main runs, released at shut-down.
extern std::uint8_t* virtuel;

// What the start-up initialiser of the display steps does (ecran.cpp): a failure is the
// machine's to tell, and ends the program before the display changes.
void alloue_virtuel();

} // namespace cubes
