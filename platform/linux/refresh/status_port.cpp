// The status port: each read waits for the next refresh on the schedule, and each refresh shows
// video memory on the display and hands the recorder the frame presented since the last one.
#include "platform/linux/run/run.h"
#include "platform/linux/machine.h"
#include "platform/pc.h"

namespace pc {
namespace standin {

void record() {
    session.frame_pending = false;
    if (!parts.recorder) return;
    std::string error;
    if (!parts.recorder->image(video_memory, error)) {
        report(error);
        parts.recorder->abandon();
        parts.recorder.reset();
        session.failed = true;
        return;
    }
    ++session.recorded;
    progress(false);
}

void refresh_now() {
    attend_job_control();
    if (parts.display) {
        std::string error;
        if (!parts.display->show(video_memory, error)) {
            report(error);
            session.failed = true;
        }
    }
    if (session.frame_pending) record();
}

} // namespace standin

std::uint8_t standin_inportb(std::uint16_t port) {
    using namespace standin;
    if (port != vga_status_port) return 0xFF;
    if (!session.in_mode_13h) return vertical_retrace_bit;
    take_presented(session);
    // The bit stays set from the start of a refresh until the program has seen it once; a read
    // while it is clear waits for the next refresh, asleep.
    wait_for_refresh();
    refresh_now();
    session.frame_pending = true;
    retrace_seen(session);
    return vertical_retrace_bit;
}

} // namespace pc
