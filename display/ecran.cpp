#include "display/ecran.h"

#include <cstdlib>
#include <cstring>

#include "display/virtuel.h"
#include "platform/pc.h"

namespace cubes {

std::uint8_t* ecran = pc::video_memory;

// A frame that cannot be had is the machine's to say.
void alloue_virtuel() {
    virtuel = static_cast<std::uint8_t*>(std::malloc(taille_ecran));
    if (!virtuel) pc::no_memory_for_frame(taille_ecran);
}

namespace {
// The frame exists before main runs.
const bool alloue_au_demarrage = (alloue_virtuel(), true);
} // namespace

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
