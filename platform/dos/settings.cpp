#include "platform/dos/settings.h"

#include <cstring>

namespace dos {
namespace {

constexpr const char* frames_accepted = "a whole number of frames, 0 or more";
constexpr const char* record_accepted = "a file path ending in .raw";

// A bounded line: what does not fit is cut.
struct Line {
    char* text;
    std::size_t size, used = 0;
    void add(char c) {
        if (used + 1 < size) text[used++] = c;
        text[used] = '\0';
    }
    void add(const char* s) {
        while (*s) add(*s++);
    }
};

// The value as it may be shown on one line: printable ASCII kept, the quote and anything else
// escaped as \xNN; a backslash, the separator of DOS paths, is shown as it is.
void add_shown(Line& line, const char* value) {
    static const char hex[] = "0123456789abcdef";
    std::size_t shown = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        if (++shown > 200) {
            line.add("...");
            break;
        }
        if (*p >= 0x20 && *p < 0x7f && *p != '\'') {
            line.add(char(*p));
        } else {
            line.add("\\x");
            line.add(hex[*p >> 4]);
            line.add(hex[*p & 15]);
        }
    }
}

bool refuse(const char* name, const char* value, const char* accepted, char* message,
            std::size_t n) {
    Line line{message, n};
    if (n) message[0] = '\0';
    line.add(name);
    line.add("='");
    add_shown(line, value);
    line.add("' is not valid; it takes ");
    line.add(accepted);
    return false;
}

// A whole number in decimal digits alone, no sign, no space, that fits in 64 bits.
bool whole(const char* s, std::uint64_t& n) {
    constexpr std::uint64_t most = UINT64_MAX / 10;
    constexpr unsigned last = unsigned(UINT64_MAX % 10);
    if (!*s) return false;
    n = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') return false;
        unsigned d = unsigned(*s - '0');
        if (n > most || (n == most && d > last)) return false;
        n = n * 10 + d;
    }
    return true;
}

// DOS names are the same in either case.
bool raw_path(const char* s) {
    std::size_t n = std::strlen(s);
    if (n <= 4) return false;
    const char* end = s + n - 4;
    return end[0] == '.' && (end[1] | 0x20) == 'r' && (end[2] | 0x20) == 'a' &&
           (end[3] | 0x20) == 'w';
}

} // namespace

bool read_settings(const char* (*get)(const char* name), Settings& settings, char* message,
                   std::size_t n) {
    settings = Settings{};
    if (const char* v = get("CUBES_FRAMES")) {
        if (!whole(v, settings.frames))
            return refuse("CUBES_FRAMES", v, frames_accepted, message, n);
        settings.frames_set = true;
    }
    if (const char* v = get("CUBES_RECORD")) {
        if (!raw_path(v)) return refuse("CUBES_RECORD", v, record_accepted, message, n);
        settings.record = v;
    }
    return true;
}

} // namespace dos
