#include "display/virtuel.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace cubes {

std::uint8_t* virtuel = nullptr;

void alloue_virtuel() {
    virtuel = static_cast<std::uint8_t*>(std::malloc(taille_ecran));
    if (!virtuel) {
        // The program's name as the user gave it may hold control characters: shown escaped.
        char nom[256];
        std::size_t n = 0;
        for (const char* p = program_invocation_short_name; *p && n + 5 < sizeof nom; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c >= 0x7f) {
                const char chiffres[] = "0123456789abcdef";
                nom[n++] = '\\';
                nom[n++] = 'x';
                nom[n++] = chiffres[c >> 4];
                nom[n++] = chiffres[c & 15];
            } else {
                nom[n++] = char(c);
            }
        }
        nom[n] = '\0';
        std::fprintf(stderr, "%s: cannot allocate the %d-byte off-screen frame\n", nom,
                     taille_ecran);
        std::exit(1);
    }
}

namespace {
// The frame exists before main runs.
const bool alloue_au_demarrage = (alloue_virtuel(), true);
} // namespace

} // namespace cubes
