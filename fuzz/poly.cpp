// dessine_poly with 0 to 12 points of any 16-bit coordinates and any count up to the number of
// points, on a guarded frame: exactly the filler as written for points in 0..320 x 0..200, the
// unbounded filler's in-frame pixels otherwise.
#include <cstdio>
#include <cstdlib>

#include "display/virtuel.h"
#include "fuzz/entree.h"
#include "raster/poly.h"
#include "tests/support/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static essai::ImageGardee essai, attendu;
    Entree e{donnees, taille};
    int nb = e.lit<std::uint8_t>() % 13;
    int nbcotes = e.lit<std::uint8_t>() % (nb + 1);
    auto coul = e.lit<std::uint8_t>();
    cubes::_2D points[12], copie[12];
    for (int i = 0; i < nb; i++) points[i] = {e.lit<std::int16_t>(), e.lit<std::int16_t>()};
    std::memcpy(copie, points, sizeof points);
    std::uint8_t fond = std::uint8_t(coul + 1);
    essai.prepare(fond, coul);
    attendu.prepare(fond, coul);
    std::uint8_t* cadre = cubes::virtuel;
    cubes::virtuel = essai.image();
    cubes::dessine_poly(copie, std::int16_t(nbcotes), coul);
    cubes::virtuel = cadre;
    if (essai::poly_dans_cadre(points, nbcotes))
        essai::poly_tel_quel(attendu.image(), points, nbcotes, coul);
    else
        essai::poly_sans_bord(attendu.image(), points, nbcotes, coul);
    long d = essai.difference(attendu);
    if (!essai.gardes_intactes() || d != -1 || std::memcmp(copie, points, sizeof points)) {
        std::fprintf(stderr, "polygon of %d points colour %d: first wrong byte %ld%s\n", nbcotes,
                     coul, d, essai.gardes_intactes() ? "" : " (guard)");
        for (int i = 0; i < nbcotes; i++)
            std::fprintf(stderr, " (%d, %d)", points[i].x, points[i].y);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    if (cubes::miny > 200 || cubes::maxy > 200) std::abort();
    return 0;
}
