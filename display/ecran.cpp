#include "display/ecran.h"

#include <cstdlib>
#include <cstring>

#include "display/virtuel.h"
#include "platform/pc.h"

namespace cubes {

std::uint8_t* ecran = pc::video_memory;

void mode_13h() { pc::int10h(0x0013); }

void mode_texte() { pc::int10h(0x0003); }

void efface_virtuel() { std::memset(virtuel, 0, taille_ecran); }

void attente_vbl() {
    while (!(pc::inportb(pc::vga_status_port) & pc::vertical_retrace_bit)) {
    }
}

void affiche_virtuel() { std::memcpy(ecran, virtuel, taille_ecran); }

void libere_virtuel() {
    std::free(virtuel);
    virtuel = nullptr;
}

} // namespace cubes
