// Builds without SDL2 have no window display.
#include "platform/linux/display.h"

namespace pc {

std::unique_ptr<Display> make_window_display() { return nullptr; }

} // namespace pc
