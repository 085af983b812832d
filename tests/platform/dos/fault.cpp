// FAULT.EXE: goes into mode 13h, then faults as CUBES_FAULT says: "divide" divides by zero (an
// exception without an error code), "gate" calls an interrupt the table does not hold (a
// general protection fault, with one).
#include <cstring>

#include "platform/dos/bridge.h"
#include "platform/pc.h"

int main() {
    pc::int10h(0x0013);
    const char* how = dos::environment("CUBES_FAULT");
    if (how && !std::strcmp(how, "gate")) asm volatile("int $0x80");
    asm volatile("xorl %%ecx, %%ecx\n\tdivl %%ecx" : : : "eax", "ecx", "edx");
    return 0;
}
