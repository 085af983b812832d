// What answers the program's calls into the PC. The stand-in is the default; tests put a
// scripted machine in its place.
#pragma once

#include <cstdint>

namespace pc {

struct Machine {
    void (*int10h)(std::uint16_t ax);
    std::uint8_t (*inportb)(std::uint16_t port);
    bool (*kbhit)();
};

// The stand-in PC of this project.
Machine standin_machine();

// Puts m in charge and returns the machine it replaces.
Machine install_machine(const Machine& m);

} // namespace pc
