/*
 * Forwards now and sleep_until through one replaceable pair of function pointers, which starts out
 * as the steady clock and a kernel sleep.
 */
#include "platform/linux/refresh/clock.h"

#include <cerrno>
#include <ctime>

namespace pc {
namespace {

clock::time_point system_now() { return clock::now(); }

// The deadline is absolute, so a repeated call needs no remaining time worked out, and one already
// past returns at once.
void system_sleep_until(clock::time_point deadline) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    // Whole seconds and the rest: 2500000000 ns gives 2 and 500000000.
    timespec t{static_cast<time_t>(ns.count() / 1000000000),
               static_cast<long>(ns.count() % 1000000000)};
    // steady_clock is CLOCK_MONOTONIC here; a signal only interrupts the sleep, not the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Initialized at compile time, so static constructors elsewhere can already call through it.
constinit TimeSource current{&system_now, &system_sleep_until};

} // namespace

TimeSource system_time() { return {&system_now, &system_sleep_until}; }

TimeSource use_time_source(const TimeSource& t) {
    TimeSource previous = current;
    current = t;
    return previous;
}

clock::time_point now() { return current.now(); }
void sleep_until(clock::time_point deadline) { current.sleep_until(deadline); }

} // namespace pc
