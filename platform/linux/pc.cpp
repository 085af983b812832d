#include "platform/pc.h"

#include "platform/linux/machine.h"

namespace pc {

std::uint8_t video_memory[video_memory_size];

namespace {
constinit Machine current{&standin_int10h, &standin_inportb, &standin_kbhit};
}

Machine standin_machine() { return {&standin_int10h, &standin_inportb, &standin_kbhit}; }

Machine install_machine(const Machine& m) {
    Machine previous = current;
    current = m;
    return previous;
}

void int10h(std::uint16_t ax) { current.int10h(ax); }
std::uint8_t inportb(std::uint16_t port) { return current.inportb(port); }
bool kbhit() { return current.kbhit(); }

} // namespace pc
