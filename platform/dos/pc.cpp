// The real PC behind platform/pc.h: the BIOS video service, the VGA status port read with an
// in instruction, and standard input's status through DOS for the keyboard. The settings are
// read and the recording opened in the switch to mode 13h, before the screen changes; frames are
// recorded from video memory once each present is done, and the recording is closed before text
// mode comes back.
#include "platform/pc.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/bridge.h"
#include "platform/dos/settings.h"

extern "C" char* program_invocation_short_name;

namespace pc {
namespace {

constexpr std::uint16_t frame_size = std::uint16_t(mode13h_size);
static_assert(frame_size == mode13h_size, "a frame is written in one DOS call");

dos::Settings settings;
bool in_mode_13h = false;
bool retrace_seen = false;       // since the last keyboard poll: a present followed it
std::uint64_t presented = 0;     // frames presented in mode 13h
std::uint16_t record_handle = 0; // 0: no recording open
char failure[160];               // what went wrong with the recording, said in text mode

void say(const char* line) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
}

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

void fail_record(const char* what, const char* why) {
    std::uint16_t n = 0;
    auto add = [&](const char* s) {
        while (*s && n + 1 < sizeof failure) failure[n++] = *s++;
    };
    add(settings.record);
    add(": ");
    add(what);
    add(why);
    failure[n] = '\0';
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
    if ((r.flags & dos::carry_flag) && !failure[0]) fail_record("close failed: ", dos_error(r.ax));
    if (complete && !failure[0]) return;
    r = dos::Registers{};
    r.ax = 0x4100;
    r.ds = dos::segment_of(settings.record);
    r.dx = dos::offset_of(settings.record);
    dos::interrupt(0x21, r);
}

void record_frame() {
    if (!record_handle) return;
    if (!dos::write(record_handle, video_memory, frame_size)) {
        fail_record("write failed: ", "the disk is full or the file cannot be written");
        close_record(false);
    }
}

// A retrace seen since the last look was followed by a present: that frame is on the screen.
void take_presented() {
    if (!retrace_seen) return;
    retrace_seen = false;
    ++presented;
    record_frame();
}

void start() {
    char message[320];
    if (!dos::read_settings(&dos::environment, settings, message, sizeof message)) {
        say(message);
        std::exit(2);
    }
    if (settings.record) {
        dos::Registers r{};
        r.ax = 0x3C00;
        r.cx = 0;
        r.ds = dos::segment_of(settings.record);
        r.dx = dos::offset_of(settings.record);
        dos::interrupt(0x21, r);
        if (r.flags & dos::carry_flag) {
            fail_record("cannot create: ", dos_error(r.ax));
            say(failure);
            std::exit(1);
        }
        record_handle = r.ax;
        dos::keep_open_file(record_handle, settings.record);
    }
    in_mode_13h = true;
}

void stop() {
    take_presented();
    close_record(true);
    in_mode_13h = false;
}

} // namespace

void int10h(std::uint16_t ax) {
    bool set_mode = ax >> 8 == 0x00;
    if (set_mode && (ax & 0x7F) == 0x13 && !in_mode_13h) start();
    if (set_mode && (ax & 0x7F) == 0x03 && in_mode_13h) stop();
    bios_video(ax);
    if (set_mode && !in_mode_13h && failure[0]) {
        say(failure);
        std::exit(1);
    }
}

std::uint8_t inportb(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    if (in_mode_13h && port == vga_status_port && (value & vertical_retrace_bit))
        retrace_seen = true;
    return value;
}

bool kbhit() {
    if (in_mode_13h) {
        take_presented();
        if (failure[0]) return true;
        if (settings.frames_set && presented >= settings.frames) return true;
    }
    // Standard input's status, the keyboard's or a redirected file's: AL is FFh while a
    // character waits, which stays for whoever reads it next. A Ctrl-C that DOS took out of
    // the buffer on the way is a keystroke too.
    dos::Registers r{};
    r.ax = 0x0B00;
    dos::interrupt(0x21, r);
    return (r.ax & 0xFF) == 0xFF || dos::break_seen();
}

} // namespace pc
