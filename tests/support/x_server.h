// An X server of its own for tests (Xvfb, with a window manager when asked), and the small
// helpers that start programs against it.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace support {

using namespace std::chrono_literals;

inline constexpr int desktop_width = 1280, desktop_height = 1024;

inline bool installed(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(directories, d, ':'))
        if (access((d + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

inline pid_t start_process(std::vector<std::string> argv, const std::string& display,
                           int keep = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (keep >= 0) fcntl(keep, F_SETFD, 0);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

inline void stop_process(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Runs a command against the display and gives what it printed; status in *exit_status.
inline std::string command(const std::string& display, const std::string& line,
                           int* exit_status = nullptr) {
    std::string complete = "DISPLAY=" + display + " " + line + " 2>/dev/null";
    FILE* f = popen(complete.c_str(), "r");
    std::string output;
    if (!f) return output;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) output.append(buffer, n);
    int s = pclose(f);
    if (exit_status) *exit_status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return output;
}

// One Xvfb of its own, on a display number it picks and tells once it accepts clients; with a
// window manager when a test needs one to go full screen.
class XServer {
  public:
    bool start(bool with_manager, std::string& error) {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) return error = "pipe", false;
        std::string size =
            std::to_string(desktop_width) + "x" + std::to_string(desktop_height) + "x24";
        xvfb = start_process({"Xvfb", "-displayfd", std::to_string(pipe_ends[1]), "-screen", "0",
                              size, "-nolisten", "tcp", "-noreset"},
                             "", pipe_ends[1]);
        close(pipe_ends[1]);
        std::string number;
        pollfd p{pipe_ends[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char c;
            if (read(pipe_ends[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(pipe_ends[0]);
        if (number.empty()) return error = "Xvfb did not start", false;
        display = ":" + number;
        if (!with_manager) return true;
        manager = start_process({"openbox"}, display);
        for (int i = 0; i < 200; ++i) {
            if (command(display, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return error = "openbox did not start on " + display, false;
    }
    // The server goes away at once, as when it crashes, leaving its clients' connections cut.
    void kill_server() {
        if (xvfb <= 0) return;
        kill(xvfb, SIGKILL);
        waitpid(xvfb, nullptr, 0);
        xvfb = -1;
    }
    // The server stops answering, as a hung one does, with its clients' connections open;
    // resume_server lets it go on.
    void pause_server() {
        if (xvfb > 0) kill(xvfb, SIGSTOP);
    }
    void resume_server() {
        if (xvfb > 0) kill(xvfb, SIGCONT);
    }
    // The window manager goes away at once.
    void kill_manager() {
        if (manager <= 0) return;
        kill(manager, SIGKILL);
        waitpid(manager, nullptr, 0);
        manager = -1;
    }
    ~XServer() {
        // A stopped server would never take the signal that ends it.
        resume_server();
        stop_process(manager);
        stop_process(xvfb);
    }
    std::string display;

  private:
    pid_t xvfb = -1, manager = -1;
};

} // namespace support
