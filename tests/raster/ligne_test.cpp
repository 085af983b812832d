// Lines: the pixels each walk lights, exact to the pixel, and lines that leave the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "raster/ligne.h"
#include "tests/raster/cadre_garde.h"

namespace {

using cubes::hauteur_ecran;
using cubes::largeur_ecran;
using essai::CadreGarde;
using essai::hauteur_toile;
using essai::largeur_toile;
using essai::marge;
using essai::Pixel;
using essai::vue_du_cadre;

constexpr std::uint8_t fond = 0x55;

struct CasLigne {
    const char* nom;
    int x1, y1, x2, y2;
    std::uint8_t coul;
    std::vector<Pixel> allumes;
};

void PrintTo(const CasLigne& c, std::ostream* os) { *os << c.nom; }

class LigneDansCadre : public testing::TestWithParam<CasLigne> {};

TEST_P(LigneDansCadre, LightsExactlyTheseBytes) {
    const CasLigne& c = GetParam();
    CadreGarde cadre(fond);
    cubes::line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2),
                c.coul);
    for (auto [x, y] : c.allumes) EXPECT_EQ(cadre.pixel(x, y), c.coul) << x << "," << y;
    EXPECT_EQ(cadre.compte_autres(fond), int(c.allumes.size()));
    EXPECT_TRUE(cadre.gardes_intactes());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LigneDansCadre,
    testing::Values(
        CasLigne{"point", 7, 9, 7, 9, 31, {{7, 9}}},
        CasLigne{"horizontale", 10, 5, 14, 5, 31, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        CasLigne{
            "horizontale_retour", 14, 5, 10, 5, 31, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        CasLigne{"verticale", 0, 0, 0, 3, 31, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        CasLigne{"diagonale", 0, 0, 3, 3, 31, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        CasLigne{"diagonale_montante", 3, 0, 0, 3, 31, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        // Along x the row changes only once the error passes a whole xdiff: the end point
        // stays unlit and the direction decides which row is drawn.
        CasLigne{"pente_4_1", 0, 0, 4, 1, 31, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        CasLigne{"pente_4_1_retour", 4, 1, 0, 0, 31, {{4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}}},
        CasLigne{"pente_4_2", 0, 0, 4, 2, 31, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        CasLigne{"pente_3_2", 0, 0, 3, 2, 31, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        // Along y the column moves as soon as the error is positive.
        CasLigne{"raide_1_4", 0, 0, 1, 4, 31, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        CasLigne{"raide_1_4_retour", 1, 4, 0, 0, 31, {{1, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
        CasLigne{"raide_2_4", 0, 0, 2, 4, 31, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        CasLigne{"dernier_octet", 319, 199, 319, 199, 31, {{319, 199}}},
        CasLigne{"couleur_0", 5, 5, 7, 5, 0, {{5, 5}, {6, 5}, {7, 5}}},
        CasLigne{"couleur_255", 5, 5, 5, 7, 255, {{5, 5}, {5, 6}, {5, 7}}}),
    [](const testing::TestParamInfo<CasLigne>& i) { return std::string(i.param.nom); });

TEST(Ligne, SinglePointIsByte2887) {
    CadreGarde cadre;
    cubes::line(7, 9, 7, 9, 31);
    EXPECT_EQ(cadre.cadre()[2887], 31);
    EXPECT_EQ(cadre.compte_autres(0), 1);
}

TEST(Ligne, FrameDiagonalStopsOneRowShortOfTheCorner) {
    CadreGarde cadre;
    cubes::line(0, 0, 319, 199, 31);
    EXPECT_EQ(cadre.compte_autres(0), 320);
    EXPECT_EQ(cadre.cadre()[0], 31);
    EXPECT_EQ(cadre.pixel(319, 198), 31);
    EXPECT_EQ(cadre.pixel(319, 199), 0);
    EXPECT_TRUE(cadre.gardes_intactes());
}

TEST(Ligne, CornerToCornerInEveryDirectionStaysInTheFrame) {
    const int coins[4][2] = {{0, 0}, {319, 0}, {319, 199}, {0, 199}};
    for (auto& a : coins)
        for (auto& b : coins) {
            CadreGarde cadre;
            cubes::line(std::int16_t(a[0]), std::int16_t(a[1]), std::int16_t(b[0]),
                        std::int16_t(b[1]), 9);
            int longueur = std::max(std::abs(b[0] - a[0]), std::abs(b[1] - a[1])) + 1;
            EXPECT_EQ(cadre.compte_autres(0), longueur);
            EXPECT_EQ(cadre.pixel(a[0], a[1]), 9);
            EXPECT_TRUE(cadre.gardes_intactes());
        }
}

// Every pair of end points in a small grid, both ways round, against the closed form: the count
// is always the longer difference plus one, so no byte is written twice.
TEST(Ligne, EveryShortLineMatchesTheClosedForm) {
    CadreGarde cadre;
    for (int x1 = 0; x1 < 7; x1++)
        for (int y1 = 0; y1 < 7; y1++)
            for (int x2 = 0; x2 < 7; x2++)
                for (int y2 = 0; y2 < 7; y2++) {
                    int ox = 150, oy = 95;
                    cubes::line(std::int16_t(ox + x1), std::int16_t(oy + y1), std::int16_t(ox + x2),
                                std::int16_t(oy + y2), 1);
                    auto attendus = essai::pixels_de_ligne(x1, y1, x2, y2);
                    ASSERT_EQ(int(attendus.size()),
                              std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
                    for (auto [x, y] : attendus) {
                        ASSERT_EQ(cadre.pixel(ox + x, oy + y), 1)
                            << x1 << "," << y1 << " to " << x2 << "," << y2 << ": " << x << ","
                            << y;
                        cadre.cadre()[(oy + y) * largeur_ecran + ox + x] = 0;
                    }
                    ASSERT_EQ(cadre.compte_autres(0), 0)
                        << x1 << "," << y1 << " to " << x2 << "," << y2;
                }
}

// The walk exactly as written, on a canvas with a wide margin around the frame: what the frame
// must show of a line that leaves it.

std::vector<std::uint8_t> sur_la_toile(int x1, int y1, int x2, int y2, std::uint8_t coul) {
    std::vector<std::uint8_t> toile(std::size_t(largeur_toile) * hauteur_toile, fond);
    long offset = long(y1 + marge) * largeur_toile + (x1 + marge);
    int ydiff = y2 - y1, y_chan = largeur_toile;
    if (ydiff < 0) ydiff = -ydiff, y_chan = -largeur_toile;
    int xdiff = x2 - x1, x_chan = 1;
    if (xdiff < 0) xdiff = -xdiff, x_chan = -1;
    int deviation = 0;
    if (xdiff > ydiff) {
        for (int i = 0; i < xdiff + 1; i++) {
            toile.at(std::size_t(offset)) = coul;
            offset += x_chan;
            deviation += ydiff;
            if (deviation > xdiff) deviation -= xdiff, offset += y_chan;
        }
    } else {
        for (int i = 0; i < ydiff + 1; i++) {
            toile.at(std::size_t(offset)) = coul;
            offset += y_chan;
            deviation += xdiff;
            if (deviation > 0) deviation -= ydiff, offset += x_chan;
        }
    }
    return vue_du_cadre(toile);
}

struct CasHorsCadre {
    const char* nom;
    int x1, y1, x2, y2;
    int allumes; // pixels the frame must show
};

void PrintTo(const CasHorsCadre& c, std::ostream* os) { *os << c.nom; }

class LigneHorsCadre : public testing::TestWithParam<CasHorsCadre> {};

TEST_P(LigneHorsCadre, ShowsWhatTheUnboundedWalkLightsInsideTheFrame) {
    const CasHorsCadre& c = GetParam();
    auto attendue = sur_la_toile(c.x1, c.y1, c.x2, c.y2, 31);
    CadreGarde cadre(fond);
    cubes::line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2), 31);
    EXPECT_TRUE(std::equal(attendue.begin(), attendue.end(), cadre.cadre()));
    EXPECT_EQ(cadre.compte_autres(fond), c.allumes);
    EXPECT_TRUE(cadre.gardes_intactes());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LigneHorsCadre,
    testing::Values(CasHorsCadre{"entre_par_la_gauche", -50, 20, 100, 80, 101},
                    CasHorsCadre{"sort_en_bas_a_droite", 300, 190, 400, 260, 15},
                    CasHorsCadre{"traverse", -100, -30, 420, 230, 320},
                    CasHorsCadre{"raide_traverse_le_haut", 160, -300, 170, 300, 200},
                    CasHorsCadre{"frole_le_coin", -4, 4, 4, -4, 1},
                    CasHorsCadre{"passe_a_cote_du_coin", -5, 3, 3, -5, 0},
                    CasHorsCadre{"toute_a_gauche", -10, -10, -5, 300, 0},
                    CasHorsCadre{"rangee_200", 0, 200, 319, 200, 0},
                    CasHorsCadre{"colonne_320", 320, 0, 320, 199, 0},
                    CasHorsCadre{"rangee_moins_1", 0, -1, 319, -1, 0},
                    CasHorsCadre{"de_la_rangee_200_vers_le_haut", 10, 200, 30, 180, 20},
                    CasHorsCadre{"point_dehors", 320, 200, 320, 200, 0}),
    [](const testing::TestParamInfo<CasHorsCadre>& i) { return std::string(i.param.nom); });

// At the ends of the 16-bit range a canvas would be too large; the closed form says which
// pixels the walk passes through.
struct CasExtreme {
    const char* nom;
    int x1, y1, x2, y2;
};

class LigneExtreme : public testing::TestWithParam<CasExtreme> {};

TEST_P(LigneExtreme, LightsTheClosedFormPixelsThatFallInside) {
    const CasExtreme& c = GetParam();
    CadreGarde cadre(fond);
    cubes::line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2), 31);
    std::set<Pixel> dedans;
    for (auto [x, y] : essai::pixels_de_ligne(c.x1, c.y1, c.x2, c.y2))
        if (essai::dans_cadre(x, y)) dedans.insert({x, y});
    for (auto [x, y] : dedans) EXPECT_EQ(cadre.pixel(x, y), 31) << x << "," << y;
    EXPECT_EQ(cadre.compte_autres(fond), int(dedans.size()));
    EXPECT_TRUE(cadre.gardes_intactes());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LigneExtreme,
    testing::Values(CasExtreme{"diagonale_entiere", -32768, -32768, 32767, 32767},
                    CasExtreme{"diagonale_inverse", 32767, -32768, -32768, 32767},
                    CasExtreme{"rangee_100", -32768, 100, 32767, 100},
                    CasExtreme{"colonne_160", 160, 32767, 160, -32768},
                    CasExtreme{"pente_douce", -32768, -1000, 32767, 1200},
                    CasExtreme{"pente_raide", -700, -32768, 900, 32767},
                    CasExtreme{"depuis_le_centre", 160, 100, -32768, 32767}),
    [](const testing::TestParamInfo<CasExtreme>& i) { return std::string(i.param.nom); });

TEST(Ligne, CanvasWalkAndClosedFormAgree) {
    // The two references used above are independent; a line both cover keeps them honest.
    auto toile = sur_la_toile(-100, -30, 420, 230, 31);
    std::vector<std::uint8_t> forme(cubes::taille_ecran, fond);
    for (auto [x, y] : essai::pixels_de_ligne(-100, -30, 420, 230))
        if (essai::dans_cadre(x, y)) forme[std::size_t(y) * largeur_ecran + x] = 31;
    EXPECT_EQ(toile, forme);
}

} // namespace
