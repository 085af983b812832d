// The progress line of a recording made with nothing to see (display none), on stderr when it is
// a terminal: the frames recorded so far, redrawn in place.
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "platform/linux/last_resort.h"
#include "platform/linux/run.h"

namespace pc::standin {

namespace {
bool line_open = false;       // a progress line is on stderr and not yet ended
bool stderr_terminal = false; // asked once at the start, not at every frame
} // namespace

void find_where_progress_goes() { stderr_terminal = isatty(STDERR_FILENO); }

void progress(bool final_one) {
    if (!parts.display_silent || !parts.recorder || !stderr_terminal) return;
    static clock::time_point last;
    auto now = clock::now();
    if (!final_one && now - last < std::chrono::milliseconds(100)) return;
    last = now;
    if (parts.settings.frames_set)
        std::fprintf(stderr, "\r%s: recording %s: %llu of %llu frames", program_name(),
                     parts.recording_shown.c_str(), (unsigned long long)session.recorded,
                     (unsigned long long)parts.settings.frames);
    else
        std::fprintf(stderr, "\r%s: recording %s: %llu frames", program_name(),
                     parts.recording_shown.c_str(), (unsigned long long)session.recorded);
    line_open = !final_one;
    if (final_one) std::fputc('\n', stderr);
}

void end_progress_line() {
    if (line_open) std::fputc('\n', stderr);
    line_open = false;
}

void end_progress_line_in_emergency() {
    if (line_open) write_without_waiting(STDERR_FILENO, "\n", 1);
}

} // namespace pc::standin
