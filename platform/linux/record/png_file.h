// A picture of palette indices written as an 8-bit indexed PNG through the default palette.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Rows of width indices, top row first; the file appears under its name only once complete.
// False, with a one-line cause naming the file, when it cannot be written. Only where libpng is
// (the cubes_png library, and the PNG module).
bool write_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
               std::string& error);

} // namespace pc
