// The stand-in's time: a steady clock and a sleep until a deadline. Both can be replaced, so
// that tests drive the refresh schedule with a clock of their own.
#pragma once

#include <chrono>

namespace pc {

using clock = std::chrono::steady_clock;

struct TimeSource {
    clock::time_point (*now)();
    // Blocks until the deadline without spinning, through any signal.
    void (*sleep_until)(clock::time_point deadline);
};

// The system's steady clock and a real sleep.
TimeSource system_time();
// Puts t in charge and returns the source it replaces.
TimeSource use_time_source(const TimeSource& t);

clock::time_point now();
void sleep_until(clock::time_point deadline);

} // namespace pc
