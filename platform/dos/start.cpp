// The 32-bit start-up: the static initialisers (the off-screen frame among them), main, and the
// way out through DOS.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos/bridge.h"

int main();

extern "C" {
using Initialiser = void (*)();
extern Initialiser __init_array_start[];
extern Initialiser __init_array_end[];
}

namespace dos {
namespace {
Bridge* bridge;
}

void interrupt(std::uint8_t n, Registers& r) {
    bridge->registers = r;
    bridge->interrupt = n;
    bridge->call_real();
    r = bridge->registers;
}

bool break_seen() { return bridge->break_seen != 0; }

void keep_open_file(std::uint16_t handle, const char* name) {
    bridge->open_segment = segment_of(name);
    bridge->open_offset = offset_of(name);
    bridge->open_handle = handle;
}

const char* program_name() { return bridge->name; }

const char* environment_block() {
    auto psp = reinterpret_cast<const std::uint16_t*>(bridge->psp);
    return reinterpret_cast<const char*>(std::uintptr_t(psp[0x2C / 2]) << 4);
}

const char* environment(const char* name) {
    const char* p = environment_block();
    std::size_t n = std::strlen(name);
    while (*p) {
        if (!std::memcmp(p, name, n) && p[n] == '=') return p + n + 1;
        p += std::strlen(p) + 1;
    }
    return nullptr;
}

bool write(std::uint16_t handle, const void* data, std::uint16_t n) {
    Registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = n;
    r.ds = segment_of(data);
    r.dx = offset_of(data);
    interrupt(0x21, r);
    return !(r.flags & carry_flag) && r.ax == n;
}

} // namespace dos

extern "C" [[noreturn]] __attribute__((section(".text.dos_start"))) void dos_start(dos::Bridge* b) {
    dos::bridge = b;
    for (Initialiser* i = __init_array_start; i != __init_array_end; ++i) (*i)();
    main();
    std::exit(0);
}
