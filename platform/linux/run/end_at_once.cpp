// The paths that end the program at once: a crash, no memory left, a second ending signal. Each
// runs the clean-ups registered (emergency_clean_ups.h), says its line and ends; the stand-in's own
// clean-up, registered before any other, gives the screen back.
#include <csignal>
#include <cstring>
#include <new>
#include <unistd.h>

#include "platform/linux/run/emergency_clean_ups.h"
#include "platform/linux/run/run.h"

namespace pc::standin {

namespace {

// The open display as a signal handler may reach it: set once it is open, cleared once it has
// given the screen back.
Display* volatile emergency_display = nullptr;

void give_screen_back(Ending) {
    if (Display* a = emergency_display) a->emergency();
}

// A fault in the program or a library (a crash, an abort): the clean-ups run (the recording in
// progress removed), the fault is named on one line, and the process ends by it as it would
// have, core dump and all.
void on_crash(int s) {
    clean_up_in_emergency(Ending::fault);
    const char* abbreviation = sigabbrev_np(s);
    say_in_emergency("ended by a fault in the program or a library it uses (SIG",
                     abbreviation ? abbreviation : "", ")\n");
    // The handler is the default one again (SA_RESETHAND): raised once more, or the fault met
    // again on return, it ends the process.
    raise(s);
}

// No memory left, for the program or a library it calls through operator new: nothing more may
// be allocated, so the run ends as from a signal, leaving no recording behind.
[[noreturn]] void out_of_memory() { end_at_once(1, Ending::out_of_memory, "out of memory\n"); }

} // namespace

void prepare_emergencies() { at_emergency(give_screen_back); }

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

void end_at_once(int status, Ending why, const char* cause) {
    clean_up_in_emergency(why);
    if (cause) say_in_emergency(cause);
    _exit(status);
}

} // namespace pc::standin
