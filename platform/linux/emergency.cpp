// When the program must end at once: a crash, no memory left, or a second ending signal. Only
// async-signal-safe calls, waiting for nothing: the screen given back, one line on what is left
// of the recording, and the end.
#include <csignal>
#include <cstring>
#include <new>
#include <unistd.h>

#include "platform/linux/last_resort.h"
#include "platform/linux/output_file.h"
#include "platform/linux/run.h"

namespace pc::standin {

namespace {

// The open display as a signal handler may reach it: set once it is open, cleared once it has
// given the screen back.
Display* volatile emergency_display = nullptr;

// A fault in the program or a library (a crash, an abort): the screen is given back, the
// recording in progress removed, the fault named on one line, and the process ends by it as
// it would have, core dump and all.
void on_crash(int s) {
    if (Display* a = emergency_display) a->emergency();
    remove_temporary_in_emergency();
    end_progress_line_in_emergency();
    write_without_waiting(STDERR_FILENO, name.escaped, name.size);
    const char* words = ": ended by a fault in the program or a library it uses (SIG";
    write_without_waiting(STDERR_FILENO, words, std::strlen(words));
    const char* abbreviation = sigabbrev_np(s);
    if (abbreviation)
        write_without_waiting(STDERR_FILENO, abbreviation, std::strlen(abbreviation));
    write_without_waiting(STDERR_FILENO, ")\n", 2);
    // The handler is the default one again (SA_RESETHAND): raised once more, or the fault met
    // again on return, it ends the process.
    raise(s);
}

// No memory left, for the program or a library it calls through operator new: nothing more may
// be allocated, so the run ends as from a signal, leaving no recording behind.
[[noreturn]] void out_of_memory() { end_at_once(1, "out of memory\n", false); }

} // namespace

void emergency_display_is(Display* display) { emergency_display = display; }

void arm_out_of_memory() { std::set_new_handler(out_of_memory); }

void arm_crashes() {
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sa.sa_flags = SA_RESETHAND;
    sigfillset(&sa.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigaction(s, &sa, nullptr);
}

// keep_recording: a second signal keeps what was recorded so far and says where; no memory left
// keeps nothing and names the cause.
void end_at_once(int status, const char* cause, bool keep_recording) {
    if (Display* a = emergency_display) a->emergency();
    // A progress line in the way is ended first.
    end_progress_line_in_emergency();
    std::size_t n = name.size;
    char prefix[sizeof name.escaped + 2];
    std::memcpy(prefix, name.escaped, n);
    prefix[n++] = ':';
    prefix[n++] = ' ';
    if (keep_recording) {
        tell_output_in_emergency(STDERR_FILENO, prefix, n);
    } else {
        remove_temporary_in_emergency();
        if (cause) {
            write_without_waiting(STDERR_FILENO, prefix, n);
            write_without_waiting(STDERR_FILENO, cause, std::strlen(cause));
        }
    }
    _exit(status);
}

} // namespace pc::standin
