// The refresh schedule on the steady clock: refreshes on a steady grid from the switch into mode
// 13h, CUBES_REFRESH a second, so that the picture keeps the machine's pace whatever each frame
// costs. The rule is every paced machine's (platform/common/schedule.h); the sleep is the
// display's, which takes its events meanwhile.
#include "platform/linux/run/run.h"

namespace pc::standin {

pc::Schedule schedule;

namespace {

std::int64_t nanoseconds(clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

clock::time_point instant(std::int64_t ns) {
    return clock::time_point(
        std::chrono::duration_cast<clock::duration>(std::chrono::nanoseconds(ns)));
}

} // namespace

void start_pacing(double refresh) { start_schedule(schedule, refresh, nanoseconds(now())); }

void wait_for_refresh() {
    // Without pacing the clock is not even read.
    if (schedule.period <= 0) return;
    std::int64_t deadline;
    if (!refresh_to_wait_for(schedule, nanoseconds(now()), deadline)) return;
    parts.display->wait_until(instant(deadline));
    woke(schedule, nanoseconds(now()));
}

} // namespace pc::standin
