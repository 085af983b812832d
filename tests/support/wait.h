// Waiting on what a test can see, instead of for a fixed time: a run's moment is told by the state
// it leaves in /proc, in its files and in its pipes, so that a loaded machine only makes a test
// slower, never wrong.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

#include "tests/support/run.h"

namespace support {

using namespace std::chrono_literals;

// Polls until the condition holds or the time is up: the limit only guards against hangs.
template <class F> bool wait_until(F condition, std::chrono::milliseconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// Its state letter in /proc: R, S (asleep), T (stopped), Z...; empty once it is gone.
inline std::string process_state(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    // The name, in parentheses, may hold spaces: the state follows its closing one.
    auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? "" : line.substr(close + 2, 1);
}

// The process is there and not yet a zombie.
inline bool alive(pid_t pid) {
    std::string s = process_state(pid);
    return !s.empty() && s != "Z";
}

// A line of /proc/<pid>/status, after its name and the tab; empty if there is none.
inline std::string status_field(pid_t pid, const std::string& name) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(name + ":\t", 0) == 0) return line.substr(name.size() + 2);
    return "";
}

// The signal was sent and the process has not taken it yet (nor blocked it for good).
inline bool signal_pending(pid_t pid, int signal) {
    std::uint64_t bit = std::uint64_t(1) << (signal - 1);
    for (const char* set : {"SigPnd", "ShdPnd"})
        if (std::stoull("0" + status_field(pid, set), nullptr, 16) & bit) return true;
    return false;
}

// The processor time the process has had, user and system, in seconds; -1 once it is gone.
inline double processor_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return -1;
    // After the name: state, then ten fields before utime and stime.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 11; ++i) rest >> field;
    double user = 0, system = 0;
    rest >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

// How often the process has gone to sleep of its own accord: a paced run does at every frame.
inline long blocking_waits(pid_t pid) {
    std::string v = status_field(pid, "voluntary_ctxt_switches");
    return v.empty() ? -1 : std::stol(v);
}

// The system call the process is in, as /proc tells it: its number; -1 when it is in none;
// "running" when it is on a processor, which /proc says of one that has just woken; empty where
// /proc does not tell (another user's process).
inline std::string current_call(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    f >> call;
    return call;
}

// Asleep in one of these system calls: the call, the state, then the call again, so that a
// process that woke between two looks is not taken for one asleep in the call it left. Where
// /proc does not tell which call, asleep is all that can be seen.
inline bool asleep_in(pid_t pid, std::initializer_list<long> calls) {
    std::string before = current_call(pid);
    if (process_state(pid) != "S") return false;
    std::string after = current_call(pid);
    if (before.empty() && after.empty()) return true;
    if (before != after || after.find_first_not_of("-0123456789") != std::string::npos)
        return false;
    return std::find(calls.begin(), calls.end(), std::stol(after)) != calls.end();
}

// Blocked writing (a full pipe, a terminal that stopped reading), or opening (a named pipe
// without a reader).
inline bool blocked_writing(pid_t pid) {
    return asleep_in(pid, {SYS_write, SYS_writev, SYS_pwrite64});
}
inline bool blocked_opening(pid_t pid) { return asleep_in(pid, {SYS_open, SYS_openat}); }

// The bytes a recording has on disk so far: under its name or, while it is made, under the
// temporary name beside it (the name and a suffix).
inline std::uintmax_t recorded_bytes(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    std::uintmax_t most = 0;
    std::error_code error;
    for (const auto& f : fs::directory_iterator(p.parent_path(), error)) {
        std::string name = f.path().filename();
        if (name != p.filename() && name.rfind(p.filename().string() + ".", 0) != 0) continue;
        std::uintmax_t size = f.file_size(error);
        if (!error) most = std::max(most, size);
    }
    return most;
}

// A raw recording holds at least n frames on disk.
inline bool raw_frames_recorded(const std::string& path, int n) {
    return recorded_bytes(path) >= std::uintmax_t(n) * 64000;
}

// The bytes waiting in a pipe, read through one of its reading ends; and whether it holds as
// many as it can, so that a writer blocks.
inline int pipe_held(int reading) {
    int n = 0;
    return ioctl(reading, FIONREAD, &n) == 0 ? n : -1;
}
inline bool pipe_full(int reading) { return pipe_held(reading) >= fcntl(reading, F_GETPIPE_SZ); }

// The moments at which runs are signalled (Signal::when).
using Moment = std::function<bool(pid_t program, const Result& so_far)>;
// A raw recording holds n frames.
inline Moment once_recorded(const std::string& raw, int n = 1) {
    return [=](pid_t, const Result&) { return raw_frames_recorded(raw, n); };
}
// The run has waited for n refreshes (or blocked as often).
inline Moment once_waited(long n) {
    return [=](pid_t p, const Result&) { return blocking_waits(p) >= n; };
}
// The program is blocked writing into a pipe that is full.
inline Moment once_blocked_on(int reading) {
    return [=](pid_t p, const Result&) { return pipe_full(reading) && blocked_writing(p); };
}
// The program has taken the signal sent before (its handler ran).
inline Moment once_taken(int signal) {
    return [=](pid_t p, const Result&) { return !signal_pending(p, signal); };
}
// The program has said this on its standard error.
inline Moment once_said(const std::string& text) {
    return [=](pid_t, const Result& r) { return r.errors.find(text) != std::string::npos; };
}

} // namespace support
