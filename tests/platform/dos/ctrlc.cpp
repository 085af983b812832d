// CTRLC.EXE: goes into mode 13h and calls interrupt 23h as DOS does when it meets Ctrl-C or
// Ctrl-Break during a call (DOSBox never does), then polls the keyboard as the programs do and
// goes back to text mode. Errorlevel 0 when the poll reported a keystroke, 1 when it did not.
#include <cstdlib>

#include "platform/dos/bridge.h"
#include "platform/pc.h"

int main() {
    pc::int10h(0x0013);
    dos::Registers r{};
    dos::interrupt(0x23, r);
    bool key = pc::kbhit();
    pc::int10h(0x0003);
    std::exit(key ? 0 : 1);
}
