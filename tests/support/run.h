// Runs a built program the way a user would, with a chosen environment and standard input, and
// gathers what it did.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace support {

struct Result {
    int exit_status = -1; // exit status, or 128 + signal number
    std::string output;   // standard output
    std::string errors;   // standard error
    double seconds = 0;   // wall time
    double cpu = 0;       // user + system CPU seconds of the child
    long peak_rss_kb = 0; // the child's peak resident memory
    int signals_sent = 0; // of Launch::signals
};

// A signal sent during a run once the run shows a state (its files, its pipes, its process in
// /proc, what it has said so far), asked every few milliseconds from when the signal before it
// was sent; then after_ms more, a fixed pause kept for runs whose timing is itself what is tried.
struct Signal {
    int number;
    std::function<bool(pid_t program, const Result& so_far)> when = nullptr; // none: at once
    int after_ms = 0;
};

struct Launch {
    std::string program; // wirecube, facecube, cullcube, or a path
    std::vector<std::string> arguments;
    // Set on top of the caller's environment, from which every CUBES_ setting, DISPLAY and
    // WAYLAND_DISPLAY are removed first; a later entry for a name replaces an earlier one.
    std::vector<std::pair<std::string, std::string>> env;
    std::string input;           // written to a pipe on standard input, unless no_input
    bool no_input = true;        // standard input is /dev/null
    std::string input_file;      // when set, standard input is this file, read from its start
    double seconds_limit = 60;   // killed with SIGKILL after this
    std::vector<Signal> signals; // sent in order, each once its moment has come
    // Standard output: a pipe gathered into Result::output, closed, or open read-only.
    enum class Output { pipe_ends, closed, read_only } output = Output::pipe_ends;
    // Resource limits set in the child before it starts the program: (RLIMIT_..., limits).
    std::vector<std::pair<int, rlimit>> limits;
};

inline Launch launch(std::string program,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    Launch l;
    l.program = std::move(program);
    l.env = std::move(env);
    return l;
}

// The path of a program built beside the tests.
std::string program_path(const std::string& name);
Result run(const Launch& l);
// The environment a launch runs in, as NAME=value entries.
std::vector<std::string> environment(const Launch& l);

std::vector<std::uint8_t> read_file(const std::string& path);
// The names of the entries of a directory, sorted ("." and ".." left out).
std::vector<std::string> files(const std::string& directory);
// A fresh empty directory under the build tree for the running test's files.
std::string temporary_directory(const std::string& name);
// The same outside the checkout, in a folder every user may enter, for the files of a program run
// as another user (the checkout may lie in a folder only its owner enters).
std::string reachable_directory(const std::string& name);
// A copy of a program built beside the tests, with the modules it loads, that every user may run.
std::string reachable_program(const std::string& name);
// A library at a path LD_PRELOAD takes whole, for the programs a test runs.
std::string preloadable(const std::string& library);

} // namespace support
