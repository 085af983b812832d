// The display steps of the frame loop: mode switches, frame clear, retrace wait, present.
#pragma once

#include <cstdint>

namespace cubes {

// Mode 13h video memory, where the present copies each finished frame.
extern std::uint8_t* ecran;

void mode_13h();
void mode_texte();
void efface_virtuel();
void attente_vbl();
void affiche_virtuel();
void libere_virtuel();

} // namespace cubes
