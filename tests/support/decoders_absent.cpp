// A build without libpng or giflib cannot read recordings back; the tests that must are skipped.
#include "tests/support/images.h"

namespace support {

bool decoders_built() { return false; }
Png read_png(const std::string&) { return {"libpng is not part of this build"}; }
Gif read_gif(const std::string&) { return {"giflib is not part of this build"}; }

} // namespace support
