// Signals during a run: the first one is a keystroke and the run ends through its own shut-down
// with a complete recording; one more while it is pending, or any during the shut-down, ends the
// program at once, leaving no partial file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/lance.h"
#include "tests/support/rendu.h"

namespace {

using essai::lance;

std::vector<std::string> fichiers(const std::string& dossier) {
    std::vector<std::string> noms;
    if (DIR* d = opendir(dossier.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                noms.push_back(e->d_name);
        closedir(d);
    }
    return noms;
}

// Every frame of a raw recording is the program's frame at its angle.
void verifie_enregistrement(const std::string& programme, const std::vector<std::uint8_t>& raw) {
    ASSERT_GT(raw.size(), 0u);
    ASSERT_EQ(raw.size() % 64000, 0u) << "a partial frame";
    for (std::size_t k = 0; k < raw.size() / 64000; k++) {
        auto attendue = essai::image_attendue(programme, int(k % 360));
        ASSERT_TRUE(std::equal(attendue.begin(), attendue.end(), raw.begin() + k * 64000))
            << "frame " << k;
    }
}

struct Cas {
    const char* programme;
    int signal;
};

void PrintTo(const Cas& c, std::ostream* os) {
    *os << c.programme << " SIG" << sigabbrev_np(c.signal);
}

class UnSignal : public testing::TestWithParam<Cas> {};

TEST_P(UnSignal, EndsTheRunLikeAKeystrokeWithTheRecordingComplete) {
    auto [programme, sig] = GetParam();
    std::string dossier =
        essai::dossier_temporaire(std::string("signal_") + programme + std::to_string(sig));
    std::string raw = dossier + "/tour.raw";
    auto l = essai::lancement(programme, {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", raw}});
    l.signal_apres_ms = 300;
    l.signal = sig;
    l.limite_secondes = 20;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    verifie_enregistrement(programme, essai::lit_fichier(raw));
    EXPECT_EQ(fichiers(dossier), std::vector<std::string>{"tour.raw"}) << "a temporary left";
}

INSTANTIATE_TEST_SUITE_P(
    Signaux, UnSignal,
    testing::Values(Cas{"wirecube", SIGINT}, Cas{"wirecube", SIGTERM}, Cas{"wirecube", SIGHUP},
                    Cas{"facecube", SIGINT}, Cas{"facecube", SIGTERM}, Cas{"facecube", SIGHUP},
                    Cas{"cullcube", SIGINT}, Cas{"cullcube", SIGTERM}, Cas{"cullcube", SIGHUP}),
    [](const testing::TestParamInfo<Cas>& i) {
        return std::string(i.param.programme) + "_" + sigabbrev_np(i.param.signal);
    });

// A recording into a pipe that nobody drains blocks the program in a write: a run that cannot
// end by itself, the case where a user sends a second signal.
struct Tube {
    std::string chemin;
    int lecture = -1;
    explicit Tube(const std::string& dossier) : chemin(dossier + "/tube.raw") {
        if (mkfifo(chemin.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        // Held open for reading so that the program's open does not wait, and never read.
        lecture = open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Tube() { close(lecture); }
};

TEST(DeuxSignaux, ASecondSignalWhileTheFirstIsPendingEndsTheProgramAtOnce) {
    Tube tube(essai::dossier_temporaire("deux_signaux"));
    auto l =
        essai::lancement("cullcube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", tube.chemin}});
    l.signal_apres_ms = 400;
    l.signal = SIGTERM;
    l.autres_signaux = {{700, SIGINT}};
    l.limite_secondes = 20;
    auto r = lance(l);
    // Ended by the second signal, as that signal ends a program: not killed at the time limit,
    // and the first signal did not break the write that was blocked.
    EXPECT_EQ(r.statut, 128 + SIGINT) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_LT(r.secondes, 10);
}

TEST(DeuxSignaux, ASignalDuringTheShutDownEndsTheProgramAtOnce) {
    Tube tube(essai::dossier_temporaire("arret_signal"));
    // Room for two frames: the third, recorded at shut-down, blocks.
    ASSERT_GE(fcntl(tube.lecture, F_SETPIPE_SZ, 2 * 64000), 2 * 64000);
    auto l = essai::lancement("wirecube", {{"CUBES_DISPLAY", "none"},
                                           {"CUBES_FRAMES", "3"},
                                           {"CUBES_REFRESH", "0"},
                                           {"CUBES_RECORD", tube.chemin}});
    l.signal_apres_ms = 800;
    l.signal = SIGHUP;
    l.limite_secondes = 20;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 128 + SIGHUP) << r.erreurs;
    EXPECT_LT(r.secondes, 10);
    // What reached the pipe is whole frames, the first two.
    std::vector<std::uint8_t> recu(3 * 64000);
    ssize_t n = read(tube.lecture, recu.data(), recu.size());
    ASSERT_GE(n, 2 * 64000);
    recu.resize(2 * 64000);
    verifie_enregistrement("wirecube", recu);
}

TEST(DeuxSignaux, TwoQuickSignalsLeaveACompleteRecordingOrNone) {
    // However the two land, during the run or the shut-down, the recording is complete under
    // its name or absent altogether, never partial and never a temporary left behind.
    for (int essai_n = 0; essai_n < 6; essai_n++) {
        std::string dossier = essai::dossier_temporaire("signaux_rapides");
        std::string raw = dossier + "/tour.raw";
        auto l = essai::lancement("facecube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", raw}});
        l.signal_apres_ms = 200 + 37 * essai_n;
        l.signal = SIGINT;
        l.autres_signaux = {{200 + 37 * essai_n, SIGINT}};
        l.limite_secondes = 20;
        auto r = lance(l);
        auto noms = fichiers(dossier);
        if (r.statut == 0) {
            EXPECT_EQ(noms, std::vector<std::string>{"tour.raw"});
            verifie_enregistrement("facecube", essai::lit_fichier(raw));
        } else {
            EXPECT_EQ(r.statut, 128 + SIGINT) << r.erreurs;
            EXPECT_TRUE(noms.empty()) << noms.size() << " files, first " << noms[0];
        }
    }
}

TEST(TubeFerme, ARecordingPipeClosedByItsReaderEndsTheRunWithOneLine) {
    std::string dossier = essai::dossier_temporaire("tube_ferme");
    auto tube = std::make_unique<Tube>(dossier);
    std::thread fermeture([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tube.reset();
    });
    auto l = essai::lancement("wirecube",
                              {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", dossier + "/tube.raw"}});
    l.limite_secondes = 20;
    auto r = lance(l);
    fermeture.join();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "wirecube: " + dossier + "/tube.raw: write failed: Broken pipe\n");
}

} // namespace
