// The refresh schedule: refreshes on a steady grid from the switch into mode 13h, CUBES_REFRESH a
// second, so that the picture keeps the machine's pace whatever each frame costs.
#include <cmath>

#include "platform/linux/run.h"

namespace pc::standin {

Schedule schedule;

namespace {
clock::time_point instant(std::int64_t n) {
    return schedule.origin + std::chrono::nanoseconds(std::llround(double(n) * schedule.period_ns));
}
} // namespace

void start_schedule(double refresh, clock::time_point origin) {
    schedule.period_ns = refresh > 0 ? 1e9 / refresh : 0;
    schedule.origin = origin;
    schedule.next = 1;
}

bool refresh_to_wait_for(clock::time_point now, clock::time_point& deadline) {
    if (schedule.period_ns <= 0) return false;
    deadline = instant(schedule.next);
    if (now < deadline) {
        ++schedule.next;
        return true;
    }
    // Refreshes went by while the program worked; the latest one is what it sees.
    auto gap = std::chrono::duration_cast<std::chrono::nanoseconds>(now - schedule.origin);
    schedule.next = std::int64_t(std::floor(double(gap.count()) / schedule.period_ns)) + 1;
    return false;
}

} // namespace pc::standin
