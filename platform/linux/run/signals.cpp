// Ending signals and job control. The first ending signal is a keystroke, so that the run ends
// through its own shut-down; a stop from outside gives the screen back before the stop, and a
// continue takes it again once the program is in the foreground.
#include <csignal>
#include <unistd.h>
#include <vector>

#include "platform/linux/keyboard/input_watch.h"
#include "platform/linux/run/run.h"

namespace pc::standin {

Signals signals;

namespace {

// One more ending signal while the first is still pending as a keystroke, or any during the
// shut-down, means the user will not wait: the program ends at once as the signal would have
// ended it, keeping whatever was recorded so far. Hang-ups are never that second signal: a
// closing terminal sends more than one, and they only repeat the first.
void on_signal(int s, siginfo_t* info, void*) {
    // A recording that outgrows the file-size limit: the write fails, and says so itself.
    if (s == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == getpid()) return;
    // A display blocked on a server that stopped answering learns of it too.
    ending_signal_arrived();
    if (signals.received || signals.stopping) {
        if (s == SIGHUP) return;
        end_at_once(128 + s, Ending::second_signal);
    }
    signals.received = s;
}

void on_stop_key(int) { signals.stop_asked = 1; }
void on_continue(int) { signals.continued = 1; }

// Every signal whose default action ends the process and that comes from outside it (the
// processor's own faults are left to their defaults).
std::vector<int> ending_signals() {
    std::vector<int> s = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                          SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int r = SIGRTMIN; r <= SIGRTMAX; r++) s.push_back(r);
    return s;
}

} // namespace

// Not restarting while the recording's named pipe is waited for: the first Ctrl-C must end that
// wait.
void arm_signals(bool restart) {
    static const std::vector<int> ending = ending_signals();
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    // A signal must not fail a write in progress (a recording into a pipe): restart it.
    sa.sa_flags = SA_SIGINFO | (restart ? SA_RESTART : 0);
    sigemptyset(&sa.sa_mask);
    for (int s : ending) sigaddset(&sa.sa_mask, s);
    // Giving a terminal back from the background must not stop the program midway.
    sigaddset(&sa.sa_mask, SIGTTOU);
    for (int s : ending) sigaction(s, &sa, nullptr);
    sa.sa_flags = restart ? SA_RESTART : 0;
    sa.sa_handler = on_stop_key;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, nullptr);
    // A closed output shows up as a failed write, which ends the run properly.
    std::signal(SIGPIPE, SIG_IGN);
}

// Seen to at each refresh: stopped from outside (SIGTSTP), the screen is given back first, as the
// shell expects of a full-screen program; continued, it is taken again and drawn whole once the
// program is in the foreground, and left alone until then.
void attend_job_control() {
    Display* display = parts.display.get();
    bool was_away = signals.away;
    if (signals.stop_asked) {
        signals.stop_asked = 0;
        if (display && !signals.away) display->give_back();
        signals.away = true;
        // What is typed meanwhile is the shell's.
        if (!was_away) stop_input_watch();
        was_away = true;
        struct sigaction standard {
        }, ours;
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(SIGTSTP, &standard, &ours);
        raise(SIGTSTP);
        sigaction(SIGTSTP, &ours, nullptr);
        signals.continued = 1;
    }
    // A job continued in the background and then brought to the foreground hears nothing of
    // it (the shell only continues stopped jobs): while away, each refresh looks.
    if (signals.continued || signals.away) {
        signals.continued = 0;
        if (display) signals.away = !display->take_again();
    }
    if (signals.away && !was_away) stop_input_watch();
    if (!signals.away && was_away) start_input_watch();
}

} // namespace pc::standin
