#include "platform/linux/keyboard/input_watch.h"

#include "platform/linux/woken_thread.h"

#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pc {
namespace {

enum class Input { nothing, stream, file };

std::atomic<bool> waiting{false};
WokenThread watcher;
int file_events = -1; // inotify on a file given as standard input

bool stream_holds_data() {
    int n = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &n) == 0 && n > 0;
}

bool file_holds_data() {
    struct stat status;
    off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
    return position >= 0 && fstat(STDIN_FILENO, &status) == 0 && position < status.st_size;
}

Input kind_of_input() {
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0) return Input::nothing;
    if (S_ISREG(status.st_mode)) return Input::file;
    // A device that cannot say how much it holds (/dev/null, /dev/zero) never holds a keystroke.
    int n = 0;
    if (S_ISCHR(status.st_mode) && !isatty(STDIN_FILENO) && ioctl(STDIN_FILENO, FIONREAD, &n) != 0)
        return Input::nothing;
    return Input::stream;
}

// Sleeps on the descriptor until data waits on standard input, or until the watch ends. A stream
// that is readable but empty has reached its end (a pipe whose writers are gone): nothing more
// will come, unless it is a terminal, where an end-of-file key leaves it so until the next key.
void watch(int descriptor, bool (*holds_data)()) {
    for (;;) {
        if (holds_data()) {
            waiting = true;
            return;
        }
        pollfd p[2] = {{descriptor, POLLIN, 0}, {watcher.wake[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        if (descriptor == file_events) {
            char events[4096];
            if (read(file_events, events, sizeof events) < 0) return;
        } else if ((p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) && !holds_data()) {
            if (!isatty(descriptor)) return;
            pollfd w{watcher.wake[0], POLLIN, 0};
            if (poll(&w, 1, 10) != 0) return;
        }
    }
}

} // namespace

void start_input_watch() {
    waiting = false;
    Input input = kind_of_input();
    if (input == Input::nothing) return;
    // What waits already is seen before the first frame, not whenever the thread gets to run.
    if (input == Input::file ? file_holds_data() : stream_holds_data()) {
        waiting = true;
        return;
    }
    if (input == Input::file) {
        // A file that grows later: its changes wake the watch.
        file_events = inotify_init1(IN_CLOEXEC);
        if (file_events < 0 ||
            inotify_add_watch(file_events, "/proc/self/fd/0", IN_MODIFY | IN_CLOSE_WRITE) < 0) {
            if (file_events >= 0) close(file_events);
            file_events = -1;
            return;
        }
    }
    if (input == Input::file)
        watcher.start([] { watch(file_events, &file_holds_data); });
    else
        watcher.start([] { watch(STDIN_FILENO, &stream_holds_data); });
}

bool input_waiting() { return waiting.load(std::memory_order_relaxed); }

void stop_input_watch() {
    watcher.stop();
    if (file_events >= 0) close(file_events);
    file_events = -1;
}

} // namespace pc
