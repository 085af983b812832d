#include "platform/display.h"

#include <cerrno>
#include <ctime>

namespace pc {

void sleep_until(clock::time_point deadline) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    timespec t{static_cast<time_t>(ns.count() / 1000000000),
               static_cast<long>(ns.count() % 1000000000)};
    // steady_clock is CLOCK_MONOTONIC here; a signal only interrupts the sleep, not the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

void Display::attend(clock::time_point deadline) { sleep_until(deadline); }

} // namespace pc
