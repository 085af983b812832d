// Builds without libpng record no PNG.
#include "platform/linux/png_file.h"
#include "platform/linux/recorder.h"

namespace pc {

std::unique_ptr<Recorder> make_png_recorder() { return nullptr; }

bool write_png(const std::string& path, const std::uint8_t*, int, int, std::string& error) {
    error = path + ": cannot write PNG: this build has no libpng";
    return false;
}

} // namespace pc
