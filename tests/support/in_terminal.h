// A program run in a real terminal: a private tmux runs it from an interactive bash, which notes
// its status and the terminal's modes before and after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/text_screen.h"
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
    // The picture is up: the pane shows more than one colour, which a blank screen does not
    // (text and the terminal's own colours left out).
    bool drawn() {
        return wait_until([&] {
            TextScreen screen(80, 24);
            screen.interpret(t.capture(true));
            std::set<std::int64_t> colours;
            for (int y = 0; y < screen.rows(); ++y)
                for (int x = 0; x < screen.columns(); ++x) {
                    auto [top, bottom] = screen.halves(x, y);
                    for (std::int64_t c : {top, bottom})
                        if (c >= 0) colours.insert(c);
                }
            return colours.size() > 1;
        });
    }
    // The raw recording the run makes under this name holds n frames.
    bool recorded(const std::string& name = "turn.raw", int n = 1) {
        return wait_until([&] { return raw_frames_recorded(directory + "/" + name, n); });
    }
    // What the run left in its directory, the shell's own notes left out.
    std::vector<std::string> left() const {
        auto names = files(directory);
        std::erase_if(names, [](const std::string& n) {
            return n == "before" || n == "after" || n == "errors" || n == "exit_status";
        });
        return names;
    }
    bool finished() {
        return wait_until([&] { return !read_text(directory + "/after").empty(); });
    }
    // The status the shell noted once the program gave the terminal back, ended or stopped: the
    // shell may say so on the screen before it has written the whole line.
    std::string noted_status() {
        std::string status;
        wait_until([&] {
            status = read_text(directory + "/exit_status");
            return !status.empty() && status.back() == '\n';
        });
        return status;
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

} // namespace support
