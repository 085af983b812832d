// DOSBox on a private X server, with a C: drive of its own holding the DOS executables and
// SCREEN.COM, and what SCREEN.COM wrote about the PC once a program had ended.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/x_server.h"

namespace dos_test {

// A fresh directory for the running test holding the three executables, the tests' FAULT.EXE
// and CTRLC.EXE, SCREEN.COM and SQUEEZE.COM.
std::string fresh_drive(const std::string& name);

// What a test may change of the PC DOSBox emulates.
struct Machine {
    std::string conf;                // more settings, such as "[dosbox]\nmachine=ega\n"
    std::vector<std::string> before; // a command DOSBox is started through
};

class DosBox {
  public:
    // DOSBox with the project's settings and a 320x200 window (no scaler), C: mounted at drive,
    // typing each command at the prompt in turn.
    bool start(const support::XServer& x, const std::string& drive,
               const std::vector<std::string>& commands, const Machine& machine = {});
    // True once DOSBox has ended; false if it is still running after that many seconds, when it
    // is killed.
    bool wait(double seconds);
    // The DOSBox window, or "" if none appears in that time.
    std::string window(double seconds) const;
    ~DosBox();

  private:
    const support::XServer* x_ = nullptr;
    pid_t pid_ = -1;
};

// What SCREEN.COM saw: the BIOS video mode, the key left waiting (-1 for none) and the 25 rows
// of 80 characters of the text screen, one after the other.
struct Screen {
    int mode = -1;
    int key = -1;
    std::string text;
};

// Empty text and mode -1 if the file is missing or short.
Screen read_screen(const std::string& path);

// Batch lines that run command and then SCREEN.COM into TAG-N.TXT, N the errorlevel left (3 for
// 3 or more), so that the errorlevel and the screen can be read back with outcome().
std::string run_keeping_errorlevel(const std::string& command, const std::string& tag);

struct Outcome {
    int errorlevel = -1; // -1: the batch never got there
    Screen screen;
};
Outcome outcome(const std::string& drive, const std::string& tag);

} // namespace dos_test
