// What the 16-bit start-up (start.asm) hands to the 32-bit program: the way back to real mode
// for BIOS and DOS calls, where DOS put the program, and its name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// The 8086 registers of a real-mode call, in and out.
struct Registers {
    std::uint16_t ax, bx, cx, dx, si, di, ds, es, flags;
};

inline constexpr std::uint16_t carry_flag = 0x0001;

// Laid out as start.asm lays it out.
struct Bridge {
    void (*call_real)();
    std::uint32_t psp; // linear address of the program segment prefix
    const char* name;  // the program's name, lower case, without directory or extension
    Registers registers;
    std::uint8_t interrupt;
    std::uint8_t break_seen; // non-zero once DOS has reported Ctrl-C or Ctrl-Break
    // The recording being written (0: none) and its name: a processor fault removes it.
    std::uint16_t open_handle;
    std::uint16_t open_segment, open_offset;
};
static_assert(offsetof(Bridge, registers) == 12 && offsetof(Bridge, interrupt) == 30 &&
              offsetof(Bridge, break_seen) == 31 && offsetof(Bridge, open_handle) == 32 &&
              offsetof(Bridge, open_segment) == 34 && offsetof(Bridge, open_offset) == 36);

// Runs interrupt n in real mode with r, and leaves in r the registers it gave back.
void interrupt(std::uint8_t n, Registers& r);

// True once DOS has reported Ctrl-C or Ctrl-Break (through interrupt 23h) during any call.
bool break_seen();

// The segment and offset of a linear address below 1 MB.
inline std::uint16_t segment_of(const void* p) {
    return std::uint16_t(reinterpret_cast<std::uintptr_t>(p) >> 4);
}
inline std::uint16_t offset_of(const void* p) {
    return std::uint16_t(reinterpret_cast<std::uintptr_t>(p) & 15);
}

// The program's name as start.asm found it.
const char* program_name();

// The DOS environment: NAME=value strings one after the other, an empty one after the last.
const char* environment_block();
// The value of a variable of the DOS environment, or nullptr when it is unset.
const char* environment(const char* name);

// Tells the start-up which file a processor fault must remove (handle 0: none).
void keep_open_file(std::uint16_t handle, const char* name);

// Writes n bytes to a DOS handle; false unless all were written.
bool write(std::uint16_t handle, const void* data, std::uint16_t n);

} // namespace dos
