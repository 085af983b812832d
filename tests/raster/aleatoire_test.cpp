// line and dessine_poly on many pseudo-random inputs from a fixed seed, held to the walks as
// written: exactly them for points the algorithms accept, their unclipped pixels inside the frame
// for any other 16-bit points, and never a byte outside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include "display/virtuel.h"
#include "raster/ligne.h"
#include "raster/poly.h"
#include "tests/support/oracle.h"

namespace {

using cubes::_2D;
using essai::ImageGardee;

// Coordinates drawn from a mix: inside the frame, just around it, well beyond, and anywhere in
// the 16-bit range with its ends, so that every path of the code is taken often.
struct Tirage {
    std::mt19937 gen;
    explicit Tirage(unsigned graine) : gen(graine) {}
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); }
    std::int16_t coordonnee(int classe, int taille) {
        switch (classe) {
        case 0:
            return std::int16_t(entre(0, taille));
        case 1:
            return std::int16_t(entre(-40, taille + 40));
        case 2:
            return std::int16_t(entre(-700, taille + 700));
        default:
            switch (entre(0, 5)) {
            case 0:
                return -32768;
            case 1:
                return 32767;
            default:
                return std::int16_t(entre(-32768, 32767));
            }
        }
    }
    int classe() {
        int r = entre(0, 99);
        return r < 35 ? 0 : r < 79 ? 1 : r < 99 ? 2 : 3;
    }
};

// Draws into a guarded frame, with virtuel pointing there for the call.
template <typename Dessin> void dessine_dans(ImageGardee& cadre, Dessin dessin) {
    std::uint8_t* avant = cubes::virtuel;
    cubes::virtuel = cadre.image();
    dessin();
    cubes::virtuel = avant;
}

std::string decrit(const _2D* p, int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += "(" + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + ")";
    return s;
}

TEST(LigneAleatoire, MatchesTheWalkAndNeverWritesOutsideTheFrame) {
    Tirage t(20261222);
    ImageGardee essai, attendu;
    int dans_cadre = 0;
    for (int n = 0; n < 100000; n++) {
        int c1 = t.classe(), c2 = t.entre(0, 3) ? c1 : t.classe();
        std::int16_t x1 = t.coordonnee(c1, 319), y1 = t.coordonnee(c1, 199);
        std::int16_t x2 = t.coordonnee(c2, 319), y2 = t.coordonnee(c2, 199);
        std::uint8_t coul = std::uint8_t(t.entre(0, 255)), fond = std::uint8_t(coul + 1);
        essai.prepare(fond, coul);
        attendu.prepare(fond, coul);
        dessine_dans(essai, [&] { cubes::line(x1, y1, x2, y2, coul); });
        ASSERT_TRUE(essai.gardes_intactes()) << x1 << "," << y1 << " " << x2 << "," << y2;
        if (essai::ligne_dans_cadre(x1, y1, x2, y2)) {
            essai::ligne_telle_quelle(attendu.image(), x1, y1, x2, y2, coul);
            ++dans_cadre;
        } else {
            essai::ligne_sans_bord(attendu.image(), x1, y1, x2, y2, coul);
        }
        ASSERT_EQ(essai.difference(attendu), -1)
            << "line " << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    // Both paths were exercised in earnest.
    EXPECT_GT(dans_cadre, 20000);
    EXPECT_GT(100000 - dans_cadre, 20000);
}

TEST(LigneAleatoire, TheUnboundedWalkAgreesWithTheWalkAsWrittenInsideTheFrame) {
    // The two oracles must agree where both apply, or neither can be trusted.
    Tirage t(7);
    ImageGardee a, b;
    for (int n = 0; n < 20000; n++) {
        std::int16_t x1 = t.coordonnee(0, 319), y1 = t.coordonnee(0, 199);
        std::int16_t x2 = t.coordonnee(0, 319), y2 = t.coordonnee(0, 199);
        a.prepare(0, 9);
        b.prepare(0, 9);
        essai::ligne_telle_quelle(a.image(), x1, y1, x2, y2, 9);
        essai::ligne_sans_bord(b.image(), x1, y1, x2, y2, 9);
        ASSERT_EQ(a.difference(b), -1) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST(PolyAleatoire, MatchesTheFillerAndNeverWritesOutsideTheFrame) {
    Tirage t(1992);
    ImageGardee essai, attendu;
    int dans_cadre = 0, remplis = 0;
    for (int n = 0; n < 100000; n++) {
        _2D points[12];
        int nb = t.entre(0, 12);
        int classe = t.classe();
        for (int i = 0; i < nb; i++) {
            // Now and then one point alone strays from the others' class.
            int c = t.entre(0, 7) ? classe : t.classe();
            points[i] = {t.coordonnee(c, 320), t.coordonnee(c, 200)};
        }
        int nbcotes = nb ? t.entre(0, nb) : 0;
        std::uint8_t coul = std::uint8_t(t.entre(0, 255)), fond = std::uint8_t(coul + 1);
        essai.prepare(fond, coul);
        attendu.prepare(fond, coul);
        _2D copie[12];
        std::copy(points, points + nb, copie);
        dessine_dans(essai, [&] { cubes::dessine_poly(copie, std::int16_t(nbcotes), coul); });
        ASSERT_TRUE(essai.gardes_intactes()) << decrit(points, nbcotes);
        ASSERT_TRUE(std::equal(points, points + nb, copie, [](_2D p, _2D q) {
            return p.x == q.x && p.y == q.y;
        })) << "the filler changed its points";
        if (essai::poly_dans_cadre(points, nbcotes)) {
            essai::poly_tel_quel(attendu.image(), points, nbcotes, coul);
            ++dans_cadre;
        } else {
            essai::poly_sans_bord(attendu.image(), points, nbcotes, coul);
        }
        long d = essai.difference(attendu);
        ASSERT_EQ(d, -1) << nbcotes << " points " << decrit(points, nbcotes);
        if (std::memchr(essai.image(), coul, cubes::taille_ecran)) ++remplis;
    }
    EXPECT_GT(dans_cadre, 20000);
    EXPECT_GT(100000 - dans_cadre, 20000);
    EXPECT_GT(remplis, 20000); // most cases fill something, so agreement says something
}

TEST(PolyAleatoire, TheUnboundedFillerAgreesWithTheFillerAsWrittenInsideTheFrame) {
    Tirage t(11);
    ImageGardee a, b;
    for (int n = 0; n < 20000; n++) {
        _2D points[12];
        int nb = t.entre(1, 12);
        for (int i = 0; i < nb; i++) points[i] = {t.coordonnee(0, 320), t.coordonnee(0, 200)};
        a.prepare(0, 9);
        b.prepare(0, 9);
        essai::poly_tel_quel(a.image(), points, nb, 9);
        essai::poly_sans_bord(b.image(), points, nb, 9);
        ASSERT_EQ(a.difference(b), -1) << decrit(points, nb);
    }
}

// scan on its own takes any floats: NaN, infinities, reals far beyond 16 bits. It must keep
// to the span table, leave the row bounds inside it, and convert nothing out of range.
TEST(ScanAleatoire, AnyFloatsStayInsideTheTable) {
    std::mt19937 gen(3);
    const float speciaux[] = {NAN,     INFINITY, -INFINITY, 1e30f, -1e30f, 3.5e9f,
                              -3.5e9f, 65536.5f, -65537.5f, 0.0f,  -0.0f,  200.0f,
                              199.99f, 320.0f,   1e-30f,    1e-7f, 0.5f};
    auto reel = [&]() -> float {
        switch (gen() % 4) {
        case 0:
            return speciaux[gen() % std::size(speciaux)];
        case 1:
            return float(std::int32_t(gen() % 1000) - 300) + float(gen() % 100) / 100.0f;
        case 2:
            return std::uniform_real_distribution<float>(-1e6f, 1e6f)(gen);
        default: {
            std::uint32_t bits = std::uint32_t(gen());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        }
    };
    for (int n = 0; n < 100000; n++) {
        cubes::miny = 200;
        cubes::maxy = 0;
        for (auto& s : cubes::scanline) s = {32000, -32000};
        float x1 = reel(), y1 = reel(), x2 = reel(), y2 = reel();
        cubes::scan(x1, y1, x2, y2);
        ASSERT_LE(cubes::miny, 200) << x1 << "," << y1 << " " << x2 << "," << y2;
        ASSERT_LE(cubes::maxy, 200) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

} // namespace
