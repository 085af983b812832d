// Resources that fail under the program: a display that cannot open, a recording that cannot be
// created or whose disk fills, standard streams closed or read-only. Each ends with one line
// naming the cause, a non-zero status, and nothing left half done.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/lance.h"
#include "tests/support/rendu.h"

namespace {

using essai::lance;
using essai::Lancement;

using essai::fichiers;

// One line on standard error, from the program, that says what failed.
void une_ligne(const essai::Resultat& r, const std::string& programme, const std::string& cause) {
    ASSERT_FALSE(r.erreurs.empty());
    EXPECT_EQ(r.erreurs.find('\n'), r.erreurs.size() - 1) << r.erreurs;
    EXPECT_EQ(r.erreurs.rfind(programme + ": ", 0), 0u) << r.erreurs;
    EXPECT_NE(r.erreurs.find(cause), std::string::npos) << r.erreurs;
}

struct Affichage {
    const char* mode;
    const char* nom; // as the message names it
};

class AffichageImpossible : public testing::TestWithParam<Affichage> {};

TEST_P(AffichageImpossible, SaysSoOnOneLineAndLeavesNoRecording) {
    // No display server, standard output a pipe: neither a window nor a terminal can open.
    std::string dossier = essai::dossier_temporaire(std::string("affichage_") + GetParam().mode);
    auto r = lance(essai::lancement(
        "facecube", {{"CUBES_DISPLAY", GetParam().mode}, {"CUBES_RECORD", dossier + "/tour.raw"}}));
    EXPECT_EQ(r.statut, 1);
    une_ligne(r, "facecube", GetParam().nom);
    EXPECT_EQ(r.sortie, "") << "the screen was touched";
    EXPECT_TRUE(fichiers(dossier).empty());
}

INSTANTIATE_TEST_SUITE_P(Fautes, AffichageImpossible,
                         testing::Values(Affichage{"window", "window"},
                                         Affichage{"terminal", "terminal"}),
                         [](const testing::TestParamInfo<Affichage>& i) {
                             return std::string(i.param.mode);
                         });

TEST(EnregistrementImpossible, EachCauseIsNamedOnOneLine) {
    std::string dossier = essai::dossier_temporaire("enregistrement_impossible");
    ASSERT_EQ(mkdir((dossier + "/dossier.raw").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", (dossier + "/plein.raw").c_str()), 0);
    ASSERT_EQ(mkdir((dossier + "/ferme").c_str(), 0555), 0);
    struct Cas {
        std::string chemin, cause;
    } cas[] = {
        {dossier + "/absent/tour.raw", "No such file or directory"},
        {dossier + "/dossier.raw", "Is a directory"},
        {dossier + "/plein.raw", "No space left on device"},
    };
    for (const auto& c : cas) {
        auto r = lance(essai::lancement("wirecube", {{"CUBES_DISPLAY", "none"},
                                                     {"CUBES_REFRESH", "0"},
                                                     {"CUBES_FRAMES", "5"},
                                                     {"CUBES_RECORD", c.chemin}}));
        EXPECT_EQ(r.statut, 1) << c.chemin;
        une_ligne(r, "wirecube", c.chemin + ": ");
        une_ligne(r, "wirecube", c.cause);
    }
    // A directory the user cannot write (root writes anywhere, so only for others).
    if (geteuid() != 0) {
        auto r = lance(essai::lancement(
            "wirecube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", dossier + "/ferme/x.raw"}}));
        EXPECT_EQ(r.statut, 1);
        une_ligne(r, "wirecube", "Permission denied");
    }
    std::vector<std::string> restent = fichiers(dossier);
    std::sort(restent.begin(), restent.end());
    EXPECT_EQ(restent, (std::vector<std::string>{"dossier.raw", "ferme", "plein.raw"}));
    EXPECT_TRUE(fichiers(dossier + "/dossier.raw").empty());
}

// A small file system of its own, which the recording fills part-way through the run.
struct PetitDisque {
    std::string chemin;
    bool monte = false;
    explicit PetitDisque(const std::string& dossier) : chemin(dossier + "/disque") {
        mkdir(chemin.c_str(), 0755);
        monte = mount("cubes", chemin.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~PetitDisque() {
        if (monte) umount2(chemin.c_str(), MNT_DETACH);
    }
};

TEST(DisquePlein, TheRecordingFailsOnOneLineAndNoPartialFileStays) {
    PetitDisque disque(essai::dossier_temporaire("disque_plein"));
    if (!disque.monte) GTEST_SKIP() << "mounting a tmpfs needs privileges this run lacks";
    for (const char* programme : {"wirecube", "cullcube"}) {
        std::string raw = disque.chemin + "/tour.raw";
        auto r = lance(essai::lancement(programme, {{"CUBES_DISPLAY", "none"},
                                                    {"CUBES_REFRESH", "0"},
                                                    {"CUBES_FRAMES", "40"},
                                                    {"CUBES_RECORD", raw}}));
        EXPECT_EQ(r.statut, 1);
        une_ligne(r, programme, raw + ": write failed: No space left on device");
        EXPECT_TRUE(fichiers(disque.chemin).empty()) << fichiers(disque.chemin)[0];
        // Room for a short recording: the same disk takes it whole.
        r = lance(essai::lancement(programme, {{"CUBES_DISPLAY", "none"},
                                               {"CUBES_REFRESH", "0"},
                                               {"CUBES_FRAMES", "3"},
                                               {"CUBES_RECORD", raw}}));
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        auto octets = essai::lit_fichier(raw);
        ASSERT_EQ(octets.size(), 3u * 64000);
        auto attendue = essai::image_attendue(programme, 2);
        EXPECT_TRUE(std::equal(attendue.begin(), attendue.end(), octets.begin() + 2 * 64000));
        unlink(raw.c_str());
    }
}

TEST(SortiesStandard, AHeadlessRunNeedsNoStandardOutput) {
    // Closed or read-only, standard output is nobody's business when nothing is shown on it;
    // in particular the recording must not end up behind descriptor 1.
    for (auto sortie : {Lancement::Sortie::fermee, Lancement::Sortie::lecture_seule}) {
        std::string dossier = essai::dossier_temporaire("sortie_fermee");
        std::string raw = dossier + "/tour.raw";
        auto l = essai::lancement("wirecube", {{"CUBES_DISPLAY", "none"},
                                               {"CUBES_REFRESH", "0"},
                                               {"CUBES_FRAMES", "4"},
                                               {"CUBES_RECORD", raw}});
        l.sortie = sortie;
        auto r = lance(l);
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(essai::lit_fichier(raw).size(), 4u * 64000);
    }
}

TEST(SortiesStandard, TheTerminalDisplayNeedsAWritableTerminal) {
    for (auto sortie : {Lancement::Sortie::fermee, Lancement::Sortie::lecture_seule}) {
        auto l = essai::lancement("cullcube", {{"CUBES_DISPLAY", "terminal"}});
        l.sortie = sortie;
        auto r = lance(l);
        EXPECT_EQ(r.statut, 1);
        une_ligne(r, "cullcube", "terminal");
    }
}

} // namespace
