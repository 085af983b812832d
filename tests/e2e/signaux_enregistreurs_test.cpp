// A signal during a recorded run, with each recorder: the run ends through its own shut-down and
// the recording reads back whole in libpng or giflib, every frame the one of its angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/images.h"
#include "tests/support/lance.h"
#include "tests/support/rendu.h"

namespace {

namespace fs = std::filesystem;

essai::ImageRvb vue(const char* programme, int angle) {
    auto indices = essai::image_attendue(programme, angle % 360);
    return essai::en_couleurs(indices.data());
}

essai::Resultat interrompu(const char* programme, const std::string& chemin, int sig) {
    auto l = essai::lancement(programme, {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", chemin}});
    l.signal_apres_ms = 300;
    l.signal = sig;
    l.limite_secondes = 20;
    return essai::lance(l);
}

class Enregistreur : public testing::TestWithParam<int> {};

TEST_P(Enregistreur, GifIsCompleteAfterTheSignal) {
    std::string dossier = essai::dossier_temporaire("signal_gif");
    auto r = interrompu("cullcube", dossier + "/tour.gif", GetParam());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(essai::fichiers(dossier), std::vector<std::string>{"tour.gif"});
    essai::Gif g = essai::lit_gif(dossier + "/tour.gif");
    ASSERT_EQ(g.erreur, "");
    ASSERT_GE(g.images.size(), 2u);
    // At 70.086 Hz every second frame is kept: GIF frame i is frame 2i.
    for (std::size_t i = 0; i < g.images.size(); i++)
        EXPECT_TRUE(g.images[i].ecran == vue("cullcube", int(2 * i))) << "GIF frame " << i;
}

TEST_P(Enregistreur, PngSeriesIsCompleteAfterTheSignal) {
    std::string dossier = essai::dossier_temporaire("signal_png");
    auto r = interrompu("wirecube", dossier + "/f%04d.png", GetParam());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    auto n = essai::fichiers(dossier);
    ASSERT_GE(n.size(), 2u);
    for (std::size_t k = 0; k < n.size(); k++) {
        char attendu[32];
        std::snprintf(attendu, sizeof attendu, "f%04zu.png", k);
        ASSERT_EQ(n[k], attendu) << "a frame missing or a temporary left";
        essai::Png p = essai::lit_png(dossier + "/" + n[k]);
        ASSERT_EQ(p.erreur, "") << n[k];
        EXPECT_TRUE(p.image == vue("wirecube", int(k))) << n[k];
    }
}

TEST_P(Enregistreur, LastFramePngIsCompleteAfterTheSignal) {
    std::string dossier = essai::dossier_temporaire("signal_png_derniere");
    auto r = interrompu("facecube", dossier + "/derniere.png", GetParam());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(essai::fichiers(dossier), std::vector<std::string>{"derniere.png"});
    essai::Png p = essai::lit_png(dossier + "/derniere.png");
    ASSERT_EQ(p.erreur, "");
    // Some angle of the turn, whole: not a frame cut short.
    bool trouve = false;
    for (int a = 0; a < 360 && !trouve; a++) trouve = p.image == vue("facecube", a);
    EXPECT_TRUE(trouve);
}

INSTANTIATE_TEST_SUITE_P(Signaux, Enregistreur, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(sigabbrev_np(i.param));
                         });

} // namespace
