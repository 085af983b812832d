// The PC as the programs address it: BIOS video service, video memory, I/O ports, keyboard poll.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mode13h.h"

namespace pc {

// Video memory at segment A000h; mode 13h shows its first mode13h_size bytes.
inline constexpr std::size_t video_memory_size = 0x10000;
extern std::uint8_t video_memory[video_memory_size];

// VGA input status register 1, and its vertical retrace bit.
inline constexpr std::uint16_t vga_status_port = 0x3DA;
inline constexpr std::uint8_t vertical_retrace_bit = 0x08;

// Interrupt 10h with AX as given; function 00h (set video mode) is the one the machine knows.
void int10h(std::uint16_t ax);
// An 8-bit port read.
std::uint8_t inportb(std::uint16_t port);
// True when a keystroke is waiting; never blocks, never consumes it.
bool kbhit();

// The off-screen frame of that many bytes could not be had at start-up: the machine says so on
// one line and ends the run, before the display has changed.
[[noreturn]] void no_memory_for_frame(std::size_t bytes);

} // namespace pc
