// dessine_poly with 0 to 12 points of any 16-bit coordinates and any count up to the number of
// points, on a guarded frame: exactly the filler as written for points in 0..320 x 0..200, the
// unbounded filler's in-frame pixels otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/virtuel.h"
#include "fuzz/input.h"
#include "raster/poly.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The frame virtuel points to for the whole run.
    static support::GuardedFrame drawn;
    static std::uint8_t expected[cubes::taille_ecran];
    Input e{data, size};
    int nb = e.read_text<std::uint8_t>() % 13;
    int nbcotes = e.read_text<std::uint8_t>() % (nb + 1);
    auto colour = e.read_text<std::uint8_t>();
    cubes::_2D points[12], copy[12];
    for (int i = 0; i < nb; i++)
        points[i] = {e.read_text<std::int16_t>(), e.read_text<std::int16_t>()};
    std::memcpy(copy, points, sizeof points);
    std::uint8_t background_colour = std::uint8_t(colour + 1);
    drawn.fills(background_colour);
    std::memset(expected, background_colour, sizeof expected);
    cubes::dessine_poly(copy, std::int16_t(nbcotes), colour);
    if (support::poly_in_frame(points, nbcotes))
        support::poly_as_written(expected, points, nbcotes, colour);
    else
        support::poly_unbounded(expected, points, nbcotes, colour);
    long d = drawn.difference(expected);
    if (!drawn.guards_intact() || d != -1 || std::memcmp(copy, points, sizeof points)) {
        std::fprintf(stderr, "polygon of %d points colour %d: first wrong byte %ld%s\n", nbcotes,
                     colour, d, drawn.guards_intact() ? "" : " (guard)");
        for (int i = 0; i < nbcotes; i++)
            std::fprintf(stderr, " (%d, %d)", points[i].x, points[i].y);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    if (cubes::miny > 200 || cubes::maxy > 200) std::abort();
    return 0;
}
