// The stand-in PC: the mode switch opens and closes the chosen display and recorder, the status
// port paces refreshes and hands each one to them, and the keyboard poll gathers every source
// of keystrokes.
#include "platform/linux/standin.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/display.h"
#include "platform/linux/input_watch.h"
#include "platform/linux/last_resort.h"
#include "platform/linux/modules.h"
#include "platform/linux/output_file.h"
#include "platform/pc.h"
#include "platform/linux/recorder.h"
#include "platform/common/settings.h"
#include "platform/common/showable.h"

namespace pc {
namespace {

Settings settings;
std::unique_ptr<Display> display;
std::unique_ptr<Recorder> recorder;
bool in_mode_13h = false;
bool display_silent = false; // display none: progress goes to a terminal on stderr
bool frame_pending = false;  // presented since the last refresh, not yet recorded
std::uint64_t presented = 0; // retraces seen by the program, each followed by a present
std::uint64_t recorded = 0;
bool progress_line = false;        // a progress line is on stderr and not yet ended
bool stderr_terminal = false;      // asked once at the start, not at every frame
bool failed = false;               // a display or recorder failed: the run ends, exit status 1
std::vector<std::string> messages; // said once the screen is given back
std::string recording_shown;       // the recording's path as messages show it

clock::time_point origin;
double period_ns = 0;          // 0: no pacing
std::int64_t next_refresh = 0; // index of the next refresh, counted from origin

volatile std::sig_atomic_t signal_received = 0;
volatile std::sig_atomic_t stopping = 0;
volatile std::sig_atomic_t stop_asked = 0; // SIGTSTP: give the screen back, then stop
volatile std::sig_atomic_t continued = 0;  // SIGCONT: take the screen again, if ours to take
bool away = false; // stopped or continued in the background: the screen is not ours
// The open display as the signal handler may reach it: set once it is open, cleared once it has
// given the screen back.
Display* volatile emergency_display = nullptr;

// The program's name as messages show it, escaped, and ready for a signal handler.
char name_prefix[512];
std::size_t name_prefix_size = 0;

const char* program_name() {
    return name_prefix_size ? name_prefix : program_invocation_short_name;
}

void take_program_name() {
    std::string name = showable(program_invocation_short_name);
    if (name.size() + 3 > sizeof name_prefix) name.resize(sizeof name_prefix - 3);
    std::memcpy(name_prefix, name.c_str(), name.size() + 1);
    name_prefix_size = name.size();
}

void say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_name(), without_controls(line).c_str());
}

// During the run the screen may be a terminal in graphics use: keep what is to be said.
void report(const std::string& line) {
    if (in_mode_13h)
        messages.push_back(line);
    else
        say(line);
}

// The last resort, async-signal-safe and waiting for nothing: the screen given back, one line on
// what is left of the recording, and the end.
[[noreturn]] void end_at_once(int status, const char* cause, bool keep_recording) {
    if (Display* a = emergency_display) a->emergency();
    // A progress line in the way is ended first.
    if (progress_line) write_without_waiting(STDERR_FILENO, "\n", 1);
    std::size_t n = name_prefix_size;
    char prefix[sizeof name_prefix + 2];
    std::memcpy(prefix, name_prefix, n);
    prefix[n++] = ':';
    prefix[n++] = ' ';
    if (keep_recording) {
        tell_outputs_in_emergency(STDERR_FILENO, prefix, n);
    } else {
        remove_temporaries_in_emergency();
        if (cause) {
            write_without_waiting(STDERR_FILENO, prefix, n);
            write_without_waiting(STDERR_FILENO, cause, std::strlen(cause));
        }
    }
    _exit(status);
}

// The first signal is a keystroke: the run ends through its own shut-down. One more while that
// keystroke is still pending, or any during the shut-down, means the user will not wait: the
// screen is given back with async-signal-safe calls only, whatever was recorded so far is kept
// and said where, and the program ends at once as the signal would have ended it. Hang-ups are
// never that second signal: a closing terminal sends more than one, and they only repeat the
// first.
void on_signal(int s, siginfo_t* info, void*) {
    // A recording that outgrows the file-size limit: the write fails, and says so itself.
    if (s == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == getpid()) return;
    if (signal_received || stopping) {
        if (s == SIGHUP) return;
        end_at_once(128 + s, nullptr, true);
    }
    signal_received = s;
}

void on_stop_key(int) { stop_asked = 1; }
void on_continue(int) { continued = 1; }

// Every signal whose default action ends the process and that comes from outside it (the
// processor's own faults are left to their defaults).
std::vector<int> ending_signals() {
    std::vector<int> s = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                          SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int r = SIGRTMIN; r <= SIGRTMAX; r++) s.push_back(r);
    return s;
}

// restart: whether a signal lets an interrupted system call go on. Not while the recording's
// named pipe is waited for: the first Ctrl-C must end that wait.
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

// A fault in the program or a library (a crash, an abort): the screen is given back, the
// recording in progress removed, the fault named on one line, and the process ends by it as
// it would have, core dump and all.
void on_crash(int s) {
    if (Display* a = emergency_display) a->emergency();
    remove_temporaries_in_emergency();
    if (progress_line) write_without_waiting(STDERR_FILENO, "\n", 1);
    write_without_waiting(STDERR_FILENO, name_prefix, name_prefix_size);
    const char* words = ": ended by a fault in the program or a library it uses (SIG";
    write_without_waiting(STDERR_FILENO, words, std::strlen(words));
    const char* name = sigabbrev_np(s);
    if (name) write_without_waiting(STDERR_FILENO, name, std::strlen(name));
    write_without_waiting(STDERR_FILENO, ")\n", 2);
    // The handler is the default one again (SA_RESETHAND): raised once more, or the fault met
    // again on return, it ends the process.
    raise(s);
}

void arm_crashes() {
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sa.sa_flags = SA_RESETHAND;
    sigfillset(&sa.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigaction(s, &sa, nullptr);
}

// No memory left, for the program or a library it calls through operator new: nothing more may
// be allocated, so the run ends as from a signal, leaving no recording behind.
[[noreturn]] void out_of_memory() { end_at_once(1, "out of memory\n", false); }

// Job control, seen to at each refresh: stopped from outside (SIGTSTP), the screen is given
// back first, as the shell expects of a full-screen program; continued, it is taken again and
// drawn whole once the program is in the foreground, and left alone until then.
void attend_job_control() {
    bool was_away = away;
    if (stop_asked) {
        stop_asked = 0;
        if (display && !away) display->give_back();
        away = true;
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
        continued = 1;
    }
    // A job continued in the background and then brought to the foreground hears nothing of
    // it (the shell only continues stopped jobs): while away, each refresh looks.
    if (continued || away) {
        continued = 0;
        if (display) away = !display->take_again();
    }
    if (away && !was_away) stop_input_watch();
    if (!away && was_away) start_input_watch();
}

void progress(bool final_one) {
    if (!display_silent || !recorder || !stderr_terminal) return;
    static clock::time_point last;
    auto now = clock::now();
    if (!final_one && now - last < std::chrono::milliseconds(100)) return;
    last = now;
    if (settings.frames_set)
        std::fprintf(stderr, "\r%s: recording %s: %llu of %llu frames", program_name(),
                     recording_shown.c_str(), (unsigned long long)recorded,
                     (unsigned long long)settings.frames);
    else
        std::fprintf(stderr, "\r%s: recording %s: %llu frames", program_name(),
                     recording_shown.c_str(), (unsigned long long)recorded);
    progress_line = !final_one;
    if (final_one) std::fputc('\n', stderr);
}

void record() {
    frame_pending = false;
    if (!recorder) return;
    std::string error;
    if (!recorder->image(video_memory, error)) {
        report(error);
        recorder->abandon();
        recorder.reset();
        failed = true;
        return;
    }
    ++recorded;
    progress(false);
}

// A refresh begins: the display shows video memory, and the recorder takes the frame presented
// since the last one.
void refresh_now() {
    attend_job_control();
    if (display) {
        std::string error;
        if (!display->show(video_memory, error)) {
            report(error);
            failed = true;
        }
    }
    if (frame_pending) record();
}

clock::time_point instant(std::int64_t n) {
    return origin + std::chrono::nanoseconds(std::llround(double(n) * period_ns));
}

std::unique_ptr<Display> open_display(std::string& error) {
    const char* title = program_name();
    auto attempt = [&](std::unique_ptr<Display> a, const char* name) -> std::unique_ptr<Display> {
        if (!a) {
            std::string what = std::string("the ") + name + " display";
            // Only the window comes from a module.
            error = std::string(name) == "window" ? why_not_loaded(what.c_str())
                                                  : what + " is not part of this build";
            return nullptr;
        }
        if (!a->open(settings, title, error)) return nullptr;
        return a;
    };
    switch (settings.display) {
    case DisplayMode::none:
        display_silent = true;
        return attempt(make_headless_display(), "headless");
    case DisplayMode::window:
        return attempt(load_window_display(), "window");
    case DisplayMode::terminal:
        return attempt(make_terminal_display(), "terminal");
    case DisplayMode::automatic:
        break;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w))
        if (auto a = attempt(load_window_display(), "window")) return a;
    if (isatty(STDOUT_FILENO))
        if (auto a = attempt(make_terminal_display(), "terminal")) return a;
    display_silent = true;
    // Nothing to see and, unless told, no end: say so rather than run on in silence.
    if (!recorder && !settings.frames_set)
        say("nothing can show the picture (no display server, standard output not a terminal): "
            "running unseen until Ctrl-C or input; CUBES_DISPLAY=terminal or CUBES_RECORD=turn.gif "
            "shows it");
    return attempt(make_headless_display(), "headless");
}

// A standard stream closed by whoever started the program would give its number to the next
// file opened (the recording), and whatever is meant for that stream would land in the file:
// each closed one is held open on /dev/null instead.
void guard_standard_streams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (n >= 0 && n != fd) {
            dup2(n, fd);
            close(n);
        }
    }
}

void stop();

// The display is gone with its server: nothing of it may be touched again, and the run ends
// with what it recorded.
[[noreturn]] void end_without_display(const std::string& cause) {
    emergency_display = nullptr;
    (void)display.release();
    if (!in_mode_13h) {
        // Still opening: nothing was recorded.
        if (recorder) recorder->abandon();
        say(cause);
        std::exit(1);
    }
    report(cause);
    failed = true;
    stop();
    std::exit(1);
}

void start() {
    guard_standard_streams();
    take_program_name();
    std::set_new_handler(out_of_memory);
    display_lost = end_without_display;
    std::string error;
    auto read = [](const char* name) -> const char* { return std::getenv(name); };
    if (!read_settings(read, settings, error)) {
        say(error);
        std::exit(2);
    }
    arm_signals(false);
    arm_crashes();
    stderr_terminal = isatty(STDERR_FILENO);
    if (!settings.recording.empty()) {
        recording_shown = showable(settings.recording);
        recorder = make_recorder(settings, error);
        if (!recorder || !recorder->open(settings.recording, settings, error)) {
            // Ended while waiting for the named pipe's reader: nothing was shown or recorded,
            // and the program ends as the signal would have ended it.
            if (signal_received) std::exit(128 + signal_received);
            say(error);
            std::exit(1);
        }
    }
    arm_signals(true);
    display = open_display(error);
    if (!display) {
        if (recorder) recorder->abandon();
        say(error);
        std::exit(1);
    }
    emergency_display = display.get();
    start_input_watch();
    in_mode_13h = true;
    std::memset(video_memory, 0, sizeof video_memory);
    period_ns = settings.refresh > 0 ? 1e9 / settings.refresh : 0;
    origin = now();
    next_refresh = 1;
    refresh_now();
}

void stop() {
    stopping = 1;
    stop_input_watch();
    if (frame_pending) record();
    if (recorder) {
        std::string error;
        progress(true);
        if (!recorder->finish(error)) {
            report(error);
            failed = true;
        }
        recorder.reset();
    }
    if (display) {
        display->close();
        emergency_display = nullptr;
        display.reset();
    }
    in_mode_13h = false;
    // A recorder that failed cut the progress line short: the cause goes on a line of its own.
    if (progress_line) std::fputc('\n', stderr);
    progress_line = false;
    for (const auto& m : messages) say(m);
    messages.clear();
    if (failed) std::exit(1);
}

} // namespace

void standin_int10h(std::uint16_t ax) {
    if (ax >> 8 != 0x00) return; // only function 00h, set video mode
    switch (ax & 0x7F) {
    case 0x13:
        if (!in_mode_13h)
            start();
        else if (!(ax & 0x80))
            std::memset(video_memory, 0, sizeof video_memory);
        break;
    case 0x03:
        if (in_mode_13h) stop();
        break;
    default:
        break;
    }
}

std::uint8_t standin_inportb(std::uint16_t port) {
    if (port != vga_status_port) return 0xFF;
    if (!in_mode_13h) return vertical_retrace_bit;
    // The bit stays set from the start of a refresh until the program has seen it once; a read
    // while it is clear waits for the next refresh, asleep.
    if (period_ns > 0) {
        auto t = now();
        auto deadline = instant(next_refresh);
        if (t < deadline) {
            display->wait_until(deadline);
            ++next_refresh;
        } else {
            // Refreshes went by while the program worked; the latest one is what it sees.
            auto gap = std::chrono::duration_cast<std::chrono::nanoseconds>(t - origin);
            next_refresh = std::int64_t(std::floor(double(gap.count()) / period_ns)) + 1;
        }
    }
    refresh_now();
    frame_pending = true;
    ++presented;
    return vertical_retrace_bit;
}

bool standin_kbhit() {
    if (signal_received || failed) return true;
    if (settings.frames_set && in_mode_13h && presented >= settings.frames) return true;
    if (display && display->key()) return true;
    // In the background the keyboard is the shell's.
    return !away && input_waiting();
}

} // namespace pc
