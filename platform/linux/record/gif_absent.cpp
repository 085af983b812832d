// Builds without giflib record no GIF.
#include "platform/linux/recorder.h"

namespace pc {

std::unique_ptr<Recorder> make_gif_recorder() { return nullptr; }

} // namespace pc
