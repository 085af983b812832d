// The stand-in PC: the mode switch opens and closes the chosen display and recorder, the status
// port paces refreshes and hands each one to them, and the keyboard poll gathers every source
// of keystrokes.
#include "platform/standin.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/display.h"
#include "platform/input_watch.h"
#include "platform/modules.h"
#include "platform/recorder.h"
#include "platform/pc.h"
#include "platform/settings.h"
#include "platform/output_file.h"

namespace pc {
namespace {

Settings settings;
std::unique_ptr<Display> display;
std::unique_ptr<Recorder> recorder;
bool in_mode_13h = false;
bool display_silent = false;   // display none: progress goes to a terminal on stderr
bool frame_pending = false; // presented since the last refresh, not yet recorded
std::uint64_t presented = 0;  // retraces seen by the program, each followed by a present
std::uint64_t recorded = 0;
bool progress_line = false;    // a progress line is on stderr and not yet ended
bool stderr_terminal = false;  // asked once at the start, not at every frame
bool failed = false;             // a display or recorder failed: the run ends, exit status 1
std::vector<std::string> messages; // said once the screen is given back

clock::time_point origin;
double period_ns = 0;     // 0: no pacing
std::int64_t next_refresh = 0; // index of the next refresh, counted from origin

volatile std::sig_atomic_t signal_received = 0;
volatile std::sig_atomic_t stopping = 0;
// The open display as the signal handler may reach it: set once it is open, cleared once it has
// given the screen back.
Display* volatile emergency_display = nullptr;

const char* program_name() { return program_invocation_short_name; }

void say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_name(), line.c_str());
}

// During the run the screen may be a terminal in graphics use: keep what is to be said.
void report(const std::string& line) {
    if (in_mode_13h)
        messages.push_back(line);
    else
        say(line);
}

// The first signal is a keystroke: the run ends through its own shut-down. One more while that
// keystroke is still pending, or any during the shut-down, means the user will not wait: the
// screen is given back with async-signal-safe calls only, no partial recording is left, and
// the program ends at once as the signal would have ended it.
void on_signal(int s) {
    if (signal_received || stopping) {
        if (Display* a = emergency_display) a->emergency();
        remove_temporary_in_emergency();
        _exit(128 + s);
    }
    signal_received = s;
}

void arm_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    // A signal must not fail a write in progress (a recording into a pipe): restart it.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    // A closed output shows up as a failed write, which ends the run properly.
    std::signal(SIGPIPE, SIG_IGN);
}

void progress(bool final_one) {
    if (!display_silent || !recorder || !stderr_terminal) return;
    static clock::time_point last;
    auto now = clock::now();
    if (!final_one && now - last < std::chrono::milliseconds(100)) return;
    last = now;
    if (settings.frames_set)
        std::fprintf(stderr, "\r%s: recording %s: %llu of %llu frames", program_name(),
                     settings.recording.c_str(), (unsigned long long)recorded,
                     (unsigned long long)settings.frames);
    else
        std::fprintf(stderr, "\r%s: recording %s: %llu frames", program_name(),
                     settings.recording.c_str(), (unsigned long long)recorded);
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
            error = std::string("the ") + name + " display is not part of this build";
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

void start() {
    guard_standard_streams();
    std::string error;
    auto read = [](const char* name) -> const char* { return std::getenv(name); };
    if (!read_settings(read, settings, error)) {
        say(error);
        std::exit(2);
    }
    arm_signals();
    stderr_terminal = isatty(STDERR_FILENO);
    if (!settings.recording.empty()) {
        recorder = make_recorder(settings, error);
        if (!recorder || !recorder->open(settings.recording, settings, error)) {
            say(error);
            std::exit(1);
        }
    }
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
    return input_waiting();
}

} // namespace pc
