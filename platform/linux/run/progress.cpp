// The progress line of a recording made with nothing to see (display none), on stderr when it is
// a terminal: the frames recorded so far, redrawn in place. It is kept to the terminal's width,
// since a line that wraps is redrawn from its last row only and a new line would pile up at every
// redraw; nothing but a carriage return and spaces moves it, so a terminal that takes no controls
// shows it as well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/linux/run/emergency_clean_ups.h"
#include "platform/linux/run/run.h"

namespace pc::standin {

namespace {
bool line_open = false;       // a progress line is on stderr and not yet ended
bool stderr_terminal = false; // asked once at the start, not at every frame
std::size_t shown = 0;        // the length of the line on the terminal, to be covered over
std::string line;             // made room for once, so that a redraw allocates nothing

// The columns the line may fill: one fewer than the terminal has, since a line that fills them
// leaves some terminals waiting to wrap, and the return would then go to the row below. Asked at
// every redraw: the terminal may have been resized.
std::size_t room() {
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_col == 0) return 79;
    return std::size_t(w.ws_col) - 1;
}

// The line, shortened to fit: the path loses its beginning first, its end being what tells
// recordings apart; then the path goes, then the program's name, then all but the frames
// recorded.
void compose(const char* counts, const char* recorded) {
    std::size_t most = room();
    const char* name = program_name();
    const std::string& path = parts.recording_shown;
    std::size_t fixed = std::strlen(name) + std::strlen(": recording ") + 2 + std::strlen(counts);
    line.assign(1, '\r');
    if (fixed + path.size() <= most || fixed + 4 <= most) {
        line.append(name).append(": recording ");
        if (fixed + path.size() <= most) {
            line.append(path);
        } else {
            // Cut in front of an escape (\xHH), never inside one: in the path as shown, a
            // backslash always begins one.
            std::size_t from = path.size() - (most - fixed - 3);
            for (std::size_t back = 1; back <= 3 && back <= from; ++back) {
                if (path[from - back] == '\\') {
                    from = std::min(from - back + 4, path.size());
                    break;
                }
            }
            line.append("...").append(path, from, std::string::npos);
        }
        line.append(": ").append(counts);
    } else if (std::strlen(name) + 2 + std::strlen(counts) <= most) {
        line.append(name).append(": ").append(counts);
    } else if (std::strlen(counts) <= most) {
        line.append(counts);
    } else {
        line.append(recorded, std::min(std::strlen(recorded), most));
    }
    std::size_t size = line.size() - 1;
    // What was there and is longer is covered over (the width may have shrunk).
    if (size < shown) line.append(std::min(shown, most) - std::min(size, most), ' ');
    shown = size;
}

// The line a program ending at once cuts short is ended first.
void end_line_in_emergency(Ending) {
    if (line_open) write_without_waiting(STDERR_FILENO, "\n", 1);
}
} // namespace

void find_where_progress_goes() {
    stderr_terminal = isatty(STDERR_FILENO);
    if (stderr_terminal) line.reserve(2 * (parts.recording_shown.size() + 1024));
    at_emergency(end_line_in_emergency);
}

void progress(bool final_one) {
    if (!parts.display_silent || !parts.recorder || !stderr_terminal) return;
    static clock::time_point last;
    auto now = clock::now();
    if (!final_one && now - last < std::chrono::milliseconds(100)) return;
    last = now;
    char recorded[24], counts[64];
    std::snprintf(recorded, sizeof recorded, "%llu", (unsigned long long)session.recorded);
    if (parts.settings.frames_set)
        std::snprintf(counts, sizeof counts, "%s of %llu frames", recorded,
                      (unsigned long long)parts.settings.frames);
    else
        std::snprintf(counts, sizeof counts, "%s frames", recorded);
    compose(counts, recorded);
    if (final_one) line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    line_open = !final_one;
}

void end_progress_line() {
    if (line_open) std::fputc('\n', stderr);
    line_open = false;
}

} // namespace pc::standin
