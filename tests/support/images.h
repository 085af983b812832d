// Our PNG and GIF recordings read back by the real decoders, libpng and giflib, as a viewer
// sees them: colours, not indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/needs.h"

namespace support {

// 64000 pixels of 3 bytes: red, green, blue.
using ImageRgb = std::vector<std::uint8_t>;

// Whether this build has the decoders; the tests that read recordings back skip without them.
bool decoders_built();
#define CUBES_NEEDS_DECODERS()                                                                     \
    CUBES_NEEDS(support::decoders_built(), "libpng or giflib is not part of this build")

// A frame of palette indices as the screen shows it, through the default VGA palette's
// published values (not the product's table).
ImageRgb in_colours(const std::uint8_t* indices);

// The default VGA palette's published values, 3 bytes an entry, as a GIF or PNG holds them.
std::vector<std::uint8_t> published_palette_bytes();

struct Png {
    std::string error; // empty when the file decoded
    int width = 0, height = 0, depth = 0, colour_type = -1;
    std::vector<std::uint8_t> palette; // the PLTE entries, 3 bytes each
    ImageRgb image;                    // width x height pixels, top row first
};

Png read_png(const std::string& path);

struct ImageGif {
    int x = 0, y = 0, width = 0, height = 0; // the rectangle the frame stores
    int delay = 0;                           // hundredths of a second
    int disposition = 0;
    ImageRgb screen; // the whole picture once this frame is drawn over the ones before
};

struct Gif {
    std::string error;
    int width = 0, height = 0;
    std::vector<std::uint8_t> palette; // the global colour table, 3 bytes an entry
    bool endless_loop = false;         // a NETSCAPE2.0 extension with a repeat count of 0
    std::vector<ImageGif> images;
};

Gif read_gif(const std::string& path);

} // namespace support
