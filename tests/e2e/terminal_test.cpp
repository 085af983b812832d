// wirecube in a real terminal: a private tmux server runs it from an interactive bash, the pane
// is captured while it runs and read back cell by cell, then a key ends it and the shell must
// find its terminal, and that key, as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/terminal/codage.h"
#include "tests/support/ecran_texte.h"
#include "tests/support/lance.h"
#include "tests/support/rendu.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;

using essai::attend_que;
using essai::guillemets;
using essai::lit;
using essai::Tmux;
using essai::tmux_present;

struct Cas {
    const char* nom;
    const char* colorterm; // "" for none
    const char* aspect;
    pc::Profondeur profondeur;
    pc::Aspect forme;
};

// The picture each angle of a turn shows on a terminal of this size.
std::vector<std::vector<pc::Cellule>> tour_attendu(const pc::Cadre& k, pc::Profondeur p) {
    auto couleurs = pc::couleurs_terminal(p);
    std::vector<std::vector<pc::Cellule>> tour(360);
    for (int angle = 0; angle < 360; ++angle) {
        auto image = essai::image_attendue("wirecube", angle);
        pc::echantillonne(image.data(), k, couleurs, tour[std::size_t(angle)]);
    }
    return tour;
}

bool montre(const essai::EcranTexte& e, const pc::Cadre& k, const std::vector<pc::Cellule>& v) {
    for (int y = 0; y < k.lignes; ++y)
        for (int x = 0; x < k.colonnes; ++x) {
            auto m = e.moities(x, y);
            int px = x - k.gauche, py = y - k.haut;
            if (px < 0 || px >= k.largeur || py < 0 || py >= k.hauteur) {
                if (m.first != -1 || m.second != -1) return false;
                continue;
            }
            const pc::Cellule& c = v[std::size_t(py) * std::size_t(k.largeur) + std::size_t(px)];
            if (m.first != std::int64_t(c.haut) || m.second != std::int64_t(c.bas)) return false;
        }
    return true;
}

// The angle of the turn the pane shows, or -1 when it shows none (a capture may also fall
// between two parts of an update, hence the retries of the caller).
int angle_montre(Tmux& t, const pc::Cadre& k, const std::vector<std::vector<pc::Cellule>>& tour,
                 std::string& capture) {
    capture = t.capture(true);
    essai::EcranTexte e(k.colonnes, k.lignes);
    e.interprete(capture);
    for (int a = 0; a < 360; ++a)
        if (montre(e, k, tour[std::size_t(a)])) return a;
    return -1;
}

class Terminal : public testing::TestWithParam<Cas> {
  protected:
    void SetUp() override { ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test"; }
};

TEST_P(Terminal, ShowsTheTurningCubeAndGivesTheTerminalBack) {
    const Cas& cas = GetParam();
    const std::string dossier = essai::dossier_temporaire(std::string("terminal_") + cas.nom);
    Tmux t(100, 30);
    t.ligne("cd " + guillemets(dossier) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    std::string env = std::string("COLORTERM=") + cas.colorterm + " CUBES_ASPECT=" + cas.aspect +
                      " CUBES_DISPLAY=terminal";
    t.ligne("stty -g > avant; " + env + " " + guillemets(essai::chemin_programme("wirecube")) +
            "; echo $? > statut; stty -g > apres");

    // Running: the whole pane is the picture of some angle, in colour, centred.
    pc::Cadre k = pc::cadre_terminal(100, 30, cas.forme);
    auto tour = tour_attendu(k, cas.profondeur);
    std::string capture;
    int premier = -1;
    ASSERT_TRUE(attend_que([&] { return (premier = angle_montre(t, k, tour, capture)) >= 0; }))
        << "the pane never showed a frame of wirecube:\n"
        << capture;
    EXPECT_NE(capture.find("\xE2\x96\x80"), std::string::npos) << "no upper half blocks";
    const char* blanc =
        cas.profondeur == pc::Profondeur::xterm_256 ? "8;5;231m" : "8;2;255;255;255m";
    EXPECT_NE(capture.find(blanc), std::string::npos) << "the edges' white is not there";
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "1 0");
    // It turns.
    int suivant = -1;
    EXPECT_TRUE(attend_que([&] {
        suivant = angle_montre(t, k, tour, capture);
        return suivant >= 0 && suivant != premier;
    }));

    // A resize: the picture is drawn again at the new size.
    t.tmux("resize-window -x 61 -y 20");
    k = pc::cadre_terminal(61, 20, cas.forme);
    tour = tour_attendu(k, cas.profondeur);
    EXPECT_TRUE(attend_que([&] { return angle_montre(t, k, tour, capture) >= 0; }))
        << "after the resize:\n"
        << capture;

    // A key ends it; the shell goes on with its list, and the key is the start of its next line.
    t.tape("x");
    ASSERT_TRUE(attend_que([&] { return !lit(dossier + "/apres").empty(); }))
        << "the program did not end on a key:\n"
        << t.capture(false);
    EXPECT_EQ(lit(dossier + "/statut"), "0\n");
    EXPECT_FALSE(lit(dossier + "/avant").empty());
    EXPECT_EQ(lit(dossier + "/apres"), lit(dossier + "/avant")) << "the terminal's modes changed";
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
    t.ligne("=1; echo \"[$x]\" > cle");
    ASSERT_TRUE(attend_que([&] { return !lit(dossier + "/cle").empty(); }));
    EXPECT_EQ(lit(dossier + "/cle"), "[1]\n") << "the key did not reach the shell";
    // The main screen is back as the shell left it, and nothing after it is coloured.
    std::string ecran = t.capture(true);
    EXPECT_NE(ecran.find("stty -g > avant"), std::string::npos) << ecran;
    EXPECT_EQ(ecran.find("\xE2\x96\x80"), std::string::npos) << ecran;
    EXPECT_EQ(ecran.find("\x1b["), std::string::npos) << ecran;
}

INSTANTIATE_TEST_SUITE_P(
    Couleurs, Terminal,
    testing::Values(Cas{"couleurs_24_bits", "truecolor", "4:3", pc::Profondeur::vraies_couleurs,
                        pc::Aspect::crt_4_3},
                    Cas{"xterm_256", "", "1:1", pc::Profondeur::xterm_256, pc::Aspect::carre_1_1}),
    [](const testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

// Ctrl-C is a keystroke too: the run ends through its own shut-down.
TEST(TerminalInterrompu, CtrlCEndsTheRunAndRestoresTheTerminal) {
    ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test";
    const std::string dossier = essai::dossier_temporaire("terminal_ctrl_c");
    Tmux t(80, 24);
    t.ligne("cd " + guillemets(dossier) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    t.ligne("stty -g > avant; CUBES_DISPLAY=terminal " +
            guillemets(essai::chemin_programme("wirecube")) +
            "; echo $? > statut; stty -g > apres");
    ASSERT_TRUE(attend_que([&] { return t.format("#{alternate_on}") == "1"; }));
    t.tmux("send-keys C-c");
    ASSERT_TRUE(attend_que([&] { return !lit(dossier + "/apres").empty(); })) << t.capture(false);
    EXPECT_EQ(lit(dossier + "/statut"), "0\n");
    EXPECT_EQ(lit(dossier + "/apres"), lit(dossier + "/avant"));
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalAbsent, OutputThatIsNotATerminalIsRefusedInOneLine) {
    auto r = essai::lance(essai::lancement("wirecube", {{"CUBES_DISPLAY", "terminal"}}));
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "wirecube: terminal: standard output is not a terminal\n");
    EXPECT_EQ(r.sortie, "");
}

} // namespace
