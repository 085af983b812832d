#include "platform/pc.h"

#include "platform/machine.h"
#include "platform/substitut.h"

namespace pc {

std::uint8_t memoire_video[taille_memoire_video];

namespace {
constinit Machine courante{&substitut_int10h, &substitut_inportb, &substitut_kbhit};
}

Machine machine_de_substitution() {
    return {&substitut_int10h, &substitut_inportb, &substitut_kbhit};
}

Machine installe_machine(const Machine& m) {
    Machine avant = courante;
    courante = m;
    return avant;
}

void int10h(std::uint16_t ax) { courante.int10h(ax); }
std::uint8_t inportb(std::uint16_t port) { return courante.inportb(port); }
bool kbhit() { return courante.kbhit(); }

} // namespace pc
