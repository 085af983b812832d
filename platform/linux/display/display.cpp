#include "platform/linux/display/display.h"

#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pc {

void (*display_lost)(const std::string& cause) = nullptr;

void Display::wait_until(clock::time_point deadline) { sleep_until(deadline); }

namespace {
// Written once by a handler, never read: it stays readable.
std::atomic<int> signal_heard{-1};
} // namespace

void ending_signal_arrived() {
    int fd = signal_heard.load(std::memory_order_relaxed);
    if (fd < 0) return;
    std::uint64_t one = 1;
    ssize_t ignore = write(fd, &one, sizeof one);
    (void)ignore;
}

int ending_signal_descriptor() {
    // Made once, whichever thread asks first; the handler sees it from then on.
    static const int fd = [] {
        int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        signal_heard.store(made);
        return made;
    }();
    return fd;
}

} // namespace pc
