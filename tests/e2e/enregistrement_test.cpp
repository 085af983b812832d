// PNG and GIF recordings of real runs, read back by libpng and giflib and compared, through the
// palette, with a raw recording of the same run; and every way writing them can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/palette.h"
#include "tests/support/images.h"
#include "tests/support/lance.h"

namespace {

namespace fs = std::filesystem;
using essai::lance;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t taille_image = 64000;

Env sans_affichage(int frames, const std::string& chemin) {
    return {{"CUBES_DISPLAY", "none"},
            {"CUBES_REFRESH", "0"},
            {"CUBES_FRAMES", std::to_string(frames)},
            {"CUBES_RECORD", chemin}};
}

// The frames of a raw recording of the same run, as the screen showed them.
std::vector<essai::ImageRvb> enregistrement_brut(const std::string& programme, int frames) {
    std::string raw = essai::dossier_temporaire("brut") + "/tour.raw";
    auto r = lance(essai::lancement(programme, sans_affichage(frames, raw)));
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    auto octets = essai::lit_fichier(raw);
    EXPECT_EQ(octets.size(), std::size_t(frames) * taille_image);
    std::vector<essai::ImageRvb> images;
    for (std::size_t k = 0; (k + 1) * taille_image <= octets.size(); ++k)
        images.push_back(essai::en_couleurs(octets.data() + k * taille_image));
    return images;
}

std::vector<std::uint8_t> palette_vga() {
    std::vector<std::uint8_t> p;
    for (const pc::Couleur& c : pc::palette_vga) p.insert(p.end(), {c.r, c.g, c.b});
    return p;
}

int lignes(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

class Enregistrement : public testing::TestWithParam<const char*> {};

TEST_P(Enregistrement, GifOfAFullTurnPlaysEveryOtherFrameOnTheRunsClock) {
    const int frames = 360;
    auto brut = enregistrement_brut(GetParam(), frames);
    ASSERT_EQ(brut.size(), std::size_t(frames));
    std::string gif = essai::dossier_temporaire("gif") + "/tour.gif";
    auto r = lance(essai::lancement(GetParam(), sans_affichage(frames, gif)));
    ASSERT_EQ(r.statut, 0) << r.erreurs;

    essai::Gif g = essai::lit_gif(gif);
    ASSERT_EQ(g.erreur, "");
    EXPECT_EQ(g.largeur, 320);
    EXPECT_EQ(g.hauteur, 200);
    EXPECT_EQ(g.palette, palette_vga());
    EXPECT_TRUE(g.boucle_infinie);
    // At the VGA's 70.086 Hz a frame lasts 1.43 hundredths: every second one is kept.
    ASSERT_EQ(g.images.size(), std::size_t(frames / 2));
    int debut = 0;
    for (std::size_t i = 0; i < g.images.size(); ++i) {
        int k = int(2 * i);
        EXPECT_TRUE(g.images[i].ecran == brut[std::size_t(k)]) << "GIF frame " << i;
        EXPECT_GE(g.images[i].delai, 2) << "GIF frame " << i;
        EXPECT_LE(std::abs(debut - 100.0 * k / 70.086), 1.0) << "GIF frame " << i;
        debut += g.images[i].delai;
    }
    EXPECT_LE(std::abs(debut - 100.0 * frames / 70.086), 1.0);
    auto taille = fs::file_size(gif);
    RecordProperty("octets", std::to_string(taille));
    EXPECT_LT(taille, 200u * 1024) << "a full turn should stay small";
}

TEST_P(Enregistrement, PngWithoutAFieldHoldsTheLastFrame) {
    auto brut = enregistrement_brut(GetParam(), 31);
    ASSERT_EQ(brut.size(), 31u);
    std::string dossier = essai::dossier_temporaire("png");
    auto r = lance(essai::lancement(GetParam(), sans_affichage(31, dossier + "/image.png")));
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(essai::fichiers(dossier), std::vector<std::string>{"image.png"});
    essai::Png p = essai::lit_png(dossier + "/image.png");
    ASSERT_EQ(p.erreur, "");
    EXPECT_EQ(p.largeur, 320);
    EXPECT_EQ(p.hauteur, 200);
    EXPECT_EQ(p.profondeur, 8);
    EXPECT_EQ(p.type_couleur, 3); // indexed
    EXPECT_EQ(p.palette, palette_vga());
    EXPECT_TRUE(p.image == brut[30]);
}

INSTANTIATE_TEST_SUITE_P(Trois, Enregistrement,
                         testing::Values("wirecube", "facecube", "cullcube"));

// The names the C library gives the pattern are the names of the files.
TEST(Png, APathWithAFieldGivesOneFilePerFrame) {
    const int frames = 12;
    auto brut = enregistrement_brut("wirecube", frames);
    ASSERT_EQ(brut.size(), std::size_t(frames));
    for (const char* motif : {"f%04d.png", "%d.png", "f%5u.png", "img%i-x.png"}) {
        SCOPED_TRACE(motif);
        std::string dossier = essai::dossier_temporaire("png");
        std::string chemin = dossier + "/" + motif;
        auto r = lance(essai::lancement("wirecube", sans_affichage(frames, chemin)));
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        std::vector<std::string> attendus;
        for (int k = 0; k < frames; ++k) {
            char nom[64];
            std::snprintf(nom, sizeof nom, motif, k);
            essai::Png p = essai::lit_png(dossier + "/" + nom);
            ASSERT_EQ(p.erreur, "") << nom;
            EXPECT_TRUE(p.image == brut[std::size_t(k)]) << nom;
            attendus.push_back(nom);
        }
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(essai::fichiers(dossier), attendus);
    }
}

// What a failed recording must look like: one line naming the file and the cause, status 1,
// and nothing left that looks finished.
void echoue_proprement(const essai::Resultat& r, const std::string& programme,
                       const std::string& fichier, const std::string& cause) {
    EXPECT_EQ(r.statut, 1) << r.erreurs;
    EXPECT_EQ(lignes(r.erreurs), 1) << r.erreurs;
    EXPECT_EQ(r.erreurs.rfind(programme + ": " + fichier + ": ", 0), 0u) << r.erreurs;
    EXPECT_NE(r.erreurs.find(cause), std::string::npos) << r.erreurs;
}

struct Chemin {
    const char* nom;
    const char* chemin;  // under the test's directory unless it starts with /
    const char* fichier; // the file the message must name, likewise
    const char* cause;
};

std::ostream& operator<<(std::ostream& os, const Chemin& c) { return os << c.nom; }

class CheminImpossible : public testing::TestWithParam<Chemin> {};

TEST_P(CheminImpossible, StopsBeforeTheRunWithTheCause) {
    const Chemin& c = GetParam();
    std::string dossier = essai::dossier_temporaire("impossible");
    auto sous = [&](const char* p) { return p[0] == '/' ? std::string(p) : dossier + "/" + p; };
    auto r = lance(essai::lancement("facecube", sans_affichage(5, sous(c.chemin))));
    echoue_proprement(r, "facecube", sous(c.fichier), c.cause);
    EXPECT_TRUE(fs::is_empty(dossier));
}

INSTANTIATE_TEST_SUITE_P(Cas, CheminImpossible,
                         testing::Values(Chemin{"GifUnderAFile", "/dev/null/tour.gif",
                                                "/dev/null/tour.gif", "Not a directory"},
                                         Chemin{"PngInAMissingDirectory", "absent/image.png",
                                                "absent/image.png", "No such file or directory"},
                                         Chemin{"FramesInAMissingDirectory", "absent/f%03d.png",
                                                "absent/f000.png", "No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.nom); });

// A full disk, met three ways: the device that is always full, a small file system that fills
// up, and a limit on file size.
enum class Plein { peripherique, tmpfs, limite };

struct Disque {
    const char* nom;
    Plein plein;
    const char* fichier; // the recording's name inside the full place
    const char* cause;
    rlim_t limite = 0; // bytes a file may hold, for Plein::limite
};

std::ostream& operator<<(std::ostream& os, const Disque& d) { return os << d.nom; }

class DisquePlein : public testing::TestWithParam<Disque> {};

TEST_P(DisquePlein, FailsSayingSoAndLeavesNothingHalfWritten) {
    const Disque& d = GetParam();
    std::string dossier = essai::dossier_temporaire("plein");
    std::string chemin = dossier + "/" + d.fichier;
    bool monte = false;
    if (d.plein == Plein::peripherique) {
        fs::create_symlink("/dev/full", chemin);
    } else if (d.plein == Plein::tmpfs) {
        if (mount("tmpfs", dossier.c_str(), "tmpfs", 0, "size=48k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        monte = true;
    }
    // The limit is set on this process only while the program starts, which inherits it.
    rlimit avant{};
    getrlimit(RLIMIT_FSIZE, &avant);
    auto signal_avant = std::signal(SIGXFSZ, SIG_IGN);
    if (d.plein == Plein::limite) {
        rlimit petite = avant;
        petite.rlim_cur = d.limite;
        setrlimit(RLIMIT_FSIZE, &petite);
    }
    auto r = lance(essai::lancement("cullcube", sans_affichage(360, chemin)));
    setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signal_avant);

    auto restants = essai::fichiers(dossier);
    std::string fichier = chemin;
    if (fichier.find('%') != std::string::npos) {
        // Frames written before the disk filled are whole; the one that failed is not there.
        ASSERT_FALSE(restants.empty());
        for (const auto& n : restants) {
            EXPECT_EQ(essai::lit_png(dossier + "/" + n).erreur, "") << n;
            EXPECT_EQ(n.find(".png."), std::string::npos) << "temporary file left: " << n;
        }
        char nom[256];
        std::snprintf(nom, sizeof nom, chemin.c_str(), int(restants.size()));
        fichier = nom;
    } else if (d.plein == Plein::peripherique) {
        EXPECT_EQ(restants, std::vector<std::string>{d.fichier});
    } else {
        EXPECT_TRUE(restants.empty()) << restants.front();
    }
    if (monte) umount(dossier.c_str());
    echoue_proprement(r, "cullcube", fichier, d.cause);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DisquePlein,
    testing::Values(
        Disque{"GifOnDevFull", Plein::peripherique, "plein.gif", "No space left on device"},
        Disque{"PngOnDevFull", Plein::peripherique, "plein.png", "No space left on device"},
        Disque{"GifOnTmpfs", Plein::tmpfs, "tour.gif", "No space left on device"},
        Disque{"FramesOnTmpfs", Plein::tmpfs, "f%03d.png", "No space left on device"},
        Disque{"GifOverSizeLimit", Plein::limite, "tour.gif", "File too large", 48 * 1024},
        Disque{"PngOverSizeLimit", Plein::limite, "image.png", "File too large", 512}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(Motif, ABadPatternIsRefusedBeforeAnythingIsWritten) {
    for (const char* motif : {"f%d%d.png", "f%s.png", "100%.png", "f%-4d.png", "f%123d.png"}) {
        SCOPED_TRACE(motif);
        std::string dossier = essai::dossier_temporaire("motif");
        std::string chemin = dossier + "/" + motif;
        auto r = lance(essai::lancement("wirecube", sans_affichage(3, chemin)));
        EXPECT_EQ(r.statut, 2);
        EXPECT_EQ(lignes(r.erreurs), 1) << r.erreurs;
        EXPECT_NE(r.erreurs.find(chemin), std::string::npos) << r.erreurs;
        EXPECT_TRUE(fs::is_empty(dossier));
    }
}

// A run that ends before its first frame has no picture to give.
TEST(SansImage, ARunWithNoFrameSaysThereIsNothingToWrite) {
    for (const char* fichier : {"vide.gif", "vide.png"}) {
        SCOPED_TRACE(fichier);
        std::string dossier = essai::dossier_temporaire("vide");
        std::string chemin = dossier + "/" + fichier;
        auto r = lance(essai::lancement("wirecube", sans_affichage(0, chemin)));
        echoue_proprement(r, "wirecube", chemin, "no frame was presented");
        EXPECT_TRUE(fs::is_empty(dossier));
    }
    std::string dossier = essai::dossier_temporaire("vide");
    auto r = lance(essai::lancement("wirecube", sans_affichage(0, dossier + "/f%d.png")));
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(fs::is_empty(dossier)) << "no frame, no file";
}

// A run on a pseudo-terminal, as in a shell: standard error on it, and standard output too when
// the terminal display is to be used. Gives what the program wrote there and whether the
// terminal's modes were as before once it ended.
struct SurTerminal {
    std::string ecrit;
    int statut = -1;
    bool modes_rendus = false;
};

SurTerminal sur_terminal(const std::string& programme, const Env& env, bool affichage) {
    SurTerminal t;
    int maitre = -1, esclave = -1;
    winsize taille{24, 80, 0, 0};
    if (openpty(&maitre, &esclave, nullptr, nullptr, &taille) != 0) return t;
    termios avant{};
    tcgetattr(maitre, &avant);
    std::vector<std::string> variables = {"TERM=xterm-256color"};
    for (const auto& [n, v] : env) variables.push_back(n + "=" + v);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string chemin = essai::chemin_programme(programme);
    pid_t pid = fork();
    if (pid == 0) {
        close(maitre);
        // The terminal becomes the program's own, as a shell's is, for /dev/tty to open.
        setsid();
        ioctl(esclave, TIOCSCTTY, 0);
        int nul = open("/dev/null", O_RDWR);
        dup2(nul, 0);
        dup2(affichage ? esclave : nul, 1);
        dup2(esclave, 2);
        char* argv[] = {chemin.data(), nullptr};
        execve(chemin.c_str(), argv, envp.data());
        _exit(127);
    }
    close(esclave);
    char tampon[4096];
    ssize_t n;
    // Once the program has ended, the terminal's other side reads as an error.
    while ((n = read(maitre, tampon, sizeof tampon)) > 0) t.ecrit.append(tampon, std::size_t(n));
    int s = 0;
    waitpid(pid, &s, 0);
    t.statut = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    termios apres{};
    tcgetattr(maitre, &apres);
    t.modes_rendus = apres.c_iflag == avant.c_iflag && apres.c_oflag == avant.c_oflag &&
                     apres.c_lflag == avant.c_lflag;
    close(maitre);
    return t;
}

TEST(Progression, RecordingHeadlessShowsOneLineOfProgressOnATerminal) {
    std::string chemin = essai::dossier_temporaire("progression") + "/tour.gif";
    auto t = sur_terminal("wirecube", sans_affichage(40, chemin), false);
    EXPECT_EQ(t.statut, 0) << t.ecrit;
    EXPECT_EQ(lignes(t.ecrit), 1) << t.ecrit;
    EXPECT_NE(t.ecrit.find("wirecube: recording " + chemin + ": 40 of 40 frames\r\n"),
              std::string::npos)
        << t.ecrit;
    // Not on a terminal, nothing is said.
    auto r = lance(essai::lancement("wirecube", sans_affichage(40, chemin)));
    EXPECT_EQ(r.erreurs, "");
}

TEST(Progression, AFailureIsToldOnALineOfItsOwn) {
    std::string dossier = essai::dossier_temporaire("progression");
    fs::create_symlink("/dev/full", dossier + "/plein.gif");
    auto t = sur_terminal("wirecube", sans_affichage(360, dossier + "/plein.gif"), false);
    EXPECT_EQ(t.statut, 1) << t.ecrit;
    EXPECT_NE(t.ecrit.find("\nwirecube: " + dossier +
                           "/plein.gif: write failed: No space left on device\r\n"),
              std::string::npos)
        << t.ecrit;
}

// A recording that fails while the terminal shows the run: the terminal is given back first,
// then the cause is told on it.
TEST(EchecSurTerminal, TheTerminalIsGivenBackBeforeTheCauseIsTold) {
    std::string dossier = essai::dossier_temporaire("terminal");
    fs::create_symlink("/dev/full", dossier + "/plein.gif");
    Env env = sans_affichage(360, dossier + "/plein.gif");
    env[0].second = "terminal";
    auto t = sur_terminal("cullcube", env, true);
    EXPECT_EQ(t.statut, 1) << t.ecrit;
    EXPECT_TRUE(t.modes_rendus);
    std::size_t rendu = t.ecrit.rfind("\x1b[?1049l");
    std::size_t cause = t.ecrit.find("cullcube: " + dossier +
                                     "/plein.gif: write failed: No space left on device\r\n");
    ASSERT_NE(rendu, std::string::npos) << "the alternate screen was never left: " << t.ecrit;
    ASSERT_NE(cause, std::string::npos)
        << t.ecrit.substr(t.ecrit.size() > 300 ? t.ecrit.size() - 300 : 0);
    EXPECT_LT(rendu, cause);
    EXPECT_EQ(t.ecrit.find("\x1b", cause), std::string::npos) << "drawing after the cause";
}

// make run with neither a display server nor a terminal records a full turn as a GIF.
TEST(MakeRun, HeadlessItRecordsAFullTurnAsAGif) {
    std::string source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    std::string dossier = essai::dossier_temporaire("make_run");
    fs::create_symlink(essai::chemin_programme("facecube"), dossier + "/facecube");
    auto l = essai::lancement(source + "/tools/run.sh");
    l.arguments = {dossier, "facecube"};
    auto r = lance(l);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find(dossier + "/facecube.gif"), std::string::npos) << r.sortie;
    essai::Gif g = essai::lit_gif(dossier + "/facecube.gif");
    ASSERT_EQ(g.erreur, "");
    EXPECT_EQ(g.images.size(), 180u);
}

} // namespace
