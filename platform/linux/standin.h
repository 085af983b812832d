// The stand-in PC behind the machine interface.
#pragma once

#include <cstdint>

namespace pc {

void standin_int10h(std::uint16_t ax);
std::uint8_t standin_inportb(std::uint16_t port);
bool standin_kbhit();

} // namespace pc
