// The backends that need a library of the system (SDL for the window, libpng, giflib), loaded
// from their modules the first time a setting asks for them. Null when the module is not part
// of this build.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/linux/display.h"
#include "platform/linux/recorder.h"

namespace pc {

std::unique_ptr<Display> load_window_display();
std::unique_ptr<Recorder> load_png_recorder();
std::unique_ptr<Recorder> load_gif_recorder();
// Why the last of them came back null, naming what: "<what> is not part of this build", or
// that its module is there but cannot be loaded, and why.
std::string why_not_loaded(const char* what);

// The last resort for the output in progress, whether the stand-in or a module writes it (each
// has its own): async-signal-safe, as remove_temporary_in_emergency and tell_output_in_emergency.
void remove_temporaries_in_emergency();
void tell_outputs_in_emergency(int fd, const char* prefix, std::size_t prefix_size);

} // namespace pc
