#include "platform/display.h"

namespace pc {

void Display::wait_until(clock::time_point deadline) { sleep_until(deadline); }

} // namespace pc
