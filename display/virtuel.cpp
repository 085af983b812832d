#include "display/virtuel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace cubes {

std::uint8_t* virtuel = nullptr;

void alloue_virtuel() {
    virtuel = static_cast<std::uint8_t*>(std::malloc(taille_ecran));
    if (!virtuel) {
        std::fprintf(stderr, "%s: cannot allocate the %d-byte off-screen frame\n",
                     program_invocation_short_name, taille_ecran);
        std::exit(1);
    }
}

namespace {
// The frame exists before main runs.
const bool alloue_au_demarrage = (alloue_virtuel(), true);
} // namespace

} // namespace cubes
