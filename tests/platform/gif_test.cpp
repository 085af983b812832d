// The GIF recorder fed the programs' own frames at many refresh rates, its file read back by
// giflib: what a browser plays must keep the run's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/enregistreur.h"
#include "platform/palette.h"
#include "tests/support/images.h"
#include "tests/support/lance.h"
#include "tests/support/rendu.h"

namespace {

struct Cas {
    double hz;       // the run's refresh rate; 0 is no pacing
    int frames;      // presented frames
    int pas_attendu; // a kept frame every this many
};

std::ostream& operator<<(std::ostream& os, const Cas& c) {
    return os << c.hz << " Hz, " << c.frames << " frames";
}

// A frame of its own for each k, so that a frame shown at the wrong moment cannot go unseen.
std::vector<std::uint8_t> image_numero(int k) { return essai::image_attendue("facecube", k % 360); }

class Cadence : public testing::TestWithParam<Cas> {};

TEST_P(Cadence, EveryFrameBeginsOnTheRunsClockAndLastsAtLeastTwoHundredths) {
    const Cas c = GetParam();
    std::string chemin = essai::dossier_temporaire("gif") + "/film.gif";
    pc::Reglages reglages;
    reglages.rafraichissement = c.hz;
    auto e = pc::cree_enregistreur_gif();
    ASSERT_TRUE(e);
    std::string erreur;
    ASSERT_TRUE(e->ouvre(chemin, reglages, erreur)) << erreur;
    std::vector<std::vector<std::uint8_t>> presentees;
    for (int k = 0; k < c.frames; ++k) {
        presentees.push_back(image_numero(k));
        ASSERT_TRUE(e->image(presentees.back().data(), erreur)) << erreur;
    }
    ASSERT_TRUE(e->termine(erreur)) << erreur;

    essai::Gif g = essai::lit_gif(chemin);
    ASSERT_EQ(g.erreur, "");
    ASSERT_FALSE(g.images.empty());
    EXPECT_TRUE(g.boucle_infinie);
    const double hz = c.hz > 0 ? c.hz : 70.086;
    auto moment = [&](int k) { return 100.0 * k / hz; }; // hundredths of a second

    // Each GIF frame shows a frame the run presented within a hundredth of its beginning.
    std::int64_t debut = 0;
    int precedente = -1;
    for (std::size_t i = 0; i < g.images.size(); ++i) {
        const essai::ImageGif& im = g.images[i];
        int k = -1;
        for (int n = 0; n < c.frames && k < 0; ++n)
            if (std::abs(moment(n) - double(debut)) <= 1.0 &&
                im.ecran == essai::en_couleurs(presentees[std::size_t(n)].data()))
                k = n;
        ASSERT_GE(k, 0) << "GIF frame " << i << " at " << debut
                        << " cs shows no frame the run presented then";
        if (precedente >= 0) {
            EXPECT_EQ(k - precedente, c.pas_attendu) << "frame " << i;
        }
        // A single picture does not animate: its delay is never used.
        if (g.images.size() > 1) {
            EXPECT_GE(im.delai, 2) << "frame " << i;
        }
        precedente = k;
        debut += im.delai;
    }
    // The loop starts again when the run ended, give or take a hundredth.
    if (g.images.size() > 1) {
        EXPECT_LE(std::abs(double(debut) - moment(c.frames)), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Taux, Cadence,
                         testing::Values(Cas{0, 40, 2}, Cas{70.086, 41, 2}, Cas{60, 30, 2},
                                         Cas{50, 25, 1}, Cas{30, 20, 1}, Cas{1, 3, 1},
                                         Cas{100.5, 31, 3}, Cas{1000, 200, 20}, Cas{59.94, 2, 2},
                                         Cas{70.086, 1, 1}));

TEST(Gif, FramesStoreOnlyTheRectangleThatChanged) {
    std::string chemin = essai::dossier_temporaire("gif") + "/film.gif";
    pc::Reglages reglages;
    reglages.rafraichissement = 25; // every frame kept
    auto e = pc::cree_enregistreur_gif();
    std::string erreur;
    ASSERT_TRUE(e->ouvre(chemin, reglages, erreur)) << erreur;
    // Frame 2 repeats frame 1: a frame with nothing changed still holds a pixel.
    std::vector<std::vector<std::uint8_t>> images = {image_numero(10), image_numero(11),
                                                     image_numero(11), image_numero(40)};
    for (auto& im : images) ASSERT_TRUE(e->image(im.data(), erreur)) << erreur;
    ASSERT_TRUE(e->termine(erreur)) << erreur;

    essai::Gif g = essai::lit_gif(chemin);
    ASSERT_EQ(g.erreur, "");
    ASSERT_EQ(g.images.size(), images.size());
    EXPECT_EQ(g.largeur, 320);
    EXPECT_EQ(g.hauteur, 200);
    std::vector<std::uint8_t> palette;
    for (const pc::Couleur& c : pc::palette_vga) palette.insert(palette.end(), {c.r, c.g, c.b});
    EXPECT_EQ(g.palette, palette);
    EXPECT_EQ(g.images[0].largeur * g.images[0].hauteur, 64000);
    EXPECT_EQ(g.images[2].largeur * g.images[2].hauteur, 1);
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(g.images[i].ecran, essai::en_couleurs(images[i].data())) << "frame " << i;
        EXPECT_TRUE(g.images[i].disposition == 0 || g.images[i].disposition == 1);
    }
    // Every edge of a stored rectangle touches a changed pixel.
    for (std::size_t i : {1u, 3u}) {
        const essai::ImageGif& im = g.images[i];
        auto change = [&](int x, int y) {
            return images[i][y * 320 + x] != images[i - 1][y * 320 + x];
        };
        bool haut = false, bas = false, gauche = false, droite = false;
        for (int x = im.x; x < im.x + im.largeur; ++x) {
            haut = haut || change(x, im.y);
            bas = bas || change(x, im.y + im.hauteur - 1);
        }
        for (int y = im.y; y < im.y + im.hauteur; ++y) {
            gauche = gauche || change(im.x, y);
            droite = droite || change(im.x + im.largeur - 1, y);
        }
        EXPECT_TRUE(haut && bas && gauche && droite) << "frame " << i;
        EXPECT_LT(im.largeur * im.hauteur, 64000 / 2) << "frame " << i;
    }
}

TEST(Gif, ARunWithNoFrameWritesNoFileAndSaysSo) {
    std::string dossier = essai::dossier_temporaire("gif");
    auto e = pc::cree_enregistreur_gif();
    std::string erreur;
    ASSERT_TRUE(e->ouvre(dossier + "/vide.gif", pc::Reglages{}, erreur)) << erreur;
    EXPECT_FALSE(e->termine(erreur));
    EXPECT_NE(erreur.find(dossier + "/vide.gif: "), std::string::npos) << erreur;
    EXPECT_TRUE(std::filesystem::is_empty(dossier));
}

} // namespace
