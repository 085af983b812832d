#include "tests/support/run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace support {

std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return std::string(CUBES_BUILD_DIR) + "/" + name;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> files(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(directory))
        names.push_back(f.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> environment(const Launch& l) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("CUBES_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
            v.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(v);
    }
    // A later entry for the same name replaces an earlier one.
    for (const auto& [name, value] : l.env) {
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
        env.push_back(name + "=" + value);
    }
    return env;
}

Result run(const Launch& l) {
    std::string path = program_path(l.program);
    std::vector<std::string> env = environment(l);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = l.arguments;
    std::vector<char*> argv{path.data()};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    int output[2], errors[2], input[2];
    if (pipe2(output, O_CLOEXEC) || pipe2(errors, O_CLOEXEC) || pipe2(input, O_CLOEXEC))
        throw std::runtime_error("pipe");
    if (!l.no_input) {
        // Small inputs fit the pipe, so they are waiting before the program starts.
        if (write(input[1], l.input.data(), l.input.size()) != ssize_t(l.input.size()))
            throw std::runtime_error("write to the input pipe");
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (!l.input_file.empty()) {
            int n = open(l.input_file.c_str(), O_RDONLY);
            dup2(n, 0);
        } else if (l.no_input) {
            int n = open("/dev/null", O_RDONLY);
            dup2(n, 0);
        } else {
            dup2(input[0], 0);
        }
        if (l.output == Launch::Output::pipe_ends) {
            dup2(output[1], 1);
        } else if (l.output == Launch::Output::closed) {
            close(1);
        } else {
            int n = open("/dev/null", O_RDONLY);
            dup2(n, 1);
        }
        dup2(errors[1], 2);
        for (const auto& [resource, limit] : l.limits)
            if (setrlimit(__rlimit_resource_t(resource), &limit) != 0) _exit(126);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    close(input[0]);
    close(input[1]);

    Result r;
    pollfd fds[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    int open_ones = 2;
    // The signals still to send, the first one's condition asked from `due` on.
    std::vector<Signal> signals = l.signals;
    std::size_t next_signal = 0;
    auto due = start;
    while (open_ones > 0) {
        auto now = std::chrono::steady_clock::now();
        if (now - start > std::chrono::duration<double>(l.seconds_limit)) {
            kill(pid, SIGKILL);
            break;
        }
        int waiting = 50;
        while (next_signal < signals.size() && now >= due) {
            Signal& s = signals[next_signal];
            if (s.when && !s.when(pid, r)) {
                waiting = 2;
                break;
            }
            s.when = nullptr;
            if (s.after_ms > 0) {
                due = now + std::chrono::milliseconds(std::exchange(s.after_ms, 0));
                break;
            }
            kill(pid, s.number);
            ++r.signals_sent;
            ++next_signal;
        }
        if (next_signal < signals.size() && due > now) {
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
            waiting = std::min(waiting, int(rest.count()) + 1);
        }
        if (poll(fds, 2, waiting) < 0 && errno != EINTR) break;
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(f.fd);
                f.fd = -1;
                --open_ones;
            } else {
                (f.fd == output[0] ? r.output : r.errors).append(buffer, std::size_t(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int exit_status = 0;
    rusage usage{};
    wait4(pid, &exit_status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peak_rss_kb = usage.ru_maxrss;
    r.exit_status = WIFEXITED(exit_status) ? WEXITSTATUS(exit_status) : 128 + WTERMSIG(exit_status);
    return r;
}

} // namespace support
