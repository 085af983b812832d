// The backends that need a library of the system (SDL for the window, libpng, giflib), loaded
// from their modules the first time a setting asks for them. Null when the module is not part
// of this build.
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/recorder.h"

namespace pc {

std::unique_ptr<Display> load_window_display();
std::unique_ptr<Recorder> load_png_recorder();
std::unique_ptr<Recorder> load_gif_recorder();

} // namespace pc
