#include "platform/linux/display/display.h"

namespace pc {

void (*display_lost)(const std::string& cause) = nullptr;

void Display::wait_until(clock::time_point deadline) { sleep_until(deadline); }

} // namespace pc
