// The real PC behind platform/pc.h: the BIOS video service, the VGA status port read with an
// in instruction, and standard input's status through DOS for the keyboard. The settings are
// read and the recording opened in the switch to mode 13h, before the screen changes; frames are
// recorded from video memory once each present is done, and the recording is closed before text
// mode comes back. The session, the settings and the messages' shape are every machine's
// (platform/common).
#include "platform/pc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/session.h"
#include "platform/common/settings.h"
#include "platform/common/text.h"
#include "platform/dos/bridge.h"

namespace pc {
namespace {

constexpr std::uint16_t frame_size = std::uint16_t(mode13h_size);
static_assert(frame_size == mode13h_size, "a frame is written in one DOS call");

// A message's room: the C library's line holds 256 characters, the program's name (8 at most),
// ": " and the line's end among them.
constexpr std::size_t line_room = 240;

Settings settings;
Session session;
std::uint16_t record_handle = 0; // 0: no recording open
char failure[line_room];         // what went wrong with the recording, said in text mode

void say(const char* line) { std::fprintf(stderr, "%s: %s\n", dos::program_name(), line); }

void bios_video(std::uint16_t ax) {
    dos::Registers r{};
    r.ax = ax;
    dos::interrupt(0x10, r);
}

const char* dos_error(std::uint16_t code) {
    switch (code) {
    case 2:
        return "file not found";
    case 3:
        return "path not found";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    default:
        return "DOS error";
    }
}

// The recording's path, shortened if it must be, then what failed and why, whole.
void fail_record(const char* what, const char* why) {
    const Piece line[] = {outside(settings.recording), words(": "), words(what), words(why)};
    compose(failure, sizeof failure, line, 4, Showing::quoted_dos);
    session.failed = true;
}

// Closes the recording; a recording that could not be written whole is removed, so that what
// is left is either every presented frame or nothing.
void close_record(bool complete) {
    if (!record_handle) return;
    dos::Registers r{};
    r.ax = 0x3E00;
    r.bx = record_handle;
    dos::interrupt(0x21, r);
    record_handle = 0;
    dos::keep_open_file(0, nullptr);
    if ((r.flags & dos::carry_flag) && !session.failed)
        fail_record("close failed: ", dos_error(r.ax));
    if (complete && !session.failed) return;
    r = dos::Registers{};
    r.ax = 0x4100;
    r.ds = dos::segment_of(settings.recording);
    r.dx = dos::offset_of(settings.recording);
    dos::interrupt(0x21, r);
}

// A present is done once the program is back: that frame is on the screen, and recorded.
void take_frame() {
    if (!take_presented(session) || !record_handle) return;
    if (!dos::write(record_handle, video_memory, frame_size)) {
        fail_record("write failed: ", "the disk is full or the file cannot be written");
        close_record(false);
    }
}

// The DOS environment as the settings' source.
bool environment_at(void*, std::size_t i, Given& given) {
    const char* p = dos::environment_block();
    for (std::size_t k = 0; k < i && *p; ++k) p += std::strlen(p) + 1;
    if (!*p) return false;
    std::size_t name_size = 0;
    while (p[name_size] && p[name_size] != '=') ++name_size;
    const char* value = p + name_size + (p[name_size] == '=');
    given = {p, name_size, value, std::strlen(value)};
    return true;
}

// What holds the recording's name already and may not be created over, or null: DOS refuses to
// create over a read-only file, but not every DOS does (DOSBox empties it, and beside a
// directory of the name makes a second entry, which breaks the disk).
const char* in_the_way(const char* name) {
    dos::Registers r{};
    r.ax = 0x4300;
    r.ds = dos::segment_of(name);
    r.dx = dos::offset_of(name);
    dos::interrupt(0x21, r);
    if (r.flags & dos::carry_flag) return nullptr; // nothing of the name
    if (r.cx & 0x10) return "it is a directory";
    if (r.cx & 0x01) return "it is read-only";
    return nullptr;
}

void start() {
    char message[line_room];
    if (!read_settings(Platform::dos, Source{&environment_at, nullptr}, settings, message,
                       sizeof message)) {
        say(message);
        std::exit(exit_bad_setting);
    }
    if (settings.recording) {
        if (const char* why = in_the_way(settings.recording)) {
            fail_record("cannot create: ", why);
            say(failure);
            std::exit(exit_failed);
        }
        dos::Registers r{};
        r.ax = 0x3C00;
        r.cx = 0;
        r.ds = dos::segment_of(settings.recording);
        r.dx = dos::offset_of(settings.recording);
        dos::interrupt(0x21, r);
        if (r.flags & dos::carry_flag) {
            fail_record("cannot create: ", dos_error(r.ax));
            say(failure);
            std::exit(exit_failed);
        }
        record_handle = r.ax;
        dos::keep_open_file(record_handle, settings.recording);
    }
    open_session(session, settings);
}

void stop() {
    take_frame();
    close_record(true);
    close_session(session);
}

} // namespace

void int10h(std::uint16_t ax) {
    ModeSwitch request = mode_switch(session, ax);
    if (request == ModeSwitch::open) start();
    if (request == ModeSwitch::close) stop();
    // The BIOS itself clears video memory, or keeps it when bit 7 of the mode says so.
    bios_video(ax);
    if (request == ModeSwitch::close && exit_status(session) != exit_ran) {
        say(failure);
        std::exit(exit_status(session));
    }
}

std::uint8_t inportb(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    if (port == vga_status_port && (value & vertical_retrace_bit)) retrace_seen(session);
    return value;
}

bool kbhit() {
    take_frame();
    if (session_keystroke(session)) return true;
    // Standard input's status, the keyboard's or a redirected file's: AL is FFh while a
    // character waits, which stays for whoever reads it next. A Ctrl-C that DOS took out of
    // the buffer on the way is a keystroke too.
    dos::Registers r{};
    r.ax = 0x0B00;
    dos::interrupt(0x21, r);
    return (r.ax & 0xFF) == 0xFF || dos::break_seen();
}

void no_memory_for_frame(std::size_t bytes) {
    char line[line_room];
    no_frame_line(line, sizeof line, bytes);
    say(line);
    std::exit(exit_failed);
}

} // namespace pc
