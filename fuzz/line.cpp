// line with any 16-bit end points and any colour, on a guarded frame: exactly the walk as written
// when both ends are in the frame, the unclipped walk's in-frame pixels otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/virtuel.h"
#include "fuzz/input.h"
#include "raster/ligne.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The frame virtuel points to for the whole run.
    static support::GuardedFrame drawn;
    static std::uint8_t expected[cubes::taille_ecran];
    Input e{data, size};
    auto x1 = e.read_text<std::int16_t>(), y1 = e.read_text<std::int16_t>();
    auto x2 = e.read_text<std::int16_t>(), y2 = e.read_text<std::int16_t>();
    auto colour = e.read_text<std::uint8_t>();
    std::uint8_t background_colour = std::uint8_t(colour + 1);
    drawn.fills(background_colour);
    std::memset(expected, background_colour, sizeof expected);
    cubes::line(x1, y1, x2, y2, colour);
    if (support::line_in_frame(x1, y1, x2, y2))
        support::line_as_written(expected, x1, y1, x2, y2, colour);
    else
        support::line_unbounded(expected, x1, y1, x2, y2, colour);
    long d = drawn.difference(expected);
    if (!drawn.guards_intact() || d != -1) {
        std::fprintf(stderr, "line (%d, %d) to (%d, %d) colour %d: first wrong byte %ld%s\n", x1,
                     y1, x2, y2, colour, d, drawn.guards_intact() ? "" : " (guard)");
        std::abort();
    }
    return 0;
}
