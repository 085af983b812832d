// The backends that need a library of the system (SDL for the window, libpng, giflib), loaded
// from their modules when a setting asks for them. Null when the module is not there (not part of
// this build) or cannot be loaded.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/display/display.h"
#include "platform/linux/record/recorder.h"

namespace pc {

std::unique_ptr<Display> load_window_display();
std::unique_ptr<Recorder> load_png_recorder();
std::unique_ptr<Recorder> load_gif_recorder();
// Why the last of them came back null, naming what: "<what> is not part of this build", or
// that its module is there but cannot be loaded, and why.
std::string why_not_loaded(const char* what);

} // namespace pc
