#include "platform/common/schedule.h"

namespace pc {
namespace {

// The latest refresh begun at now.
std::int64_t latest(const Schedule& s, std::int64_t now) {
    if (now < s.origin) return -1;
    return std::int64_t(double(now - s.origin) / s.period);
}

std::int64_t later(std::int64_t a, std::int64_t b) { return a > b ? a : b; }

} // namespace

void start_schedule(Schedule& schedule, double refresh_hz, std::int64_t origin) {
    schedule.period = refresh_hz > 0 ? 1e9 / refresh_hz : 0;
    schedule.origin = origin;
    schedule.next = 1;
}

std::int64_t refresh_time(const Schedule& schedule, std::int64_t n) {
    // Each counted from the origin, not from the one before: no drift however long the run.
    return schedule.origin + std::int64_t(double(n) * schedule.period + 0.5);
}

bool refresh_to_wait_for(Schedule& schedule, std::int64_t now, std::int64_t& deadline) {
    if (schedule.period <= 0) return false;
    deadline = refresh_time(schedule, schedule.next);
    if (now < deadline) return true;
    // Refreshes went by while the program worked; the latest one is what it sees (the one due,
    // at least, should the grid's rounding put now a nanosecond before it).
    schedule.next = later(schedule.next + 1, latest(schedule, now) + 1);
    return false;
}

void woke(Schedule& schedule, std::int64_t now) {
    schedule.next = later(schedule.next + 1, latest(schedule, now) + 1);
}

} // namespace pc
