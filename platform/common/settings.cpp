#include "platform/common/settings.h"

#include <cstring>

#include "platform/common/text.h"

namespace pc {
namespace {

constexpr unsigned standin = unsigned(Platform::standin);
constexpr unsigned dos = unsigned(Platform::dos);
constexpr unsigned web = unsigned(Platform::web);

bool same(const char* value, std::size_t size, const char* word) {
    return std::strlen(word) == size && !std::memcmp(value, word, size);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

bool among(char c, const char* set) {
    for (; *set; ++set)
        if (c == *set) return true;
    return false;
}

bool holds_nul(const char* value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (!value[i]) return true;
    return false;
}

// A whole number in decimal digits alone, no sign, no space, that fits in 64 bits (checked
// without a 64-bit division, which the 32-bit DOS build has no library for).
bool whole(const char* s, std::size_t size, std::uint64_t& n) {
    constexpr std::uint64_t most = UINT64_MAX / 10;
    constexpr unsigned last = unsigned(UINT64_MAX % 10);
    if (!size) return false;
    n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!digit(s[i])) return false;
        unsigned d = unsigned(s[i] - '0');
        if (n > most || (n == most && d > last)) return false;
        n = n * 10 + d;
    }
    return true;
}

// Digits with at most one decimal point between digits: "70.086", "60", "0".
bool decimal(const char* s, std::size_t size, double& v) {
    std::size_t i = 0, before = 0, after = 0;
    while (i < size && digit(s[i])) ++i, ++before;
    if (i < size && s[i] == '.') {
        ++i;
        while (i < size && digit(s[i])) ++i, ++after;
        if (after == 0) return false;
    }
    if (i != size || before == 0 || before > 9) return false;
    double entire = 0, fraction = 0, scaler = 1;
    for (i = 0; i < before; ++i) entire = entire * 10 + (s[i] - '0');
    for (++i; i < size; ++i) fraction += (s[i] - '0') * (scaler /= 10);
    v = entire + fraction;
    return true;
}

bool ends_with(const char* s, std::size_t size, const char* end) {
    std::size_t n = std::strlen(end);
    return size > n && !std::memcmp(s + size - n, end, n);
}

bool take_display(const char* v, std::size_t n, Settings& s) {
    if (same(v, n, "auto"))
        s.display = DisplayMode::automatic;
    else if (same(v, n, "window"))
        s.display = DisplayMode::window;
    else if (same(v, n, "terminal"))
        s.display = DisplayMode::terminal;
    else if (same(v, n, "none"))
        s.display = DisplayMode::none;
    else
        return false;
    return true;
}

bool take_frames(const char* v, std::size_t n, Settings& s) {
    if (!whole(v, n, s.frames)) return false;
    s.frames_set = true;
    return true;
}

bool take_refresh(const char* v, std::size_t n, Settings& s) {
    double hz;
    if (!decimal(v, n, hz) || (hz != 0 && (hz < 1 || hz > 1000))) return false;
    s.refresh = hz;
    return true;
}

// The page's refresh: a rate as everywhere, or the display's own.
bool take_page_refresh(const char* v, std::size_t n, Settings& s) {
    if (same(v, n, "display")) {
        s.refresh_display = true;
        return true;
    }
    return take_refresh(v, n, s);
}

bool take_record(const char* v, std::size_t n, Settings& s) {
    if (!n || holds_nul(v, n) || v[n - 1] == '/') return false;
    bool field = false;
    if (ends_with(v, n, ".raw"))
        s.recording_format = RecordingFormat::raw;
    else if (ends_with(v, n, ".gif"))
        s.recording_format = RecordingFormat::gif;
    else if (ends_with(v, n, ".png") && png_pattern(v, n, field))
        s.recording_format = RecordingFormat::png;
    else
        return false;
    s.recording = v;
    return true;
}

// What DOS holds as a file or directory name: eight characters at most, a dot and three more at
// most, of the characters DOS allows, and not the name of a device (which DOS would open
// instead of a file, whatever the extension).
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool dos_character(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) return true; // the code page's own letters
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || digit(c)) return true;
    return among(c, "!#$%&'()-@^_`{}~");
}

bool dos_device(const char* base, std::size_t n) {
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const char* d : devices) {
        if (std::strlen(d) != n) continue;
        std::size_t i = 0;
        while (i < n && upper(base[i]) == d[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

// One name between separators; extension, if given, is what it must end in.
bool dos_name(const char* s, std::size_t n, const char* extension) {
    std::size_t dot = 0;
    while (dot < n && s[dot] != '.') ++dot;
    if (dot == 0 || dot > 8 || dos_device(s, dot)) return false;
    for (std::size_t i = 0; i < dot; ++i)
        if (!dos_character(s[i])) return false;
    std::size_t after = dot < n ? n - dot - 1 : 0;
    if (after > 3) return false;
    for (std::size_t i = dot + 1; i < n; ++i)
        if (!dos_character(s[i])) return false;
    if (!extension) return true;
    if (dot == n || after != std::strlen(extension)) return false;
    for (std::size_t i = 0; i < after; ++i)
        if (upper(s[dot + 1 + i]) != extension[i]) return false;
    return true;
}

// A path DOS can create the file at: a drive or not, a backslash for the root or not, names
// (or . and ..) between single backslashes, the file's name last; as long as DOS's path buffer
// holds it.
constexpr std::size_t dos_path_most = 79;

bool take_dos_record(const char* v, std::size_t n, Settings& s) {
    if (n > dos_path_most || holds_nul(v, n)) return false;
    std::size_t i = 0;
    if (n >= 2 && v[1] == ':') {
        char drive = upper(v[0]);
        if (drive < 'A' || drive > 'Z') return false;
        i = 2;
    }
    if (i < n && v[i] == '\\') ++i;
    for (;;) {
        std::size_t end = i;
        while (end < n && v[end] != '\\') ++end;
        if (end == n) {
            if (!dos_name(v + i, n - i, "RAW")) return false;
            break;
        }
        std::size_t size = end - i;
        bool relative = (size == 1 && v[i] == '.') || (size == 2 && v[i] == '.' && v[i + 1] == '.');
        if (!relative && !dos_name(v + i, size, nullptr)) return false;
        i = end + 1;
    }
    s.recording = v;
    s.recording_format = RecordingFormat::raw;
    return true;
}

bool take_aspect(const char* v, std::size_t n, Settings& s) {
    if (same(v, n, "4:3"))
        s.aspect = Aspect::crt_4_3;
    else if (same(v, n, "1:1"))
        s.aspect = Aspect::square_1_1;
    else
        return false;
    return true;
}

bool take_fullscreen(const char* v, std::size_t n, Settings& s) {
    if (same(v, n, "0"))
        s.fullscreen = false;
    else if (same(v, n, "1"))
        s.fullscreen = true;
    else
        return false;
    return true;
}

bool refuse(Platform m, const char* name, const Given& given, const char* accepts, char* message,
            std::size_t room) {
    const Piece line[] = {words(name), words("='"), outside(given.value, given.value_size),
                          words("' is not valid; it takes "), words(accepts)};
    compose(message, room, line, sizeof line / sizeof line[0],
            m == Platform::dos ? Showing::quoted_dos : Showing::quoted);
    return false;
}

bool refuse_twice(Platform m, const char* name, const Given& first, const Given& second,
                  const char* accepts, char* message, std::size_t room) {
    const Piece line[] = {words(name),
                          words(" is given twice ('"),
                          outside(first.value, first.value_size),
                          words("', then '"),
                          outside(second.value, second.value_size),
                          words("'); it takes one value: "),
                          words(accepts)};
    compose(message, room, line, sizeof line / sizeof line[0],
            m == Platform::dos ? Showing::quoted_dos : Showing::quoted);
    return false;
}

bool environment_at(void* context, std::size_t i, Given& given) {
    const char* const* environment = static_cast<const char* const*>(context);
    for (std::size_t k = 0; k < i; ++k)
        if (!environment[k]) return false;
    const char* entry = environment[i];
    if (!entry) return false;
    std::size_t name_size = 0;
    while (entry[name_size] && entry[name_size] != '=') ++name_size;
    const char* value = entry + name_size + (entry[name_size] == '=');
    given = {entry, name_size, value, std::strlen(value)};
    return true;
}

} // namespace

bool png_pattern(const char* path, std::size_t size, bool& has_field) {
    has_field = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (path[i] != '%') continue;
        if (has_field) return false;
        std::size_t j = i + 1;
        if (j < size && path[j] == '0') ++j;
        std::size_t width = j;
        while (j < size && digit(path[j])) ++j;
        if (j - width > 2) return false;
        if (j >= size || !among(path[j], "diu")) return false;
        has_field = true;
        i = j;
    }
    return true;
}

constexpr const char* accepts_display = "auto, window, terminal or none";
constexpr const char* accepts_frames = "a whole number of frames, 0 or more";
constexpr const char* accepts_refresh = "a refresh rate in Hz from 1 to 1000 (such as 70.086), "
                                        "or 0 for no pacing";
constexpr const char* accepts_page_refresh =
    "a refresh rate in Hz from 1 to 1000 (such as 70.086), 0 for no pacing, or display for "
    "the display's own";
constexpr const char* accepts_record =
    "a file path ending in .raw, .png or .gif (a .png path may hold one %d field, "
    "such as frame%04d.png)";
constexpr const char* accepts_dos_record =
    "a file path ending in .raw that DOS can hold: 79 characters at most, names of 8 "
    "characters and 3 after the dot at most, no wildcard, device name or character DOS forbids";
constexpr const char* accepts_aspect = "4:3 or 1:1";
constexpr const char* accepts_fullscreen = "0 or 1";

// In the order they are checked: a run with several bad settings is told of the first.
const Setting setting_table[] = {
    {"CUBES_DISPLAY", nullptr, standin, accepts_display, take_display},
    {"CUBES_FRAMES", "frames", standin | dos | web, accepts_frames, take_frames},
    {"CUBES_REFRESH", nullptr, standin, accepts_refresh, take_refresh},
    {"CUBES_REFRESH", "refresh", web, accepts_page_refresh, take_page_refresh},
    {"CUBES_RECORD", nullptr, standin, accepts_record, take_record},
    {"CUBES_RECORD", nullptr, dos, accepts_dos_record, take_dos_record},
    {"CUBES_ASPECT", "aspect", standin | web, accepts_aspect, take_aspect},
    {"CUBES_FULLSCREEN", nullptr, standin, accepts_fullscreen, take_fullscreen},
};
const std::size_t setting_count = sizeof setting_table / sizeof setting_table[0];

const char* name_on(const Setting& setting, Platform machine) {
    return machine == Platform::web ? setting.page_name : setting.variable;
}

bool read_settings(Platform machine, const Source& source, Settings& settings, char* message,
                   std::size_t room) {
    settings = Settings{};
    if (room) message[0] = '\0';
    for (std::size_t k = 0; k < setting_count; ++k) {
        const Setting& setting = setting_table[k];
        if (!(setting.machines & unsigned(machine))) continue;
        const char* name = name_on(setting, machine);
        std::size_t name_size = std::strlen(name);
        Given given{}, first{}, second{};
        std::size_t times = 0;
        for (std::size_t i = 0; source.at(source.context, i, given); ++i) {
            if (given.name_size != name_size || std::memcmp(given.name, name, name_size)) continue;
            if (times == 0) first = given;
            if (times == 1) second = given;
            ++times;
        }
        if (times > 1)
            return refuse_twice(machine, name, first, second, setting.accepts, message, room);
        if (times == 1 && !setting.take(first.value, first.value_size, settings))
            return refuse(machine, name, first, setting.accepts, message, room);
    }
    return true;
}

Source environment_source(const char* const* environment) {
    return {&environment_at, const_cast<void*>(static_cast<const void*>(environment))};
}

} // namespace pc
