// What the window rewrites between two refreshes: the zone of the picture that changed, and
// which window pixels show each picture pixel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/echelle.h"

namespace {

struct Point {
    int x, y;
};

struct CasZone {
    const char* nom;
    std::vector<Point> changes;
    pc::Zone attendue;
};

class ZoneChangee : public testing::TestWithParam<CasZone> {};

TEST_P(ZoneChangee, HoldsEveryChangedPixelAndNoMore) {
    std::vector<std::uint8_t> avant(64000, 7), apres(64000, 7);
    for (auto [x, y] : GetParam().changes) apres[std::size_t(y) * 320 + std::size_t(x)] = 8;
    pc::Zone z = pc::zone_changee(avant.data(), apres.data());
    const pc::Zone& a = GetParam().attendue;
    if (pc::est_vide(a)) {
        EXPECT_TRUE(pc::est_vide(z));
        return;
    }
    EXPECT_EQ(z.gauche, a.gauche);
    EXPECT_EQ(z.haut, a.haut);
    EXPECT_EQ(z.droite, a.droite);
    EXPECT_EQ(z.bas, a.bas);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ZoneChangee,
    testing::Values(CasZone{"rien", {}, {0, 0, 0, 0}},
                    CasZone{"premier_pixel", {{0, 0}}, {0, 0, 1, 1}},
                    CasZone{"dernier_pixel", {{319, 199}}, {319, 199, 320, 200}},
                    // Either side of an eight-pixel boundary, where the scan changes stride.
                    CasZone{"a_cheval", {{7, 3}, {8, 3}}, {7, 3, 9, 4}},
                    CasZone{"fin_de_mot", {{15, 50}}, {15, 50, 16, 51}},
                    // The box spans both: the left from one row, the right from another.
                    CasZone{"deux_coins", {{300, 10}, {5, 150}}, {5, 10, 301, 151}},
                    CasZone{
                        "ligne_entiere", {{0, 100}, {160, 100}, {319, 100}}, {0, 100, 320, 101}}),
    [](const auto& info) { return std::string(info.param.nom); });

struct CasEchelle {
    int largeur, hauteur;
};

class PrepareEchelle : public testing::TestWithParam<CasEchelle> {};

// Both maps must agree: a picture pixel's window pixels are exactly those that show it, in
// order, so that a zone of the picture and the window rectangle sent for it match.
TEST_P(PrepareEchelle, MapsEachWayAgree) {
    auto [l, h] = GetParam();
    pc::Echelle e;
    pc::prepare_echelle(e, {3, 5, l, h});
    ASSERT_EQ(int(e.colonne.size()), l);
    ASSERT_EQ(int(e.ligne.size()), h);
    auto verifie = [](const std::vector<std::uint16_t>& vers, const int* premiere, int source) {
        EXPECT_EQ(premiere[0], 0);
        EXPECT_EQ(premiere[source], int(vers.size()));
        for (int s = 0; s < source; ++s) {
            EXPECT_LE(premiere[s], premiere[s + 1]);
            for (int d = premiere[s]; d < premiere[s + 1]; ++d) EXPECT_EQ(vers[d], s) << d;
        }
    };
    verifie(e.colonne, e.premiere_colonne.data(), 320);
    verifie(e.ligne, e.premiere_ligne.data(), 200);
}

// Whole multiples, fractions either side of one, smaller than the picture, a single pixel.
INSTANTIATE_TEST_SUITE_P(Tailles, PrepareEchelle,
                         testing::Values(CasEchelle{960, 720}, CasEchelle{800, 600},
                                         CasEchelle{321, 201}, CasEchelle{320, 200},
                                         CasEchelle{200, 150}, CasEchelle{1, 1}, CasEchelle{0, 0}));

} // namespace
