// Builds without giflib record no GIF.
#include "platform/recorder.h"

namespace pc {

std::unique_ptr<Recorder> make_gif_recorder() { return nullptr; }

} // namespace pc
