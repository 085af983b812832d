// line with any 16-bit end points and any colour, on a guarded frame: exactly the walk as written
// when both ends are in the frame, the unclipped walk's in-frame pixels otherwise.
#include <cstdio>
#include <cstdlib>

#include "display/virtuel.h"
#include "fuzz/entree.h"
#include "raster/ligne.h"
#include "tests/support/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static essai::ImageGardee essai, attendu;
    Entree e{donnees, taille};
    auto x1 = e.lit<std::int16_t>(), y1 = e.lit<std::int16_t>();
    auto x2 = e.lit<std::int16_t>(), y2 = e.lit<std::int16_t>();
    auto coul = e.lit<std::uint8_t>();
    std::uint8_t fond = std::uint8_t(coul + 1);
    essai.prepare(fond, coul);
    attendu.prepare(fond, coul);
    std::uint8_t* cadre = cubes::virtuel;
    cubes::virtuel = essai.image();
    cubes::line(x1, y1, x2, y2, coul);
    cubes::virtuel = cadre;
    if (essai::ligne_dans_cadre(x1, y1, x2, y2))
        essai::ligne_telle_quelle(attendu.image(), x1, y1, x2, y2, coul);
    else
        essai::ligne_sans_bord(attendu.image(), x1, y1, x2, y2, coul);
    long d = essai.difference(attendu);
    if (!essai.gardes_intactes() || d != -1) {
        std::fprintf(stderr, "line (%d, %d) to (%d, %d) colour %d: first wrong byte %ld%s\n", x1,
                     y1, x2, y2, coul, d, essai.gardes_intactes() ? "" : " (guard)");
        std::abort();
    }
    return 0;
}
