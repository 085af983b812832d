// The browser as the PC. This side answers the program's calls and keeps the machine's rules
// as every machine keeps them (platform/common): the settings, read from the page's address;
// the session; the refresh schedule, whose deadlines the page sleeps until. The page (machine.js
// and page.js) shows video memory on its canvas, sleeps and hands over the keys.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>

#include "platform/common/address.h"
#include "platform/common/palette.h"
#include "platform/common/schedule.h"
#include "platform/common/session.h"
#include "platform/common/settings.h"
#include "platform/common/text.h"
#include "platform/pc.h"

// The page's half of the machine (machine.js).
extern "C" {
// period: the milliseconds between refreshes by the schedule, 0 when unpaced, -1 when each of
// the display's own frames is a refresh (then every read of the status port waits for the next).
void web_mode_13h(const std::uint8_t* video, int width, int height, const pc::Colour* palette,
                  double period, int square_pixels);
// Asleep until the deadline (the page's clock, in milliseconds), then the screen shows video
// memory; returns the time it woke. A negative deadline: the screen shows video memory at once,
// and the page takes its events before the program goes on.
double web_retrace(double deadline);
void web_mode_text(double frames_presented);
int web_key_waiting();
// The query of the page's address into buffer (room bytes); returns its whole size in bytes.
int web_address(char* buffer, int room);
// The page says the line, and the program does not run.
void web_stop(const char* line);
}

namespace pc::web {
namespace {

static_assert(sizeof(pc::Colour) == 3, "the page reads the palette as r, g, b bytes");

Settings settings;
Session session;
Schedule schedule;

// The page's clock, performance.now(), in nanoseconds.
std::int64_t now() { return std::int64_t(emscripten_get_now() * 1e6); }

// An address longer than this gives no settings: a hostile one, or a mistake.
char query[4096];
Address address;
// As much as the stand-in's messages hold, so that the page's line is the stand-in's.
char refusal[4608];

} // namespace
} // namespace pc::web

// Checks the page's settings before the program starts: an empty answer, or the one line that
// says what is wrong, naming each setting as the page's address spells it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_check_settings() {
    using namespace pc;
    using namespace pc::web;
    refusal[0] = '\0';
    int size = web_address(query, sizeof query);
    if (size < 0 || std::size_t(size) >= sizeof query) {
        char digits[21];
        decimal_digits(digits, sizeof query - 1);
        const Piece line[] = {words("the page's address is too long: its settings take at most "),
                              words(digits), words(" bytes")};
        compose(refusal, sizeof refusal, line, 3, Showing::quoted);
        return refusal;
    }
    decode_address(query, std::size_t(size), address);
    if (address.too_many) {
        char digits[21];
        decimal_digits(digits, Address::most_pairs);
        const Piece line[] = {words("the page's address holds more than "), words(digits),
                              words(" settings")};
        compose(refusal, sizeof refusal, line, 3, Showing::quoted);
        return refusal;
    }
    if (!read_settings(Platform::web, address_source(address), settings, refusal, sizeof refusal))
        return refusal;
    return "";
}

namespace pc {

std::uint8_t video_memory[video_memory_size];

void int10h(std::uint16_t ax) {
    using namespace web;
    switch (mode_switch(session, ax)) {
    case ModeSwitch::open:
        open_session(session, settings);
        std::memset(video_memory, 0, sizeof video_memory);
        web_mode_13h(video_memory, mode13h_width, mode13h_height, vga_palette,
                     settings.refresh_display ? -1
                     : settings.refresh > 0   ? 1000 / settings.refresh
                                              : 0,
                     settings.aspect == Aspect::square_1_1);
        // Following the display, the page alone knows when its frames come: no deadlines.
        start_schedule(schedule, settings.refresh_display ? 0 : settings.refresh, now());
        break;
    case ModeSwitch::clear:
        std::memset(video_memory, 0, sizeof video_memory);
        break;
    case ModeSwitch::close:
        close_session(session);
        web_mode_text(double(session.presented));
        break;
    case ModeSwitch::none:
        break;
    }
}

// The retrace bit reads set from the start of a refresh until the program has seen it once;
// a read while it is clear waits for the next refresh, asleep.
std::uint8_t inportb(std::uint16_t port) {
    using namespace web;
    if (port != vga_status_port) return 0xFF;
    if (session.in_mode_13h) {
        take_presented(session);
        std::int64_t deadline;
        if (refresh_to_wait_for(schedule, now(), deadline))
            woke(schedule, std::int64_t(web_retrace(double(deadline) / 1e6) * 1e6));
        else
            web_retrace(-1);
        retrace_seen(session);
    }
    return vertical_retrace_bit;
}

bool kbhit() { return session_keystroke(web::session) || web_key_waiting() != 0; }

void no_memory_for_frame(std::size_t bytes) {
    char line[80];
    no_frame_line(line, sizeof line, bytes);
    web_stop(line);
    // Before main: the module's start-up is abandoned, and the page keeps the line said.
    std::abort();
}

} // namespace pc
