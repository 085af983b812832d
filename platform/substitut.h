// The stand-in PC behind the machine interface.
#pragma once

#include <cstdint>

namespace pc {

void substitut_int10h(std::uint16_t ax);
std::uint8_t substitut_inportb(std::uint16_t port);
bool substitut_kbhit();

} // namespace pc
