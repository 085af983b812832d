// A program run in a real terminal: a private tmux runs it from an interactive bash, which notes
// its status and the terminal's modes before and after it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/types.h>

#include "tests/support/run.h"
#include "tests/support/tmux.h"

namespace support {

class InTerminal {
  public:
    InTerminal(const std::string& name, const std::string& env, const char* program = "wirecube",
               const std::string& redirection = "", const std::string& display = "terminal")
        : directory(temporary_directory(name)), t(80, 24) {
        t.line("cd " + support::quoted(directory) +
               " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
        t.line("stty -g > before; CUBES_DISPLAY=" + display + " " + env + " " +
               support::quoted(program_path(program)) + redirection +
               " 2> errors; echo $? > exit_status; stty -g > after");
    }
    // The program's process, once it shows its picture.
    pid_t start() {
        if (!wait_until([&] { return t.format("#{alternate_on}") == "1"; })) return -1;
        return child();
    }
    // The shell's child: the program while it runs.
    pid_t child() {
        std::string bash = t.format("#{pane_pid}");
        std::ifstream children("/proc/" + bash + "/task/" + bash + "/children");
        pid_t pid = -1;
        children >> pid;
        return pid;
    }
    bool finished() {
        return wait_until([&] { return !read_text(directory + "/after").empty(); });
    }
    // Status as the shell saw it, and the terminal as the program found it.
    void check_render(int exit_status) {
        EXPECT_EQ(read_text(directory + "/exit_status"), std::to_string(exit_status) + "\n");
        EXPECT_EQ(read_text(directory + "/after"), read_text(directory + "/before"));
        EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
    }

    std::string directory;
    Tmux t;
};

// The process is there and not yet a zombie.
inline bool alive(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return bool(f >> number >> name >> state) && state != "Z";
}

// Its state letter in /proc: R, S, T (stopped), Z...
inline std::string process_state(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    f >> number >> name >> state;
    return state;
}

} // namespace support
