#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench/modes.h"

namespace bench {
namespace {

using clock = std::chrono::steady_clock;

struct Piece {
    clock::time_point when;
    std::size_t bytes;
};

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t e = write(fd, p, n);
        if (e < 0 && errno == EINTR) continue;
        if (e <= 0) return false;
        p += e;
        n -= std::size_t(e);
    }
    return true;
}

} // namespace

int bytes_mode(int argc, char** argv) {
    if (argc < 4) return 2;
    const char* file = argv[2];
    winsize size{};
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0) size = {50, 160, 0, 0};
    termios before{};
    bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
    int controller = -1;
    pid_t pid = forkpty(&controller, nullptr, terminal ? &before : nullptr, &size);
    if (pid < 0) return 1;
    if (pid == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    // Our terminal passes the replies it sends (to queries of the program) through untouched.
    if (terminal) {
        termios raw = before;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::vector<Piece> pieces;
    pieces.reserve(1 << 16);
    std::vector<char> buffer(1 << 16);
    std::string end; // the last of the output, for what the program said on leaving
    pollfd fds[2] = {{controller, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(controller, buffer.data(), buffer.size());
            if (n <= 0) break; // the program has ended and closed its terminal
            pieces.push_back({clock::now(), std::size_t(n)});
            end.append(buffer.data(), std::size_t(n));
            if (end.size() > 8192) end.erase(0, end.size() - 4096);
            if (!write_all(STDOUT_FILENO, buffer.data(), std::size_t(n))) break;
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
            if (n > 0)
                write_all(controller, buffer.data(), std::size_t(n));
            else
                fds[1].fd = -1;
        }
    }
    int exit_status = 0;
    waitpid(pid, &exit_status, 0);
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &before);
    close(controller);

    // Each refresh writes at its place on the grid of refreshes that starts with the set-up's
    // output, never before it and, unless the machine stalls, well within the period after it.
    // Frames that write nothing keep their place as empty slots.
    const char* r = std::getenv("CUBES_REFRESH");
    double period = 1.0 / (r ? std::atof(r) : 70.086);
    std::vector<std::size_t> bursts;
    for (const auto& m : pieces) {
        double t = std::chrono::duration<double>(m.when - pieces.front().when).count();
        auto place = std::size_t(std::max(0.0, std::floor(t / period + 0.15)));
        if (place >= bursts.size()) bursts.resize(place + 1, 0);
        bursts[place] += m.bytes;
    }
    std::FILE* f = std::fopen(file, "w");
    if (!f) return 1;
    int code = WIFEXITED(exit_status) ? WEXITSTATUS(exit_status) : 128;
    bool absent = code == 1 && end.find("not part of this build") != std::string::npos;
    std::fprintf(f, "exit_status %d\nabsent %d\nbursts %zu\n", code, absent ? 1 : 0, bursts.size());
    for (std::size_t r : bursts) std::fprintf(f, "burst %zu\n", r);
    std::fclose(f);
    return 0;
}

} // namespace bench
