// What the parts of the stand-in share among themselves, and nothing outside them: the records of
// one run, and the calls from one part into another. platform/linux/README.md says which file
// does what; the comments below name the file of each call.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/common/schedule.h"
#include "platform/common/session.h"
#include "platform/common/settings.h"
#include "platform/linux/refresh/clock.h"
#include "platform/linux/display/display.h"
#include "platform/linux/run/emergency_clean_ups.h"
#include "platform/linux/record/recorder.h"

namespace pc::standin {

// What the run opens at the switch into mode 13h and closes at the switch back.
struct Parts {
    Settings settings;
    std::unique_ptr<Display> display;
    std::unique_ptr<Recorder> recorder;
    bool display_silent = false; // display none: progress goes to a terminal on stderr
    std::string recording_shown; // the recording's path as messages show it
};

// The session as every machine keeps it (platform/common/session.h), and what the recorder here
// adds to it.
struct Session : pc::Session {
    bool frame_pending = false; // presented since the last refresh, not yet recorded
    std::uint64_t recorded = 0;
};

// What the signal handlers leave for the run to see.
struct Signals {
    volatile std::sig_atomic_t received = 0;   // the first ending signal, taken as a keystroke
    volatile std::sig_atomic_t stopping = 0;   // the shut-down has begun
    volatile std::sig_atomic_t stop_asked = 0; // SIGTSTP: give the screen back, then stop
    volatile std::sig_atomic_t continued = 0;  // SIGCONT: take the screen again, if ours to take
    // Set by the run, not by a handler: stopped or continued in the background, the screen is
    // not ours.
    bool away = false;
};

extern Parts parts;
extern Session session;
extern Signals signals;
extern pc::Schedule schedule;

// run/mode_switch.cpp
void start();
void stop();

// run/messages.cpp
// The program's name as messages show it, escaped once, for the emergency lines too.
void take_program_name();
const char* program_name();
// Said at once, on stderr.
void say(const std::string& line);
// Said at once, or kept until the screen is given back while the run holds it.
void report(const std::string& line);
// What report kept, said now.
void say_kept_messages();

// display/choice.cpp
std::unique_ptr<Display> open_display(std::string& error);

// refresh/status_port.cpp
void refresh_now();
void record();

// refresh/pacing.cpp
// The schedule (platform/common/schedule.h) on the steady clock, from now.
void start_pacing(double refresh);
// Asleep on the display until the next refresh, when it is still to come.
void wait_for_refresh();

// run/progress.cpp
// Asks once whether stderr is a terminal, and registers the line's emergency clean-up.
void find_where_progress_goes();
// The progress line brought up to date (at most ten times a second), or completed.
void progress(bool final_one);
// A progress line cut short is ended, so that what follows has a line of its own.
void end_progress_line();

// run/signals.cpp
// restart: whether a signal lets an interrupted system call go on.
void arm_signals(bool restart);
void attend_job_control();

// run/end_at_once.cpp
// Registers the screen's clean-up, before any other registers its own.
void prepare_emergencies();
void arm_out_of_memory();
void arm_crashes();
// The display the emergency gives the screen back from: null while none holds it.
void emergency_display_is(Display* display);
// The clean-ups run, the cause said on one line if any, and the end with that status.
[[noreturn]] void end_at_once(int status, Ending why, const char* cause = nullptr);

} // namespace pc::standin
