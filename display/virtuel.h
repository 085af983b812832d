// The off-screen frame: 200 rows of 320 palette indices, the layout of mode 13h video memory.
#pragma once

#include <cstdint>

namespace cubes {

inline constexpr int largeur_ecran = 320;
inline constexpr int hauteur_ecran = 200;
inline constexpr int taille_ecran = largeur_ecran * hauteur_ecran;

// Allocated before main runs, released at shut-down.
extern std::uint8_t* virtuel;

// What the start-up initialiser does; a failure ends the program before the display changes.
void alloue_virtuel();

} // namespace cubes
