#include "platform/pc.h"

#include "platform/machine.h"
#include "platform/substitut.h"

namespace pc {

std::uint8_t video_memory[video_memory_size];

namespace {
constinit Machine courante{&substitut_int10h, &substitut_inportb, &substitut_kbhit};
}

Machine standin_machine() {
    return {&substitut_int10h, &substitut_inportb, &substitut_kbhit};
}

Machine install_machine(const Machine& m) {
    Machine previous = courante;
    courante = m;
    return previous;
}

void int10h(std::uint16_t ax) { courante.int10h(ax); }
std::uint8_t inportb(std::uint16_t port) { return courante.inportb(port); }
bool kbhit() { return courante.kbhit(); }

} // namespace pc
