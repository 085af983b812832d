#include "platform/common/session.h"

#include "platform/common/text.h"

namespace pc {

ModeSwitch mode_switch(const Session& session, std::uint16_t ax) {
    if (ax >> 8 != 0x00) return ModeSwitch::none; // only function 00h, set video mode
    // Bit 7 of the mode asks the adapter to keep video memory as it is.
    bool keep_memory = (ax & 0x80) != 0;
    switch (ax & 0x7F) {
    case 0x13:
        if (!session.in_mode_13h) return ModeSwitch::open;
        return keep_memory ? ModeSwitch::none : ModeSwitch::clear;
    case 0x03:
        return session.in_mode_13h ? ModeSwitch::close : ModeSwitch::none;
    default:
        return ModeSwitch::none;
    }
}

void open_session(Session& session, const Settings& settings) {
    session = Session{};
    session.in_mode_13h = true;
    session.frames_set = settings.frames_set;
    session.frames = settings.frames;
}

void close_session(Session& session) {
    take_presented(session);
    session.in_mode_13h = false;
}

void retrace_seen(Session& session) {
    if (session.in_mode_13h) session.present_pending = true;
}

bool take_presented(Session& session) {
    if (!session.present_pending) return false;
    session.present_pending = false;
    ++session.presented;
    return true;
}

bool session_keystroke(Session& session) {
    if (session.failed) return true;
    if (!session.in_mode_13h) return false;
    take_presented(session);
    return session.frames_set && session.presented >= session.frames;
}

int exit_status(const Session& session) { return session.failed ? exit_failed : exit_ran; }

std::size_t no_frame_line(char* out, std::size_t room, std::size_t bytes) {
    char digits[21];
    decimal_digits(digits, bytes);
    const Piece line[] = {words("cannot allocate the "), words(digits),
                          words("-byte off-screen frame")};
    return compose(out, room, line, 3, Showing::controls);
}

} // namespace pc
