// The machines' settings: one table of every setting (its name, which machines take it, what it
// accepts and how a refusal words it) and one parser, which every machine runs on what it is
// given (the environment on Linux and DOS, the page's address in the browser) before anything on
// screen changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

enum class DisplayMode { automatic, window, terminal, none };
enum class Aspect { crt_4_3, square_1_1 };
enum class RecordingFormat { raw, png, gif };

inline constexpr double vga_refresh = 70.086;

struct Settings {
    DisplayMode display = DisplayMode::automatic;
    bool frames_set = false;      // CUBES_FRAMES set
    std::uint64_t frames = 0;     // a keystroke arrives once this many frames are presented
    double refresh = vga_refresh; // Hz; 0 is no pacing
    // The page's refresh=display: a refresh at each of the display's own frames (the browser's
    // animation frames), whatever its rate, so that each frame is shown once; refresh is unused.
    bool refresh_display = false;
    // The recording's path, NUL-terminated where the machine was given it; null for none.
    const char* recording = nullptr;
    RecordingFormat recording_format = RecordingFormat::raw; // told by the path's extension
    Aspect aspect = Aspect::crt_4_3;
    bool fullscreen = false;
};

// The machines that take settings, each a bit of a row's set.
enum class Platform : unsigned { standin = 1, dos = 2, web = 4 };

// One setting as the machine was given it, name and value with their sizes: a value from a
// page's address may hold any byte, NUL included.
struct Given {
    const char* name;
    std::size_t name_size;
    const char* value;
    std::size_t value_size;
};

// What the machine was given, in order: at(context, i, given) fills in the i-th and is true, or
// is false past the last.
struct Source {
    bool (*at)(void* context, std::size_t i, Given& given);
    void* context;
};

// A row of the table.
struct Setting {
    const char* variable;  // its name on Linux and DOS, in the environment
    const char* page_name; // its name in a page's address; null where the page does not take it
    unsigned machines;     // the Platform bits of the machines that take it
    const char* accepts;   // what a refusal says it takes
    // Reads a value into settings; false if it is not one the setting takes.
    bool (*take)(const char* value, std::size_t size, Settings& settings);
};

extern const Setting setting_table[];
extern const std::size_t setting_count;

// The name a setting goes by on a machine.
const char* name_on(const Setting& setting, Platform machine);

// Reads the settings the machine takes from source, unset ones at their defaults. A setting of
// another machine, or not a setting at all, is ignored. On a bad value or a setting given twice,
// returns false and puts in message (room bytes, NUL included) one line naming the setting and
// what it accepts, its value shortened to fit, never the words.
bool read_settings(Platform machine, const Source& source, Settings& settings, char* message,
                   std::size_t room);

// The environment as a source: NAME=value strings, a null pointer after the last.
Source environment_source(const char* const* environment);

// A PNG path holds at most one integer field, %d, %5d or %05d (or i, u), and no other %.
// has_field tells whether it holds one.
bool png_pattern(const char* path, std::size_t size, bool& has_field);

} // namespace pc
