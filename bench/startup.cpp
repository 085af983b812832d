/*
 * Measures the time from starting a program to the first byte of its recording, over at most seven
 * runs, and writes the median to a file. Each run hands the program a named pipe as its recording,
 * stamps the first data to arrive, then keeps draining until the writer closes. The first failed
 * run ends the series, and its status and error text are the ones reported.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/modes.h"
#include "bench/process.h"

namespace bench {
namespace {

using clock = std::chrono::steady_clock;

// The recorder takes each frame right after the display has shown it, so the first byte in a
// recording written to a pipe marks the first frame on the screen.
bool run_once(const char* program, double& seconds, int& exit_status, std::string& errors) {
    std::string directory = temporary_directory();
    std::string fifo = directory + "/first.raw";
    if (mkfifo(fifo.c_str(), 0600) != 0) return false;
    // Opened before the fork and without blocking, since a blocking open would wait for a writer
    // that does not exist yet.
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    auto start = clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("CUBES_RECORD", fifo.c_str(), 1);
        setenv("CUBES_REFRESH", "0", 1);
        setenv("CUBES_FRAMES", "2", 1);
        int e = open((directory + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (e >= 0) dup2(e, STDERR_FILENO);
        execl(program, program, (char*)nullptr);
        _exit(127);
    }
    bool view = false;
    pollfd p{fd, POLLIN, 0};
    // Each wait lasts at most 20 seconds; if no byte has come by then, the run counts as failed.
    while (poll(&p, 1, 20000) > 0) {
        if (p.revents & POLLIN) {
            if (!view) seconds = std::chrono::duration<double>(clock::now() - start).count();
            view = true;
            // Drained to the end: a reader that left early would fail the program's writes.
            char buffer[65536];
            ssize_t n = read(fd, buffer, sizeof buffer);
            // Zero means the writing end is closed. An interrupted or momentarily empty read goes
            // back to poll.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    close(fd);
    int s = 0;
    waitpid(pid, &s, 0);
    exit_status = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
    errors = read_text(directory + "/stderr");
    return view && exit_status == 0;
}

} // namespace

int startup_mode(int argc, char** argv) {
    if (argc < 4) return 2;
    std::vector<double> times;
    int exit_status = 0;
    std::string errors;
    for (int i = 0; i < 7; i++) {
        double s = 0;
        if (!run_once(argv[3], s, exit_status, errors)) break;
        times.push_back(s);
    }
    std::sort(times.begin(), times.end());
    std::FILE* f = std::fopen(argv[2], "w");
    if (!f) return 1;
    bool absent = exit_status == 1 && errors.find("not part of this build") != std::string::npos;
    std::fprintf(f, "exit_status %d\nabsent %d\nruns %zu\nmedian %.6f\n", exit_status, absent ? 1 : 0,
                 times.size(), times.empty() ? -1.0 : times[times.size() / 2]);
    std::fclose(f);
    return times.empty() ? 1 : 0;
}

} // namespace bench
