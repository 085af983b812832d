#include "platform/linux/last_resort.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pc {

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
