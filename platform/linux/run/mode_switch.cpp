// The stand-in's mode switch: into mode 13h it opens the recorder and the chosen display, back to
// text mode it completes the recording, gives the screen back and says what was kept to say.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/keyboard/input_watch.h"
#include "platform/linux/run/run.h"
#include "platform/linux/run/showable.h"
#include "platform/linux/machine.h"
#include "platform/pc.h"

namespace pc {
namespace standin {

Parts parts;
Session session;

namespace {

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

// The display is gone with its server: nothing of it may be touched again, and the run ends
// with what it recorded.
[[noreturn]] void end_without_display(const std::string& cause) {
    emergency_display_is(nullptr);
    (void)parts.display.release();
    if (!session.in_mode_13h) {
        // Still opening: nothing was recorded.
        if (parts.recorder) parts.recorder->abandon();
        say(cause);
        std::exit(exit_failed);
    }
    report(cause);
    session.failed = true;
    stop();
    std::exit(exit_failed);
}

} // namespace

void start() {
    guard_standard_streams();
    take_program_name();
    prepare_emergencies();
    arm_out_of_memory();
    display_lost = end_without_display;
    // Room for a path of any length the system takes, shown whole, and the words around it.
    char refusal[4608];
    if (!read_settings(Platform::standin, environment_source(environ), parts.settings, refusal,
                       sizeof refusal)) {
        say(refusal);
        std::exit(exit_bad_setting);
    }
    std::string error;
    // Made before any handler may want it, so that no signal goes unheard by a display.
    ending_signal_descriptor();
    arm_signals(false);
    arm_crashes();
    // The path as messages show it first: the progress line makes its room from it.
    if (parts.settings.recording) parts.recording_shown = showable(parts.settings.recording);
    find_where_progress_goes();
    if (parts.settings.recording) {
        parts.recorder = make_recorder(parts.settings, error);
        if (!parts.recorder ||
            !parts.recorder->open(parts.settings.recording, parts.settings, error)) {
            // Ended while waiting for the named pipe's reader: nothing was shown or recorded,
            // and the program ends as the signal would have ended it.
            if (signals.received) std::exit(128 + signals.received);
            say(error);
            std::exit(exit_failed);
        }
    }
    arm_signals(true);
    parts.display = open_display(error);
    if (!parts.display) {
        if (parts.recorder) parts.recorder->abandon();
        // Ended while the display was opening (a display server slow to answer, or silent):
        // nothing was shown or recorded, as when waiting for the pipe's reader.
        if (signals.received) std::exit(128 + signals.received);
        say(error);
        std::exit(exit_failed);
    }
    emergency_display_is(parts.display.get());
    start_input_watch();
    open_session(session, parts.settings);
    session.frame_pending = false;
    session.recorded = 0;
    std::memset(video_memory, 0, sizeof video_memory);
    start_pacing(parts.settings.refresh);
    refresh_now();
}

void stop() {
    signals.stopping = 1;
    stop_input_watch();
    if (session.frame_pending) record();
    if (parts.recorder) {
        std::string error;
        progress(true);
        if (!parts.recorder->finish(error)) {
            report(error);
            session.failed = true;
        }
        parts.recorder.reset();
    }
    if (parts.display) {
        parts.display->close();
        emergency_display_is(nullptr);
        parts.display.reset();
    }
    close_session(session);
    // A recorder that failed cut the progress line short: the cause goes on a line of its own.
    end_progress_line();
    say_kept_messages();
    if (exit_status(session) != exit_ran) std::exit(exit_status(session));
}

} // namespace standin

void standin_int10h(std::uint16_t ax) {
    using namespace standin;
    switch (mode_switch(session, ax)) {
    case ModeSwitch::open:
        start();
        break;
    case ModeSwitch::clear:
        std::memset(video_memory, 0, sizeof video_memory);
        break;
    case ModeSwitch::close:
        stop();
        break;
    case ModeSwitch::none:
        break;
    }
}

} // namespace pc
