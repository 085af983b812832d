// transformation and projection with any floats, NaN and infinities included, in matrices and
// model points, and any vertex count: world positions as written, screen positions truncated in
// the 16-bit range and saturated beyond, nothing written outside the counted vertices. Then the
// filler's edge walk on the same reals, which must keep to its span table.
#include <cstdio>
#include <cstdlib>

#include "fuzz/entree.h"
#include "geometry/objet.h"
#include "geometry/transformation.h"
#include "raster/poly.h"
#include "tests/support/oracle.h"

namespace {

bool meme(const cubes::_sommet& a, const cubes::_sommet& b) {
    return essai::meme_float(a.monde.x, b.monde.x) && essai::meme_float(a.monde.y, b.monde.y) &&
           essai::meme_float(a.monde.z, b.monde.z) && a.ecran.x == b.ecran.x &&
           a.ecran.y == b.ecran.y;
}

struct Garde {
    unsigned char avant[64];
    cubes::fil::_objet objet;
    unsigned char apres[64];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static Garde g, reference;
    Entree e{donnees, taille};
    std::memset(&g, 0xA5, sizeof g);
    g.objet.nbsommet = e.lit<std::int16_t>();
    cubes::_mat4x4 m;
    for (auto& ligne : m)
        for (auto& v : ligne) v = e.lit<float>();
    int donnes = int(e.reste / sizeof(cubes::_3D));
    for (int v = 0; v < cubes::capacite_objet && v < donnes; v++)
        g.objet.sommet[v].local = {e.lit<float>(), e.lit<float>(), e.lit<float>()};
    std::memcpy(&reference, &g, sizeof g);
    cubes::transformation(&g.objet, m);

    int compte = g.objet.nbsommet < 0 ? 0 : g.objet.nbsommet > 100 ? 100 : g.objet.nbsommet;
    for (int v = 0; v < cubes::capacite_objet; v++) {
        cubes::_sommet attendu = reference.objet.sommet[v];
        if (v < compte) {
            attendu.monde = essai::monde_tel_quel(attendu.local, m);
            essai::projection_telle_quelle(attendu);
            if (!meme(g.objet.sommet[v], attendu)) {
                std::fprintf(stderr, "vertex %d: (%g, %g, %g) gave (%d, %d), not (%d, %d)\n", v,
                             double(attendu.monde.x), double(attendu.monde.y),
                             double(attendu.monde.z), g.objet.sommet[v].ecran.x,
                             g.objet.sommet[v].ecran.y, attendu.ecran.x, attendu.ecran.y);
                std::abort();
            }
        } else if (std::memcmp(&g.objet.sommet[v], &attendu, sizeof attendu)) {
            std::fprintf(stderr, "vertex %d beyond the count %d was written\n", v, compte);
            std::abort();
        }
    }
    if (std::memcmp(g.avant, reference.avant, sizeof g.avant) ||
        std::memcmp(g.apres, reference.apres, sizeof g.apres) ||
        std::memcmp(g.objet.ligne, reference.objet.ligne, sizeof g.objet.ligne))
        std::abort();

    // The same reals as the ends of one edge of the filler, called directly.
    cubes::miny = 200;
    cubes::maxy = 0;
    cubes::scan(m[0][0], m[0][1], m[0][2], m[0][3]);
    if (cubes::miny > 200 || cubes::maxy > 200) std::abort();
    return 0;
}
