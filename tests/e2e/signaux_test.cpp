// Signals during a run: the first one is a keystroke and the run ends through its own shut-down
// with a complete recording; one more while it is pending, or any during the shut-down, ends the
// program at once, leaving no partial file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/affichage.h"
#include "tests/support/lance.h"
#include "tests/support/rendu.h"
#include "tests/support/serveur_x.h"
#include "tests/support/tmux.h"

namespace {

using essai::lance;

using essai::fichiers;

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

// The same in a real terminal, where the screen must also be given back: a private tmux runs the
// program from an interactive bash, which notes its status and the terminal's modes after it.
class EnTerminal {
  public:
    EnTerminal(const std::string& nom, const std::string& env, const char* programme = "wirecube",
               const std::string& redirection = "")
        : dossier(essai::dossier_temporaire(nom)), t(80, 24), programme_(programme) {
        t.ligne("cd " + essai::guillemets(dossier) +
                " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
        t.ligne("stty -g > avant; CUBES_DISPLAY=terminal " + env + " " +
                essai::guillemets(essai::chemin_programme(programme)) + redirection +
                " 2> erreurs; echo $? > statut; stty -g > apres");
    }
    // The program's process, once it shows its picture.
    pid_t demarre() {
        if (!essai::attend_que([&] { return t.format("#{alternate_on}") == "1"; })) return -1;
        std::string bash = t.format("#{pane_pid}");
        std::ifstream enfants("/proc/" + bash + "/task/" + bash + "/children");
        pid_t pid = -1;
        enfants >> pid;
        return pid;
    }
    bool fini() {
        return essai::attend_que([&] { return !essai::lit(dossier + "/apres").empty(); });
    }
    // Status as the shell saw it, and the terminal as the program found it.
    void verifie_rendu(int statut) {
        EXPECT_EQ(essai::lit(dossier + "/statut"), std::to_string(statut) + "\n");
        EXPECT_EQ(essai::lit(dossier + "/apres"), essai::lit(dossier + "/avant"));
        EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
    }

    std::string dossier;
    essai::Tmux t;

  private:
    const char* programme_;
};

class SignalAuTerminal : public testing::TestWithParam<Cas> {
  protected:
    void SetUp() override { ASSERT_TRUE(essai::tmux_present()) << "tmux: tools/deps.sh test"; }
};

TEST_P(SignalAuTerminal, EndsTheRunAndGivesTheTerminalBack) {
    auto [programme, sig] = GetParam();
    EnTerminal e(std::string("terminal_signal_") + sigabbrev_np(sig), "CUBES_RECORD=tour.raw",
                 programme);
    pid_t pid = e.demarre();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, sig);
    ASSERT_TRUE(e.fini()) << e.t.capture(false);
    e.verifie_rendu(0);
    verifie_enregistrement(programme, essai::lit_fichier(e.dossier + "/tour.raw"));
}

INSTANTIATE_TEST_SUITE_P(Signaux, SignalAuTerminal,
                         testing::Values(Cas{"wirecube", SIGINT}, Cas{"facecube", SIGTERM},
                                         Cas{"cullcube", SIGHUP}),
                         [](const testing::TestParamInfo<Cas>& i) {
                             return std::string(i.param.programme) + "_" +
                                    sigabbrev_np(i.param.signal);
                         });

TEST(DeuxSignauxAuTerminal, ASecondSignalStillGivesTheTerminalBack) {
    ASSERT_TRUE(essai::tmux_present()) << "tmux: tools/deps.sh test";
    std::string dossier = essai::dossier_temporaire("terminal_deux_signaux_tube");
    Tube tube(dossier);
    EnTerminal e("terminal_deux_signaux", "CUBES_RECORD=" + essai::guillemets(tube.chemin));
    pid_t pid = e.demarre();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGINT);
    ASSERT_TRUE(e.fini()) << e.t.capture(false);
    e.verifie_rendu(128 + SIGINT);
}

TEST(DeuxSignauxAuTerminal, ASignalDuringTheShutDownStillGivesTheTerminalBack) {
    ASSERT_TRUE(essai::tmux_present()) << "tmux: tools/deps.sh test";
    std::string dossier = essai::dossier_temporaire("terminal_arret_tube");
    Tube tube(dossier);
    ASSERT_GE(fcntl(tube.lecture, F_SETPIPE_SZ, 2 * 64000), 2 * 64000);
    // Three frames, then the shut-down blocks on the third before the screen is given back.
    EnTerminal e("terminal_arret_signal",
                 "CUBES_FRAMES=3 CUBES_REFRESH=0 CUBES_RECORD=" + essai::guillemets(tube.chemin));
    pid_t pid = e.demarre();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(e.t.format("#{alternate_on}"), "1");
    kill(pid, SIGHUP);
    ASSERT_TRUE(e.fini()) << e.t.capture(false);
    e.verifie_rendu(128 + SIGHUP);
}

TEST(TerminalPerdu, ClosingTheTerminalEndsTheRunWithTheRecordingWholeOrAbsent) {
    // The terminal goes away under the program: its writes fail and the hang-up comes, maybe
    // twice (from the terminal and from the shell). It must end, not hang on a dead terminal.
    ASSERT_TRUE(essai::tmux_present()) << "tmux: tools/deps.sh test";
    EnTerminal e("terminal_perdu", "CUBES_RECORD=tour.raw");
    pid_t pid = e.demarre();
    ASSERT_GT(pid, 0) << e.t.capture(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    e.t.tmux("kill-server");
    auto vivant = [&] {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_s, nom, etat;
        return bool(f >> pid_s >> nom >> etat) && etat != "Z";
    };
    ASSERT_TRUE(essai::attend_que([&] { return !vivant(); }, std::chrono::seconds(10)));
    auto noms = fichiers(e.dossier);
    std::erase_if(noms, [](const std::string& n) { return n == "avant" || n == "erreurs"; });
    if (!noms.empty()) {
        EXPECT_EQ(noms, std::vector<std::string>{"tour.raw"});
        verifie_enregistrement("wirecube", essai::lit_fichier(e.dossier + "/tour.raw"));
    }
}

TEST(TerminalEnLectureSeule, ATerminalOutputThatCannotBeWrittenEndsOnOneLine) {
    // Standard output is the terminal, opened read-only: the picture cannot be written, the run
    // ends with the cause, and the terminal's modes are as they were.
    ASSERT_TRUE(essai::tmux_present()) << "tmux: tools/deps.sh test";
    EnTerminal e("terminal_lecture_seule", "", "cullcube", " 1</dev/tty");
    ASSERT_TRUE(e.fini()) << e.t.capture(false);
    EXPECT_EQ(essai::lit(e.dossier + "/statut"), "1\n");
    EXPECT_EQ(essai::lit(e.dossier + "/apres"), essai::lit(e.dossier + "/avant"));
    std::string erreurs = essai::lit(e.dossier + "/erreurs");
    EXPECT_EQ(erreurs.rfind("cullcube: terminal: ", 0), 0u) << erreurs;
    EXPECT_EQ(std::count(erreurs.begin(), erreurs.end(), '\n'), 1) << erreurs;
    EXPECT_NE(erreurs.find("Bad file descriptor"), std::string::npos) << erreurs;
}

// And in a real window on an X server of the test's own.
class SignalALaFenetre : public testing::TestWithParam<Cas> {
  protected:
    void SetUp() override {
        if (!essai::installe("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!pc::cree_fenetre()) GTEST_SKIP() << "the window display is not part of this build";
        std::string erreur;
        ASSERT_TRUE(serveur.demarre(false, erreur)) << erreur;
    }
    essai::ServeurX serveur;
};

TEST_P(SignalALaFenetre, EndsTheRunLikeAKeystrokeWithTheRecordingComplete) {
    auto [programme, sig] = GetParam();
    std::string dossier = essai::dossier_temporaire(std::string("fenetre_signal_") + programme);
    auto l = essai::lancement(programme, {{"DISPLAY", serveur.affichage},
                                          {"CUBES_DISPLAY", "window"},
                                          {"CUBES_RECORD", dossier + "/tour.raw"}});
    l.signal_apres_ms = 700;
    l.signal = sig;
    l.limite_secondes = 20;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    verifie_enregistrement(programme, essai::lit_fichier(dossier + "/tour.raw"));
    EXPECT_EQ(fichiers(dossier), std::vector<std::string>{"tour.raw"});
}

TEST_P(SignalALaFenetre, ASecondSignalEndsItAtOnce) {
    auto [programme, sig] = GetParam();
    Tube tube(essai::dossier_temporaire(std::string("fenetre_deux_") + programme));
    auto l = essai::lancement(programme, {{"DISPLAY", serveur.affichage},
                                          {"CUBES_DISPLAY", "window"},
                                          {"CUBES_RECORD", tube.chemin}});
    l.signal_apres_ms = 700;
    l.signal = sig;
    l.autres_signaux = {{1000, sig}};
    l.limite_secondes = 20;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 128 + sig) << r.erreurs;
    EXPECT_LT(r.secondes, 10);
}

INSTANTIATE_TEST_SUITE_P(Signaux, SignalALaFenetre,
                         testing::Values(Cas{"wirecube", SIGINT}, Cas{"facecube", SIGTERM},
                                         Cas{"cullcube", SIGHUP}),
                         [](const testing::TestParamInfo<Cas>& i) {
                             return std::string(i.param.programme) + "_" +
                                    sigabbrev_np(i.param.signal);
                         });

} // namespace
