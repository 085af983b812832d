// What answers the program's calls into the PC (platform/pc.h). The stand-in is the default;
// tests put a scripted machine in its place.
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

// The stand-in's three entry points: the mode switch (run/mode_switch.cpp), the status port
// (refresh/status_port.cpp) and the keyboard poll (keyboard/keyboard.cpp).
void standin_int10h(std::uint16_t ax);
std::uint8_t standin_inportb(std::uint16_t port);
bool standin_kbhit();

} // namespace pc
