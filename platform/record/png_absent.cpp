// Builds without libpng record no PNG.
#include "platform/recorder.h"

namespace pc {

std::unique_ptr<Recorder> make_png_recorder() { return nullptr; }

} // namespace pc
