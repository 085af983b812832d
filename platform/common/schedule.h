// The refresh schedule of a machine whose display is paced by time rather than by a real
// adapter (Linux and the browser): refresh n begins at origin + n * period. A read of the status
// port before the next refresh sleeps until it; a read after it, or a sleep that overran, sees
// the latest refresh that has begun, without a burst through the ones that went by unseen.
// Times are the machine's clock in nanoseconds; the machine reads its clock and sleeps, this
// only says until when.
#pragma once

#include <cstdint>

namespace pc {

struct Schedule {
    std::int64_t origin = 0; // when refresh 0 began, at the switch into mode 13h
    double period = 0;       // nanoseconds between refreshes; 0: no pacing
    std::int64_t next = 0;   // the next refresh the program has not seen
};

// Starts the schedule at origin with refresh 0 (0 Hz: no pacing, every read a refresh at once).
void start_schedule(Schedule& schedule, double refresh_hz, std::int64_t origin);

// When refresh n begins.
std::int64_t refresh_time(const Schedule& schedule, std::int64_t n);

// A read of the status port at now: true, with the deadline to sleep until, when the next
// refresh is still to come (the machine sleeps, then calls woke); false when a refresh is due
// already, the latest one being seen at once. Always false without pacing.
bool refresh_to_wait_for(Schedule& schedule, std::int64_t now, std::int64_t& deadline);

// The sleep until the deadline ended at now: that refresh is seen, or, woken late (a stopped
// process, a page in the background, a loaded machine), the latest one begun by now.
void woke(Schedule& schedule, std::int64_t now);

} // namespace pc
