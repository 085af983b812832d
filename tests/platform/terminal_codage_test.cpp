// The terminal display's picture: where it sits, its colours, and the updates it writes, read
// back through a small terminal interpreter.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/terminal/codage.h"
#include "tests/support/ecran_texte.h"
#include "tests/support/rendu.h"

namespace {

using pc::Aspect;
using pc::Cadre;
using pc::Cellule;
using pc::Profondeur;

struct CasCadre {
    int colonnes, lignes;
    Aspect aspect;
    int largeur, hauteur, gauche, haut;
};

TEST(CadreTerminal, FillsWhatFitsAtTheAspectCentred) {
    const CasCadre cas[] = {
        {80, 24, Aspect::crt_4_3, 64, 24, 8, 0},   // 64 / (2 * 24) = 4:3
        {80, 24, Aspect::carre_1_1, 77, 24, 1, 0}, // 76.8 rounds to 77
        {200, 60, Aspect::crt_4_3, 160, 60, 20, 0},
        {200, 60, Aspect::carre_1_1, 192, 60, 4, 0},
        {40, 100, Aspect::crt_4_3, 40, 15, 0, 42},   // a tall pane: width-bound
        {40, 100, Aspect::carre_1_1, 40, 13, 0, 43}, // 12.5 rows round up
        {1, 1, Aspect::crt_4_3, 1, 1, 0, 0},
        {0, 0, Aspect::crt_4_3, 1, 1, 0, 0}, // a terminal that reports no size
    };
    for (const auto& c : cas) {
        Cadre k = pc::cadre_terminal(c.colonnes, c.lignes, c.aspect);
        EXPECT_EQ(k.largeur, c.largeur) << c.colonnes << "x" << c.lignes;
        EXPECT_EQ(k.hauteur, c.hauteur) << c.colonnes << "x" << c.lignes;
        EXPECT_EQ(k.gauche, c.gauche) << c.colonnes << "x" << c.lignes;
        EXPECT_EQ(k.haut, c.haut) << c.colonnes << "x" << c.lignes;
    }
}

TEST(CadreTerminal, EverySizeFitsOneSideFullAspectWithinHalfACell) {
    for (Aspect a : {Aspect::crt_4_3, Aspect::carre_1_1}) {
        const double voulu = a == Aspect::crt_4_3 ? 4.0 / 3.0 : 8.0 / 5.0;
        for (int c = 1; c <= 300; c += 7) {
            for (int l = 1; l <= 120; l += 5) {
                Cadre k = pc::cadre_terminal(c, l, a);
                ASSERT_LE(k.gauche + k.largeur, c);
                ASSERT_LE(k.haut + k.hauteur, l);
                EXPECT_LE(std::abs((c - k.largeur) - 2 * k.gauche), 1);
                EXPECT_LE(std::abs((l - k.hauteur) - 2 * k.haut), 1);
                EXPECT_TRUE(k.largeur == c || k.hauteur == l) << c << "x" << l;
                // Off by at most half a cell in whichever side was fitted to the other.
                if (k.largeur == c && k.hauteur > 1) {
                    EXPECT_LE(std::abs(k.largeur / voulu / 2 - k.hauteur), 0.5) << c << "x" << l;
                } else if (k.largeur > 1 && k.largeur < c) {
                    EXPECT_LE(std::abs(2 * k.hauteur * voulu - k.largeur), 0.5) << c << "x" << l;
                }
            }
        }
    }
}

TEST(CouleursTerminal, NearestXtermEntriesOfKnownColours) {
    struct {
        pc::Couleur c;
        int xterm;
    } cas[] = {
        {{0, 0, 0}, 16},        // black of the cube, not the theme's colour 0
        {{255, 255, 255}, 231}, // white of the cube
        {{128, 128, 128}, 244}, // the grey ramp's 8 + 10 * 12
        {{0, 0, 170}, 19},      // nearest cube level of 170 is 175
        {{255, 85, 85}, 203},   // 85 lies between cube levels 0 and 95
        {{20, 20, 20}, 233},    // dark greys go to the ramp (18), finer than the cube
    };
    for (const auto& k : cas)
        EXPECT_EQ(pc::xterm_le_plus_proche(k.c), k.xterm)
            << int(k.c.r) << "," << int(k.c.g) << "," << int(k.c.b);
}

TEST(CouleursTerminal, TableFollowsThePaletteInBothDepths) {
    auto vraies = pc::couleurs_terminal(Profondeur::vraies_couleurs);
    auto xterm = pc::couleurs_terminal(Profondeur::xterm_256);
    EXPECT_EQ(vraies[0], 0x000000u);
    EXPECT_EQ(vraies[1], 0x0000AAu);
    EXPECT_EQ(vraies[31], 0xFFFFFFu);
    EXPECT_EQ(xterm[31], 231u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(xterm[i], 16u) << i;
        EXPECT_EQ(xterm[i], pc::xterm_le_plus_proche(pc::palette_vga[i])) << i;
    }
}

// At one pixel a half cell, each shows its own pixel.
TEST(Echantillonne, EachHalfCellShowsItsPixelAtFullSize) {
    std::vector<std::uint8_t> image(64000, 0);
    // At 320 x 100 cells each cell is one column and two rows of the frame.
    for (int x = 0; x < 320; ++x) image[std::size_t(5 * 320 + x)] = std::uint8_t(x & 0xFF);
    image[4 * 320 + 7] = 200;
    std::array<std::uint32_t, 256> identite;
    for (int i = 0; i < 256; ++i) identite[i] = std::uint32_t(i);
    Cadre k = pc::cadre_terminal(320, 100, Aspect::carre_1_1);
    ASSERT_EQ(k.largeur, 320);
    ASSERT_EQ(k.hauteur, 100);
    std::vector<Cellule> cellules;
    pc::echantillonne(image.data(), k, identite, cellules);
    ASSERT_EQ(cellules.size(), 32000u);
    EXPECT_EQ(cellules[2 * 320 + 7], (Cellule{200, 7}));
    EXPECT_EQ(cellules[2 * 320 + 300], (Cellule{0, 300 & 0xFF}));
    EXPECT_EQ(cellules[3 * 320 + 7], (Cellule{0, 0}));
}

// Reduced, a half cell shows the commonest colour of its area other than the background, so a
// one-pixel line stays whole instead of breaking into dots.
TEST(Echantillonne, ReducingKeepsThinLinesAndTheCommonestColour) {
    std::array<std::uint32_t, 256> identite;
    for (int i = 0; i < 256; ++i) identite[i] = std::uint32_t(i);
    std::vector<std::uint8_t> image(64000, 0);
    for (int y = 0; y < 200; ++y) image[std::size_t(y * 320 + 101)] = 31;
    Cadre k = pc::cadre_terminal(80, 25, Aspect::carre_1_1); // 4 columns a cell or more
    ASSERT_LT(k.largeur, 100);
    std::vector<Cellule> cellules;
    pc::echantillonne(image.data(), k, identite, cellules);
    int colonne = 101 * k.largeur / 320;
    for (int y = 0; y < k.hauteur; ++y)
        for (int x = 0; x < k.largeur; ++x) {
            std::uint32_t voulu = x == colonne ? 31 : 0;
            ASSERT_EQ(cellules[std::size_t(y * k.largeur + x)], (Cellule{voulu, voulu}))
                << x << "," << y;
        }

    // Three cells across: the middle one covers columns 106 to 212 of rows 0 to 99 above.
    std::fill(image.begin(), image.end(), 0);
    for (int x = 106; x < 213; ++x) image[std::size_t(10 * 320 + x)] = 25;
    for (int x = 106; x < 213; ++x)
        for (int y : {20, 21}) image[std::size_t(y * 320 + x)] = 22;
    image[0] = 9;
    image[199 * 320 + 319] = 7;
    k = pc::cadre_terminal(3, 1, Aspect::carre_1_1);
    pc::echantillonne(image.data(), k, identite, cellules);
    ASSERT_EQ(cellules.size(), 3u);
    EXPECT_EQ(cellules[0], (Cellule{9, 0}));  // the corners are inside the picture
    EXPECT_EQ(cellules[1], (Cellule{22, 0})); // 22 twice as common as 25
    EXPECT_EQ(cellules[2], (Cellule{0, 7}));
}

// What a terminal shows after each update, against what was sampled.
void verifie_ecran(const essai::EcranTexte& e, const Cadre& k, const std::vector<Cellule>& voulu) {
    for (int y = 0; y < k.lignes; ++y) {
        for (int x = 0; x < k.colonnes; ++x) {
            auto m = e.moities(x, y);
            bool dedans =
                x >= k.gauche && x < k.gauche + k.largeur && y >= k.haut && y < k.haut + k.hauteur;
            if (!dedans) {
                ASSERT_EQ(e.at(x, y).glyphe, U' ') << x << "," << y;
                ASSERT_EQ(m.first, -1) << "margin " << x << "," << y;
                continue;
            }
            const Cellule& c =
                voulu[std::size_t(y - k.haut) * std::size_t(k.largeur) + std::size_t(x - k.gauche)];
            ASSERT_EQ(m.first, std::int64_t(c.haut)) << x << "," << y;
            ASSERT_EQ(m.second, std::int64_t(c.bas)) << x << "," << y;
        }
    }
}

std::vector<std::uint8_t> image_bruit(unsigned graine, int pave) {
    std::vector<std::uint8_t> image(64000);
    const std::uint8_t teintes[] = {0, 31, 20, 40, 1};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            unsigned h = graine ^ unsigned(x / pave) * 2654435761u ^ unsigned(y / pave) * 40503u;
            h = h * 1103515245u + 12345u;
            image[std::size_t(y * 320 + x)] = teintes[(h >> 16) % 5];
        }
    return image;
}

struct CasSuite {
    int colonnes, lignes;
    Profondeur profondeur;
};

class MiseAJour : public testing::TestWithParam<CasSuite> {};

// A run of updates, each applied on top of the last, leaves the screen showing the latest
// picture, with no colour set twice and no cursor move to where the cursor was.
TEST_P(MiseAJour, EachUpdateLeavesTheLatestPictureOnScreen) {
    const CasSuite& p = GetParam();
    Cadre k = pc::cadre_terminal(p.colonnes, p.lignes, Aspect::crt_4_3);
    auto couleurs = pc::couleurs_terminal(p.profondeur);
    essai::EcranTexte e(p.colonnes, p.lignes);
    std::vector<std::vector<std::uint8_t>> images;
    for (int angle : {0, 1, 2, 45, 46}) images.push_back(essai::image_attendue("cullcube", angle));
    for (int angle : {0, 1, 90}) images.push_back(essai::image_attendue("wirecube", angle));
    images.push_back(std::vector<std::uint8_t>(64000, 0));
    images.push_back(image_bruit(7, 1));
    images.push_back(image_bruit(9, 3));
    images.push_back(image_bruit(9, 4));
    images.push_back(essai::image_attendue("facecube", 10));

    std::vector<Cellule> avant, apres;
    pc::Pinceau pinceau;
    for (std::size_t n = 0; n < images.size(); ++n) {
        pc::echantillonne(images[n].data(), k, couleurs, apres);
        std::string octets;
        pc::code_mise_a_jour(avant, apres, k, p.profondeur, pinceau, octets);
        e.interprete(octets);
        ASSERT_TRUE(e.inconnues.empty()) << "image " << n << ": " << e.inconnues.front();
        verifie_ecran(e, k, apres);
        ASSERT_EQ(e.couleurs_inutiles, 0) << "image " << n;
        ASSERT_EQ(e.deplacements_inutiles, 0) << "image " << n;
        avant.swap(apres);
    }
}

INSTANTIATE_TEST_SUITE_P(Tailles, MiseAJour,
                         testing::Values(CasSuite{80, 24, Profondeur::xterm_256},
                                         CasSuite{80, 24, Profondeur::vraies_couleurs},
                                         CasSuite{200, 60, Profondeur::xterm_256},
                                         CasSuite{41, 50, Profondeur::vraies_couleurs},
                                         CasSuite{400, 120, Profondeur::xterm_256}),
                         [](const testing::TestParamInfo<CasSuite>& i) {
                             return std::to_string(i.param.colonnes) + "x" +
                                    std::to_string(i.param.lignes) +
                                    (i.param.profondeur == Profondeur::xterm_256 ? "_256"
                                                                                 : "_24bit");
                         });

TEST(MiseAJourMinimale, NothingChangedWritesNothing) {
    Cadre k = pc::cadre_terminal(80, 24, Aspect::crt_4_3);
    auto image = essai::image_attendue("facecube", 3);
    auto couleurs = pc::couleurs_terminal(Profondeur::xterm_256);
    std::vector<Cellule> a, b;
    pc::echantillonne(image.data(), k, couleurs, a);
    pc::echantillonne(image.data(), k, couleurs, b);
    pc::Pinceau pinceau{0, 0};
    std::string octets;
    pc::code_mise_a_jour(a, b, k, Profondeur::xterm_256, pinceau, octets);
    EXPECT_EQ(octets, "");
}

// Cursor moves only where a run of changed cells breaks; a short break of cells that need no
// new colour is written over instead, since that costs fewer bytes than a move.
TEST(MiseAJourMinimale, CursorMovesOnlyWhereARunBreaks) {
    struct {
        std::vector<int> changees; // columns of row 3 that change
        int deplacements;          // cursor moves expected
    } cas[] = {
        {{10}, 1},     {{10, 11, 12, 13}, 1},
        {{10, 12}, 1}, // one unchanged cell between: rewritten
        {{10, 14}, 1}, // three: still cheaper than a move
        {{10, 15}, 2}, // four: a move forward
        {{10, 40}, 2}, {{0, 63}, 2},
    };
    Cadre k = pc::cadre_terminal(80, 24, Aspect::crt_4_3);
    std::vector<Cellule> avant(std::size_t(k.largeur * k.hauteur), Cellule{16, 16});
    for (const auto& c : cas) {
        auto apres = avant;
        for (int x : c.changees) apres[std::size_t(3 * k.largeur + x)] = {231, 16};
        pc::Pinceau pinceau{16, 16};
        std::string octets;
        pc::code_mise_a_jour(avant, apres, k, Profondeur::xterm_256, pinceau, octets);
        essai::EcranTexte e(80, 24);
        e.interprete(octets);
        EXPECT_EQ(e.deplacements, c.deplacements) << octets.substr(1);
        EXPECT_EQ(e.sequences_couleur, 1) << octets.substr(1);
        EXPECT_TRUE(e.inconnues.empty());
    }
}

} // namespace
