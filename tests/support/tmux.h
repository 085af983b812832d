// A terminal of its own for tests: a private tmux server running an interactive bash, and the
// small helpers that drive it.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/support/quoting.h"
#include "tests/support/wait.h"

namespace support {

using namespace std::chrono_literals;

inline std::string output_of(const std::string& command) {
    std::string r;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return r;
    char t[4096];
    std::size_t n;
    while ((n = std::fread(t, 1, sizeof t, f)) > 0) r.append(t, n);
    pclose(f);
    return r;
}

inline std::string read_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A tmux server of our own, so nothing of the user's sessions or settings takes part; its shell
// has a UTF-8 locale, as most terminals have, whatever the caller's.
class Tmux {
  public:
    Tmux(int columns, int rows) {
        static int counter = 0;
        name_ = "cubes_trial_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
             std::to_string(rows) + " " +
             quoted("env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"));
    }
    // The server leaves its socket behind when killed.
    ~Tmux() {
        std::string socket = format("#{socket_path}");
        tmux("kill-server");
        if (!socket.empty()) unlink(socket.c_str());
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string tmux(const std::string& arguments) {
        // Even from inside the user's own tmux, only the private server is addressed.
        return output_of("env -u TMUX tmux -L " + name_ + " " + arguments + " 2>/dev/null");
    }
    void tape(const std::string& text) { tmux("send-keys -l " + quoted(text)); }
    void line(const std::string& text) {
        tape(text);
        tmux("send-keys Enter");
    }
    std::string capture(bool colours) {
        return tmux(std::string("capture-pane -p") + (colours ? " -e -N" : ""));
    }
    std::string format(const std::string& f) {
        std::string r = tmux("display-message -p " + quoted(f));
        while (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    }

  private:
    std::string name_;
};

inline bool tmux_present() { return output_of("tmux -V 2>/dev/null").rfind("tmux ", 0) == 0; }

} // namespace support
