#include "platform/linux/run/emergency_clean_ups.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace pc {

namespace {

// Fixed room, filled before any handler may look: a handler reads the count, then that many.
constexpr int most_clean_ups = 8;
CleanUp clean_ups[most_clean_ups];
volatile std::sig_atomic_t registered = 0;

char name[longest_emergency_name];
volatile std::size_t name_size = 0;

} // namespace

void at_emergency(CleanUp clean_up) {
    for (int i = 0; i < registered; i++)
        if (clean_ups[i] == clean_up) return;
    // More than the room made for them is a mistake in the program, not a condition of the run.
    if (registered == most_clean_ups) std::abort();
    clean_ups[registered] = clean_up;
    registered = registered + 1;
}

void clean_up_in_emergency(Ending why) {
    for (int i = 0; i < registered; i++) clean_ups[i](why);
}

void name_emergency_lines(const char* n, std::size_t size) {
    name_size = 0;
    if (size > sizeof name) size = sizeof name;
    std::memcpy(name, n, size);
    name_size = size;
}

void say_in_emergency(const char* words, const char* more, const char* last) {
    write_without_waiting(STDERR_FILENO, name, name_size);
    write_without_waiting(STDERR_FILENO, ": ", 2);
    for (const char* piece : {words, more, last})
        write_without_waiting(STDERR_FILENO, piece, std::strlen(piece));
}

void write_without_waiting(int fd, const char* bytes, std::size_t size) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    // The open file is shared (with the shell, for a terminal): its flag is put back at once.
    if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (size > 0) {
        ssize_t k = write(fd, bytes, size);
        if (k > 0) {
            bytes += k;
            size -= std::size_t(k);
        } else if (!(k < 0 && errno == EINTR)) {
            break;
        }
    }
    if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
}

} // namespace pc
