#include "platform/common/settings.h"

#include <cstring>

#include "platform/common/showable.h"

namespace pc {
namespace {

bool refuse_setting(const char* name, const char* value, const char* accepts, std::string& error) {
    error = std::string(name) + "='" + showable(value) + "' is not valid; it takes " + accepts;
    return false;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A whole number in decimal digits alone, no sign, no space, that fits.
bool whole(const char* s, std::uint64_t& n) {
    if (!*s) return false;
    n = 0;
    for (; *s; ++s) {
        if (!digit(*s)) return false;
        std::uint64_t d = std::uint64_t(*s - '0');
        if (n > (UINT64_MAX - d) / 10) return false;
        n = n * 10 + d;
    }
    return true;
}

// Digits with at most one decimal point between digits: "70.086", "60", "0".
bool decimal(const char* s, double& v) {
    const char* p = s;
    int before = 0, after = 0;
    while (digit(*p)) ++p, ++before;
    if (*p == '.') {
        ++p;
        while (digit(*p)) ++p, ++after;
        if (after == 0) return false;
    }
    if (*p || before == 0 || before > 9) return false;
    double entire = 0, fraction = 0, scaler = 1;
    for (p = s; digit(*p); ++p) entire = entire * 10 + (*p - '0');
    if (*p == '.')
        for (++p; digit(*p); ++p) fraction += (*p - '0') * (scaler /= 10);
    v = entire + fraction;
    return true;
}

bool ends_with(const std::string& s, const char* end) {
    std::size_t n = std::strlen(end);
    return s.size() > n && s.compare(s.size() - n, n, end) == 0;
}

} // namespace

bool png_pattern(const std::string& path, bool& has_field) {
    has_field = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') continue;
        if (has_field) return false;
        std::size_t j = i + 1;
        if (j < path.size() && path[j] == '0') ++j;
        std::size_t width = j;
        while (j < path.size() && digit(path[j])) ++j;
        if (j - width > 2) return false;
        if (j >= path.size() || !std::strchr("diu", path[j])) return false;
        has_field = true;
        i = j;
    }
    return true;
}

namespace {

constexpr const char* accepts_display = "auto, window, terminal or none";
constexpr const char* accepts_frames = "a whole number of frames, 0 or more";
constexpr const char* accepts_refresh = "a refresh rate in Hz from 1 to 1000 (such as 70.086), "
                                        "or 0 for no pacing";
constexpr const char* accepts_record =
    "a file path ending in .raw, .png or .gif (a .png path may hold one %d field, "
    "such as frame%04d.png)";
constexpr const char* accepts_aspect = "4:3 or 1:1";
constexpr const char* accepts_fullscreen = "0 or 1";

} // namespace

bool read_settings(const char* (*read)(const char* name), Settings& r, std::string& error) {
    r = Settings{};
    if (const char* v = read("CUBES_DISPLAY")) {
        if (!std::strcmp(v, "auto"))
            r.display = DisplayMode::automatic;
        else if (!std::strcmp(v, "window"))
            r.display = DisplayMode::window;
        else if (!std::strcmp(v, "terminal"))
            r.display = DisplayMode::terminal;
        else if (!std::strcmp(v, "none"))
            r.display = DisplayMode::none;
        else
            return refuse_setting("CUBES_DISPLAY", v, accepts_display, error);
    }
    if (const char* v = read("CUBES_FRAMES")) {
        if (!whole(v, r.frames)) return refuse_setting("CUBES_FRAMES", v, accepts_frames, error);
        r.frames_set = true;
    }
    if (const char* v = read("CUBES_REFRESH")) {
        double hz;
        if (!decimal(v, hz) || (hz != 0 && (hz < 1 || hz > 1000)))
            return refuse_setting("CUBES_REFRESH", v, accepts_refresh, error);
        r.refresh = hz;
    }
    if (const char* v = read("CUBES_RECORD")) {
        std::string path = v;
        bool field = false;
        bool known = true;
        if (ends_with(path, ".raw"))
            r.recording_format = RecordingFormat::raw;
        else if (ends_with(path, ".gif"))
            r.recording_format = RecordingFormat::gif;
        else if (ends_with(path, ".png") && png_pattern(path, field))
            r.recording_format = RecordingFormat::png;
        else
            known = false;
        if (!known || path.back() == '/')
            return refuse_setting("CUBES_RECORD", v, accepts_record, error);
        r.recording = path;
    }
    if (const char* v = read("CUBES_ASPECT")) {
        if (!std::strcmp(v, "4:3"))
            r.aspect = Aspect::crt_4_3;
        else if (!std::strcmp(v, "1:1"))
            r.aspect = Aspect::square_1_1;
        else
            return refuse_setting("CUBES_ASPECT", v, accepts_aspect, error);
    }
    if (const char* v = read("CUBES_FULLSCREEN")) {
        if (!std::strcmp(v, "0"))
            r.fullscreen = false;
        else if (!std::strcmp(v, "1"))
            r.fullscreen = true;
        else
            return refuse_setting("CUBES_FULLSCREEN", v, accepts_fullscreen, error);
    }
    return true;
}

} // namespace pc
