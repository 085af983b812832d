// The browser as the PC. This side answers the program's calls; the page (machine.js and
// page.js) shows video memory on its canvas, keeps the refresh schedule and hands over the keys.
#include <cstdint>
#include <cstring>
#include <emscripten.h>
#include <string>

#include "platform/common/palette.h"
#include "platform/pc.h"
#include "platform/common/settings.h"

// The page's half of the machine (machine.js).
extern "C" {
void web_mode_13h(const std::uint8_t* video, int width, int height, const pc::Colour* palette,
                  double refresh_hz, int square_pixels);
// Returns at the next refresh by the page's schedule (the program waits there, asleep).
void web_retrace();
void web_mode_text(double frames_presented);
int web_key_waiting();
}

namespace pc::web {
namespace {

static_assert(sizeof(pc::Colour) == 3, "the page reads the palette as r, g, b bytes");

Settings settings;
bool in_mode_13h = false;
std::uint64_t presented = 0; // retraces seen by the program, each followed by a present

// The page address's settings and the stand-in's environment variables they stand for: the
// same values, the same checks, the same one-line answer to a bad value.
struct PageSetting {
    const char* name;
    const char* variable;
};
constexpr PageSetting page_settings[] = {
    {"frames", "CUBES_FRAMES"}, {"refresh", "CUBES_REFRESH"}, {"aspect", "CUBES_ASPECT"}};
constexpr int setting_count = sizeof page_settings / sizeof page_settings[0];
const char* page_values[setting_count];

const char* page_value(const char* variable) {
    for (int i = 0; i < setting_count; ++i)
        if (!std::strcmp(page_settings[i].variable, variable)) return page_values[i];
    return nullptr;
}

// The line names the setting as the page address spells it.
std::string named_for_the_page(std::string line) {
    for (const auto& s : page_settings) {
        std::size_t n = std::strlen(s.variable);
        if (!line.compare(0, n, s.variable) && line.size() > n && line[n] == '=')
            return s.name + line.substr(n);
    }
    return line;
}

} // namespace
} // namespace pc::web

// Checks the page's settings (null where the address has none) before the program starts: an
// empty answer, or the one line that says what is wrong.
extern "C" EMSCRIPTEN_KEEPALIVE const char*
web_check_settings(const char* frames, const char* refresh, const char* aspect) {
    static std::string line;
    pc::web::page_values[0] = frames;
    pc::web::page_values[1] = refresh;
    pc::web::page_values[2] = aspect;
    line.clear();
    if (!pc::read_settings(&pc::web::page_value, pc::web::settings, line))
        line = pc::web::named_for_the_page(line);
    return line.c_str();
}

namespace pc {

std::uint8_t video_memory[video_memory_size];

void int10h(std::uint16_t ax) {
    if (ax >> 8 != 0x00) return; // only function 00h, set video mode
    switch (ax & 0x7F) {
    case 0x13:
        if (!web::in_mode_13h) {
            web::in_mode_13h = true;
            std::memset(video_memory, 0, sizeof video_memory);
            web_mode_13h(video_memory, mode13h_width, mode13h_height, vga_palette.data(),
                         web::settings.refresh, web::settings.aspect == Aspect::square_1_1);
        } else if (!(ax & 0x80)) {
            std::memset(video_memory, 0, sizeof video_memory);
        }
        break;
    case 0x03:
        if (web::in_mode_13h) {
            web::in_mode_13h = false;
            web_mode_text(double(web::presented));
        }
        break;
    default:
        break;
    }
}

// The retrace bit reads set from the start of a refresh until the program has seen it once;
// a read while it is clear waits for the next refresh.
std::uint8_t inportb(std::uint16_t port) {
    if (port != vga_status_port) return 0xFF;
    if (web::in_mode_13h) {
        web_retrace();
        ++web::presented;
    }
    return vertical_retrace_bit;
}

bool kbhit() {
    if (web::settings.frames_set && web::in_mode_13h && web::presented >= web::settings.frames)
        return true;
    return web_key_waiting() != 0;
}

} // namespace pc
