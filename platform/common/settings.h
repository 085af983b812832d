// The stand-in machine's settings, read from the environment and checked before anything opens.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class DisplayMode { automatic, window, terminal, none };
enum class Aspect { crt_4_3, square_1_1 };
enum class RecordingFormat { raw, png, gif };

struct Settings {
    DisplayMode display = DisplayMode::automatic;
    bool frames_set = false;  // CUBES_FRAMES set
    std::uint64_t frames = 0; // a keystroke arrives once this many frames are presented
    double refresh = 70.086;  // Hz; 0 is no pacing
    std::string recording;    // recording path; empty for none
    RecordingFormat recording_format = RecordingFormat::raw; // told by the path's extension
    Aspect aspect = Aspect::crt_4_3;
    bool fullscreen = false;
};

inline constexpr double vga_refresh = 70.086;

// read(name) gives the value of a setting or nullptr when it is unset. On a bad value, returns
// false and puts in error one line naming the setting and what it accepts.
bool read_settings(const char* (*read)(const char* name), Settings& settings, std::string& error);

// A PNG path holds at most one integer field, %d, %5d or %05d (or i, u), and no other %.
// has_field tells whether it holds one.
bool png_pattern(const std::string& path, bool& has_field);

} // namespace pc
