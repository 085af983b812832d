// transformation and projection with any floats, NaN and infinities included, in matrices and
// model points, and any vertex count: world positions as written, screen positions truncated in
// the 16-bit range and saturated beyond, nothing written outside the counted vertices. Then the
// filler's edge walk on the same reals, which must keep to its span table.
#include <cstdio>
#include <cstdlib>

#include "fuzz/input.h"
#include "geometry/objet.h"
#include "geometry/transformation.h"
#include "raster/poly.h"
#include "tests/support/oracle.h"

namespace {

bool same(const cubes::_sommet& a, const cubes::_sommet& b) {
    return support::same_float(a.monde.x, b.monde.x) && support::same_float(a.monde.y, b.monde.y) &&
           support::same_float(a.monde.z, b.monde.z) && a.ecran.x == b.ecran.x &&
           a.ecran.y == b.ecran.y;
}

struct Guard {
    unsigned char before[64];
    cubes::fil::_objet object;
    unsigned char after[64];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Guard g, reference;
    Input e{data, size};
    std::memset(&g, 0xA5, sizeof g);
    g.object.nbsommet = e.read_text<std::int16_t>();
    cubes::_mat4x4 m;
    for (auto& row : m)
        for (auto& v : row) v = e.read_text<float>();
    int given = int(e.rest / sizeof(cubes::_3D));
    for (int v = 0; v < cubes::capacite_objet && v < given; v++)
        g.object.sommet[v].local = {e.read_text<float>(), e.read_text<float>(),
                                    e.read_text<float>()};
    std::memcpy(&reference, &g, sizeof g);
    cubes::transformation(&g.object, m);

    int count = g.object.nbsommet < 0 ? 0 : g.object.nbsommet > 100 ? 100 : g.object.nbsommet;
    for (int v = 0; v < cubes::capacite_objet; v++) {
        cubes::_sommet expected = reference.object.sommet[v];
        if (v < count) {
            expected.monde = support::world_as_written(expected.local, m);
            support::projection_as_written(expected);
            if (!same(g.object.sommet[v], expected)) {
                std::fprintf(stderr, "vertex %d: (%g, %g, %g) gave (%d, %d), not (%d, %d)\n", v,
                             double(expected.monde.x), double(expected.monde.y),
                             double(expected.monde.z), g.object.sommet[v].ecran.x,
                             g.object.sommet[v].ecran.y, expected.ecran.x, expected.ecran.y);
                std::abort();
            }
        } else if (std::memcmp(&g.object.sommet[v], &expected, sizeof expected)) {
            std::fprintf(stderr, "vertex %d beyond the count %d was written\n", v, count);
            std::abort();
        }
    }
    if (std::memcmp(g.before, reference.before, sizeof g.before) ||
        std::memcmp(g.after, reference.after, sizeof g.after) ||
        std::memcmp(g.object.ligne, reference.object.ligne, sizeof g.object.ligne))
        std::abort();

    // The same reals as the ends of one edge of the filler, called directly.
    cubes::miny = 200;
    cubes::maxy = 0;
    cubes::scan(m[0][0], m[0][1], m[0][2], m[0][3]);
    if (cubes::miny > 200 || cubes::maxy > 200) std::abort();
    return 0;
}
