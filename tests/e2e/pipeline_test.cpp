// The three programs run headless and record what they present.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/lance.h"
#include "tests/support/rendu.h"

namespace {

using essai::lance;

class Programme : public testing::TestWithParam<const char*> {};

TEST_P(Programme, RecordsEveryPresentedFrameAtItsAngle) {
    std::string dossier = essai::dossier_temporaire(std::string("tour_") + GetParam());
    std::string raw = dossier + "/tour.raw";
    auto r = lance(essai::lancement(GetParam(), {{"CUBES_DISPLAY", "none"},
                                                 {"CUBES_REFRESH", "0"},
                                                 {"CUBES_FRAMES", "362"},
                                                 {"CUBES_RECORD", raw}}));
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    auto octets = essai::lit_fichier(raw);
    ASSERT_EQ(octets.size(), 362u * 64000u);
    for (int k : {0, 1, 30, 359, 360, 361}) {
        auto attendue = essai::image_attendue(GetParam(), k % 360);
        EXPECT_TRUE(std::equal(attendue.begin(), attendue.end(), octets.begin() + k * 64000))
            << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Trois, Programme, testing::Values("wirecube", "facecube", "cullcube"));

std::vector<std::pair<std::string, std::string>> sans_ecran(const std::string& raw) {
    return {{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}, {"CUBES_RECORD", raw}};
}

int lignes(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// A keystroke waiting on redirected input ends the run before the first frame, and stays there
// for whatever reads the input next.
TEST(Clavier, InputWaitingEndsTheRunUnreadBeforeAnyFrame) {
    std::string raw = essai::dossier_temporaire("clavier") + "/rien.raw";
    auto l = essai::lancement("/bin/sh", sans_ecran(raw));
    l.arguments = {"-c", essai::chemin_programme("cullcube") + "; echo status $?; cat"};
    l.sans_entree = false;
    l.entree = "x\n";
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie, "status 0\nx\n");
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(essai::lit_fichier(raw).size(), 0u);
}

TEST(Clavier, AFileOnStandardInputIsAKeystrokeUntilReadToItsEnd) {
    std::string dossier = essai::dossier_temporaire("fichier");
    auto l = essai::lancement("/bin/sh", sans_ecran(dossier + "/rien.raw"));
    l.env.push_back({"CUBES_FRAMES", "2"});
    l.arguments = {"-c", "P=" + essai::chemin_programme("wirecube") + "; cd " + dossier +
                             "; echo k > k.txt; $P < k.txt; echo $?; : > vide.txt;"
                             " CUBES_RECORD=deux.raw $P < vide.txt; echo $?"};
    auto r = lance(l);
    EXPECT_EQ(r.sortie, "0\n0\n") << r.erreurs;
    EXPECT_EQ(essai::lit_fichier(dossier + "/rien.raw").size(), 0u);
    EXPECT_EQ(essai::lit_fichier(dossier + "/deux.raw").size(), 2u * 64000u);
}

TEST(Clavier, EndOfInputIsNoKeystroke) {
    std::string raw = essai::dossier_temporaire("fin_entree") + "/deux.raw";
    auto l = essai::lancement("facecube", sans_ecran(raw));
    l.env.push_back({"CUBES_FRAMES", "2"});
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(essai::lit_fichier(raw).size(), 2u * 64000u);
}

TEST(Frames, ZeroFramesPresentsNothing) {
    std::string raw = essai::dossier_temporaire("zero") + "/zero.raw";
    auto l = essai::lancement("wirecube", sans_ecran(raw));
    l.env.push_back({"CUBES_FRAMES", "0"});
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(std::filesystem::exists(raw));
    EXPECT_EQ(essai::lit_fichier(raw).size(), 0u);
}

struct Refus {
    const char* nom;
    const char* valeur;
};

class SettingRefused : public testing::TestWithParam<Refus> {};

// A bad setting stops the run before anything opens: status 2, one line naming it, no file.
TEST_P(SettingRefused, ExitsTwoWithOneLineBeforeAnythingOpens) {
    std::string dossier = essai::dossier_temporaire("refus");
    auto l = essai::lancement("wirecube", sans_ecran(dossier + "/x.raw"));
    l.env.push_back({"CUBES_FRAMES", "1"});
    l.env.push_back({GetParam().nom, GetParam().valeur});
    l.limite_secondes = 20;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(lignes(r.erreurs), 1) << r.erreurs;
    EXPECT_NE(r.erreurs.find(GetParam().nom), std::string::npos) << r.erreurs;
    EXPECT_EQ(r.erreurs.rfind("wirecube: ", 0), 0u) << r.erreurs;
    EXPECT_EQ(r.sortie, "");
    EXPECT_TRUE(std::filesystem::is_empty(dossier));
}

INSTANTIATE_TEST_SUITE_P(Cas, SettingRefused,
                         testing::Values(Refus{"CUBES_FRAMES", "abc"},
                                         Refus{"CUBES_DISPLAY", "vga"},
                                         Refus{"CUBES_REFRESH", "-70"},
                                         Refus{"CUBES_RECORD", "/tmp/x.bmp"},
                                         Refus{"CUBES_ASPECT", ""}, Refus{"CUBES_FULLSCREEN", "2"}),
                         [](const testing::TestParamInfo<Refus>& i) {
                             return std::string(i.param.nom + 6) + std::to_string(i.index);
                         });

TEST(Echecs, ARecordingThatCannotBeCreatedStopsTheRun) {
    std::string raw = essai::dossier_temporaire("absent") + "/pas/la/x.raw";
    auto r = lance(essai::lancement("cullcube", sans_ecran(raw)));
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(lignes(r.erreurs), 1) << r.erreurs;
    EXPECT_NE(r.erreurs.find(raw), std::string::npos) << r.erreurs;
}

TEST(Echecs, NoMemoryForTheFrameStopsBeforeTheDisplayChanges) {
    std::string dossier = essai::dossier_temporaire("memoire");
    auto l = essai::lancement("facecube", sans_ecran(dossier + "/x.raw"));
    l.env.push_back({"LD_PRELOAD", CUBES_MALLOC_REFUSE});
    auto r = lance(l);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "facecube: cannot allocate the 64000-byte off-screen frame\n");
    EXPECT_TRUE(std::filesystem::is_empty(dossier));
}

// A signal is a keystroke: the run ends through its shut-down with every frame recorded whole.
TEST(Signaux, TermEndsTheRunWithACompleteRecording) {
    std::string raw = essai::dossier_temporaire("term") + "/t.raw";
    auto l = essai::lancement("wirecube", sans_ecran(raw));
    l.env.push_back({"CUBES_REFRESH", "200"});
    l.signal_apres_ms = 300;
    l.signal = SIGTERM;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    auto octets = essai::lit_fichier(raw);
    ASSERT_GT(octets.size(), 0u);
    ASSERT_EQ(octets.size() % 64000, 0u);
    for (std::size_t k = 0; k < octets.size() / 64000; ++k) {
        auto attendue = essai::image_attendue("wirecube", int(k % 360));
        ASSERT_TRUE(std::equal(attendue.begin(), attendue.end(), octets.begin() + k * 64000))
            << "frame " << k;
    }
}

} // namespace
