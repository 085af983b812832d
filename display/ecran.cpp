#include "display/ecran.h"

#include <cstdlib>
#include <cstring>

#include "display/virtuel.h"
#include "platform/pc.h"

namespace cubes {

std::uint8_t* ecran = pc::memoire_video;

void mode_13h() { pc::int10h(0x0013); }

void mode_texte() { pc::int10h(0x0003); }

void efface_virtuel() { std::memset(virtuel, 0, taille_ecran); }

void attente_vbl() {
    while (!(pc::inportb(pc::port_etat_vga) & pc::bit_retour_vertical)) {
    }
}

void affiche_virtuel() { std::memcpy(ecran, virtuel, taille_ecran); }

void libere_virtuel() {
    std::free(virtuel);
    virtuel = nullptr;
}

} // namespace cubes
