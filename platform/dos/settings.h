// The settings the DOS machine takes from the DOS environment, checked as the stand-in checks
// them; plain code with no DOS call, so that the Linux tests hold it to the stand-in's checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

struct Settings {
    bool frames_set = false;      // CUBES_FRAMES set
    std::uint64_t frames = 0;     // a keystroke arrives once this many frames are presented
    const char* record = nullptr; // CUBES_RECORD: a .raw path, or nullptr for none
};

// get(name) gives the value of a variable or nullptr when it is unset. On a bad value, returns
// false and puts in message (of size n) one line naming the setting and what it accepts.
bool read_settings(const char* (*get)(const char* name), Settings& settings, char* message,
                   std::size_t n);

} // namespace dos
