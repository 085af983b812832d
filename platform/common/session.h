// The session: what the program does with the machine between its switch into mode 13h and its
// switch back, as every machine keeps it. The mode switch's meaning (interrupt 10h, function
// 00h), the frames presented, CUBES_FRAMES presented counting as a keystroke, and the exit
// status; the machine does what each step asks of its own display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/common/settings.h"

namespace pc {

// What a call of interrupt 10h asks of the machine.
enum class ModeSwitch {
    none,  // not a mode switch the machine knows, or to the mode already in force
    open,  // into mode 13h from text mode: the run begins, video memory cleared
    clear, // mode 13h again with bit 7 of the mode clear: video memory cleared
    close, // back to mode 03h: the run ends, the screen given back
};

struct Session {
    bool in_mode_13h = false;
    bool present_pending = false; // the retrace bit was seen: a present follows it
    std::uint64_t presented = 0;  // frames presented in mode 13h
    bool frames_set = false;      // CUBES_FRAMES: a keystroke once this many are presented
    std::uint64_t frames = 0;
    bool failed = false; // a display or recorder failed: the run ends, and ends in error
};

ModeSwitch mode_switch(const Session& session, std::uint16_t ax);

// The run begins (the machine's display and recorder are open) or ends.
void open_session(Session& session, const Settings& settings);
void close_session(Session& session);

// The program saw the retrace bit set: it presents its frame straight after.
void retrace_seen(Session& session);
// The program is back (at its keyboard poll, its next read or its switch back): the frame it
// presented is counted. True if there was one, which the machine may then record.
bool take_presented(Session& session);

// A keystroke that the session itself gives, looked for at each keyboard poll once the present
// before it is counted: the run failed, or CUBES_FRAMES were presented.
bool session_keystroke(Session& session);

// Exit statuses: the run as it ended, a failed resource, a bad setting.
inline constexpr int exit_ran = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_bad_setting = 2;

// The status a run that ended through its own shut-down exits with.
int exit_status(const Session& session);

// The line a machine says when the off-screen frame of that many bytes cannot be had.
std::size_t no_frame_line(char* out, std::size_t room, std::size_t bytes);

} // namespace pc
