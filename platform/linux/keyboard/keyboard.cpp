// The keyboard poll: a keystroke is any of what ends a run from outside it (an ending signal, a
// failed display or recorder, CUBES_FRAMES presented), a key on the display, or input waiting.
#include "platform/linux/keyboard/input_watch.h"
#include "platform/linux/run/run.h"
#include "platform/linux/machine.h"

namespace pc {

bool standin_kbhit() {
    using namespace standin;
    if (signals.received || session_keystroke(session)) return true;
    if (parts.display && parts.display->key()) return true;
    // In the background the keyboard is the shell's.
    return !signals.away && input_waiting();
}

} // namespace pc
