// The programs in a real window on a real X server (Xvfb): what the window shows, through the
// palette and at the window's scale, which keys end the run, and what happens with no server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/palette.h"
#include "tests/support/lance.h"
#include "tests/support/rendu.h"
#include "tests/support/serveur_x.h"

namespace {

using namespace std::chrono_literals;

using essai::arrete_processus;
using essai::commande;
using essai::demarre_processus;
using essai::hauteur_bureau;
using essai::installe;
using essai::largeur_bureau;
using essai::ServeurX;

// A program running in the background while the test looks at its window.
class Course {
  public:
    explicit Course(essai::Lancement l)
        : fil([this, l] {
              resultat = essai::lance(l);
              fini = true;
          }) {}
    ~Course() {
        if (fil.joinable()) fil.join();
    }
    bool en_cours() const { return !fini; }
    essai::Resultat attend() {
        fil.join();
        return resultat;
    }

  private:
    std::atomic<bool> fini{false};
    essai::Resultat resultat;
    std::thread fil;
};

// The window titled with the program's name, once it is on screen; empty if the run ends first.
std::string cherche_fenetre(const ServeurX& x, const std::string& titre, const Course& course) {
    auto limite = std::chrono::steady_clock::now() + 20s;
    while (course.en_cours() && std::chrono::steady_clock::now() < limite) {
        std::string id =
            commande(x.affichage, "xdotool search --onlyvisible --name '^" + titre + "$'");
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(20ms);
    }
    return "";
}

struct Capture {
    int largeur = 0, hauteur = 0;
    std::vector<std::uint8_t> rgb;
};

// The window's pixels as the X server holds them; empty once the window is gone.
Capture capture(const ServeurX& x, const std::string& id) {
    std::string ppm =
        commande(x.affichage, "timeout -s KILL 3 import -window " + id + " -depth 8 ppm:-");
    Capture c;
    std::istringstream entete(ppm);
    std::string magie;
    int maximum = 0;
    if (!(entete >> magie >> c.largeur >> c.hauteur >> maximum) || magie != "P6" || maximum != 255)
        return {};
    std::size_t debut = std::size_t(entete.tellg()) + 1;
    std::size_t taille = std::size_t(c.largeur) * c.hauteur * 3;
    if (ppm.size() < debut + taille) return {};
    c.rgb.assign(ppm.begin() + debut, ppm.begin() + debut + taille);
    return c;
}

struct Rect {
    int x, y, l, h;
};

struct Echantillon {
    int x, y; // in the 320x200 picture
    std::uint8_t couleur;
};

// Where each colour of a frame is surest to be seen whatever the rounding of the scaling: the
// deepest pixel of each colour (the centre of a face, or of the background), and the pixels of
// that colour nearest each side of the picture among those well inside it, which pin the scale
// and the placement; "well inside" is two pixels from any other colour, a margin that the
// rounding of any nearest-neighbour scaling keeps.
std::vector<Echantillon> echantillons(const std::vector<std::uint8_t>& image) {
    constexpr int L = 320, H = 200;
    std::vector<int> d(L * H, 1 << 20);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < L; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int u = x + dx, v = y + dy;
                    if (u >= 0 && u < L && v >= 0 && v < H && image[v * L + u] != image[y * L + x])
                        d[y * L + x] = 1;
                }
    // Chessboard distance to the nearest pixel of another colour, in two passes.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < L; ++x)
            for (auto [dx, dy] : {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}}) {
                int u = x + dx, v = y + dy;
                if (u >= 0 && u < L && v >= 0)
                    d[y * L + x] = std::min(d[y * L + x], d[v * L + u] + 1);
            }
    for (int y = H - 1; y >= 0; --y)
        for (int x = L - 1; x >= 0; --x)
            for (auto [dx, dy] : {std::pair{1, 1}, {0, 1}, {-1, 1}, {1, 0}}) {
                int u = x + dx, v = y + dy;
                if (u >= 0 && u < L && v < H)
                    d[y * L + x] = std::min(d[y * L + x], d[v * L + u] + 1);
            }
    std::vector<Echantillon> e;
    for (int c = 0; c < 256; ++c) {
        int profond = -1, meilleur = 0;
        for (int i = 0; i < L * H; ++i)
            if (image[i] == c && d[i] > profond) profond = d[i], meilleur = i;
        if (profond < 0) continue;
        e.push_back({meilleur % L, meilleur / L, std::uint8_t(c)});
        int seuil = std::min(profond, 2);
        int g = L, dr = -1, h = H, b = -1, ig = 0, idr = 0, ih = 0, ib = 0;
        for (int i = 0; i < L * H; ++i) {
            if (image[i] != c || d[i] < seuil) continue;
            int x = i % L, y = i / L;
            if (x < g) g = x, ig = i;
            if (x > dr) dr = x, idr = i;
            if (y < h) h = y, ih = i;
            if (y > b) b = y, ib = i;
        }
        for (int i : {ig, idr, ih, ib}) e.push_back({i % L, i / L, std::uint8_t(c)});
    }
    // And a coarse grid over the whole picture, so that no two different frames pass.
    for (int y = 5; y < H; y += 10)
        for (int x = 5; x < L; x += 10)
            if (d[y * L + x] >= 2) e.push_back({x, y, image[y * L + x]});
    return e;
}

// The samples that the capture does not show in their palette colour, at the centre of where
// their picture pixel lands in the window.
std::vector<std::string> ecarts(const Capture& c, const Rect& ou,
                                const std::vector<Echantillon>& e) {
    std::vector<std::string> faux;
    for (const auto& s : e) {
        int x = ou.x + (2 * s.x + 1) * ou.l / 640;
        int y = ou.y + (2 * s.y + 1) * ou.h / 400;
        const std::uint8_t* p = &c.rgb[(std::size_t(y) * c.largeur + x) * 3];
        const auto& v = pc::palette_vga[s.couleur];
        if (p[0] != v.r || p[1] != v.g || p[2] != v.b) {
            std::ostringstream m;
            m << "picture (" << s.x << "," << s.y << ") colour " << int(s.couleur) << " at window ("
              << x << "," << y << ") shows " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            faux.push_back(m.str());
        }
    }
    return faux;
}

// How many pixels of the picture the capture shows in another colour, each looked at in the
// centre of where it lands.
int differences(const Capture& c, const Rect& ou, const std::vector<std::uint8_t>& image) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int u = ou.x + (2 * x + 1) * ou.l / 640;
            int v = ou.y + (2 * y + 1) * ou.h / 400;
            const std::uint8_t* p = &c.rgb[(std::size_t(v) * c.largeur + u) * 3];
            const auto& attendu = pc::palette_vga[image[y * 320 + x]];
            n += p[0] != attendu.r || p[1] != attendu.g || p[2] != attendu.b;
        }
    return n;
}

void ecrit_ppm(const Capture& c, const std::string& chemin) {
    FILE* f = std::fopen(chemin.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", c.largeur, c.hauteur);
    std::fwrite(c.rgb.data(), 1, c.rgb.size(), f);
    std::fclose(f);
}

struct Vu {
    std::vector<int> suite;             // what each capture showed: -1 the blank screen, k frame k
    Capture premiere_image;             // the first capture of frame 0
    std::vector<std::string> inconnues; // captures that were none of these
    std::string tailles;                // the window sizes captured
    int pixels_faux = -1;               // in the first capture of frame 0
};

// Captures the window until the run ends, and tells which frame each capture showed, given
// where the picture must be in a window of the capture's size.
Vu regarde(const ServeurX& x, const std::string& id, const Course& course, int frames,
           Rect (*place)(int largeur, int hauteur), const std::string& programme,
           const std::string& dossier) {
    std::vector<std::vector<std::uint8_t>> images{std::vector<std::uint8_t>(64000, 0)};
    for (int k = 0; k < frames; ++k) images.push_back(essai::image_attendue(programme, k));
    std::vector<std::vector<Echantillon>> attendus;
    for (const auto& i : images) attendus.push_back(echantillons(i));
    Vu vu;
    while (course.en_cours()) {
        Capture c = capture(x, id);
        if (c.rgb.empty()) { // not viewable yet, or already gone
            std::this_thread::sleep_for(20ms);
            continue;
        }
        std::string taille = std::to_string(c.largeur) + "x" + std::to_string(c.hauteur) + " ";
        if (vu.tailles.find(taille) == std::string::npos) vu.tailles += taille;
        Rect ou = place(c.largeur, c.hauteur);
        if (ou.l == 0) continue; // not yet at the size the test is after
        // Frames one degree apart differ only along their edges: the closest one is the
        // candidate, and it must then show every sample exactly.
        int proche = 0, moins = 1 << 30;
        for (int k = 0; k <= frames; ++k) {
            int n = differences(c, ou, images[k]);
            if (n < moins) moins = n, proche = k;
        }
        int trouve = ecarts(c, ou, attendus[proche]).empty() ? proche - 1 : -2;
        if (trouve == 0 && vu.premiere_image.rgb.empty()) vu.pixels_faux = moins;
        if (trouve == -2) {
            std::string chemin =
                dossier + "/inconnue" + std::to_string(vu.inconnues.size()) + ".ppm";
            ecrit_ppm(c, chemin);
            auto e = ecarts(c, ou, attendus[proche]);
            vu.inconnues.push_back(
                chemin + ": closest to " +
                (proche ? "frame " + std::to_string(proche - 1) : std::string("blank")) + ", " +
                std::to_string(e.size()) + " samples wrong, first " + e[0]);
            continue;
        }
        if (trouve == 0 && vu.premiere_image.rgb.empty()) vu.premiere_image = c;
        if (vu.suite.empty() || vu.suite.back() != trouve) vu.suite.push_back(trouve);
    }
    return vu;
}

std::string texte(const std::vector<int>& suite) {
    std::string s;
    for (int k : suite) s += (k < 0 ? std::string("blank") : "frame " + std::to_string(k)) + "; ";
    return s;
}

// One private X server for every test of a suite, with a window manager when gere.
template <bool gere> class AvecServeurX : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!installe("Xvfb")) return;
        serveur = new ServeurX;
        if (!serveur->demarre(gere, erreur_serveur)) return;
    }
    static void TearDownTestSuite() {
        delete serveur;
        serveur = nullptr;
    }
    void SetUp() override {
        if (!installe("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(erreur_serveur.empty()) << erreur_serveur;
    }
    static inline ServeurX* serveur = nullptr;
    static inline std::string erreur_serveur;
};

using Fenetre = AvecServeurX<false>;

struct CasImage {
    const char* programme;
    const char* aspect;
    int redimensionne_l, redimensionne_h; // 0: the first size
    Rect (*place)(int, int);
    const char* nom;
};

// A window of the first size on a 1280x1024 desktop: 80 % of it is 1024x819, which holds
// 320x240 three times (960x720) and 320x200 three times (960x600); the picture fills it.
Rect plein_4_3(int l, int h) {
    return l == 960 && h == 720 ? Rect{0, 0, 960, 720} : Rect{0, 0, 0, 0};
}
Rect plein_1_1(int l, int h) {
    return l == 960 && h == 600 ? Rect{0, 0, 960, 600} : Rect{0, 0, 0, 0};
}
// Resized wider than 4:3: an 800x600 picture between bars of 100.
Rect large_4_3(int l, int h) {
    return l == 1000 && h == 600 ? Rect{100, 0, 800, 600} : Rect{0, 0, 0, 0};
}
// Square pixels in a 4:3 window: a 960x600 picture between bars of 60.
Rect haut_1_1(int l, int h) {
    return l == 960 && h == 720 ? Rect{0, 60, 960, 600} : Rect{0, 0, 0, 0};
}

class Image : public Fenetre, public testing::WithParamInterface<CasImage> {};

// Refreshes at 2 Hz leave each frame on screen for half a second, long enough to be caught by
// a capture: frame k shows from refresh k+2 on.
TEST_P(Image, ShowsEachFrameThroughThePaletteAtTheWindowScale) {
    const CasImage& cas = GetParam();
    constexpr int frames = 6;
    std::string dossier = essai::dossier_temporaire(std::string("fenetre_") + cas.nom);
    auto l = essai::lancement(cas.programme, {{"DISPLAY", serveur->affichage},
                                              {"CUBES_DISPLAY", "window"},
                                              {"CUBES_REFRESH", "2"},
                                              {"CUBES_ASPECT", cas.aspect},
                                              {"CUBES_FRAMES", std::to_string(frames)}});
    l.limite_secondes = 60;
    Course course(l);
    std::string id = cherche_fenetre(*serveur, cas.programme, course);
    ASSERT_FALSE(id.empty()) << "no window titled " << cas.programme;
    if (cas.redimensionne_l)
        commande(serveur->affichage, "xdotool windowsize " + id + " " +
                                         std::to_string(cas.redimensionne_l) + " " +
                                         std::to_string(cas.redimensionne_h));
    Vu vu = regarde(*serveur, id, course, frames, cas.place, cas.programme, dossier);
    auto r = course.attend();
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_TRUE(vu.inconnues.empty()) << vu.inconnues[0];
    EXPECT_EQ(vu.pixels_faux, 0);
    ASSERT_FALSE(vu.premiere_image.rgb.empty())
        << "frame 0 never seen; seen: " << texte(vu.suite) << "window sizes: " << vu.tailles;
    ecrit_ppm(vu.premiere_image, dossier + "/frame0.ppm");
    // In order, each frame once: the window shows every refresh and skips none.
    for (std::size_t i = 1; i < vu.suite.size(); ++i)
        EXPECT_EQ(vu.suite[i], vu.suite[i - 1] + 1) << texte(vu.suite);
}

INSTANTIATE_TEST_SUITE_P(
    Programmes, Image,
    testing::Values(CasImage{"wirecube", "4:3", 0, 0, plein_4_3, "wirecube"},
                    CasImage{"facecube", "4:3", 0, 0, plein_4_3, "facecube"},
                    CasImage{"cullcube", "4:3", 0, 0, plein_4_3, "cullcube"},
                    CasImage{"facecube", "1:1", 0, 0, plein_1_1, "facecube_carre"},
                    CasImage{"facecube", "4:3", 1000, 600, large_4_3, "facecube_large"},
                    CasImage{"cullcube", "1:1", 960, 720, haut_1_1, "cullcube_haut"}),
    [](const auto& info) { return std::string(info.param.nom); });

// Full screen needs a window manager to grant it, as on a desktop.
using FenetreGeree = AvecServeurX<true>;

std::pair<int, int> taille_fenetre(const ServeurX& x, const std::string& id) {
    std::string info = commande(x.affichage, "xwininfo -id " + id);
    auto lit = [&](const std::string& cle) {
        auto i = info.find(cle);
        return i == std::string::npos ? -1 : std::atoi(info.c_str() + i + cle.size());
    };
    return {lit("Width:"), lit("Height:")};
}

// Waits, within a generous limit, for the window to take a size; gives the last one seen.
std::pair<int, int> attend_taille(const ServeurX& x, const std::string& id, int l, int h) {
    auto limite = std::chrono::steady_clock::now() + 10s;
    auto t = taille_fenetre(x, id);
    while (t != std::pair{l, h} && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(20ms);
        t = taille_fenetre(x, id);
    }
    return t;
}

class Touche : public FenetreGeree, public testing::WithParamInterface<const char*> {};

// The full-screen round trip comes after the modifiers in the window's event queue, so once it
// is done they have been seen, and the run must still be going.
TEST_P(Touche, ModifiersAndFullScreenTogglesAreNoKeystrokesAndAKeyEndsTheRun) {
    auto l = essai::lancement("cullcube",
                              {{"DISPLAY", serveur->affichage}, {"CUBES_DISPLAY", "window"}});
    l.limite_secondes = 60;
    Course course(l);
    std::string id = cherche_fenetre(*serveur, "cullcube", course);
    ASSERT_FALSE(id.empty());
    commande(serveur->affichage, "xdotool windowactivate --sync " + id);
    commande(serveur->affichage, "xdotool key shift ctrl alt super Caps_Lock Caps_Lock");
    std::this_thread::sleep_for(300ms);
    if (!course.en_cours()) {
        auto r = course.attend();
        FAIL() << "ended by a modifier: status " << r.statut << " " << r.erreurs;
    }
    commande(serveur->affichage, "xdotool key F11");
    EXPECT_EQ(attend_taille(*serveur, id, largeur_bureau, hauteur_bureau),
              std::pair(largeur_bureau, hauteur_bureau));
    if (!course.en_cours()) {
        auto r = course.attend();
        FAIL() << "ended by F11: status " << r.statut << " " << r.erreurs;
    }
    commande(serveur->affichage, "xdotool key alt+Return");
    EXPECT_EQ(attend_taille(*serveur, id, 960, 720), std::pair(960, 720));
    EXPECT_TRUE(course.en_cours()) << "a modifier or a full-screen toggle ended the run";
    // Leaving full screen may hand the focus elsewhere for a moment: give it back first.
    commande(serveur->affichage, "xdotool windowactivate --sync " + id);
    commande(serveur->affichage, std::string("xdotool key ") + GetParam());
    auto r = course.attend();
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_LT(r.secondes, 50) << "the key did not end the run";
}

// A letter, a key with no character, and one that is neither letter nor arrow.
INSTANTIATE_TEST_SUITE_P(Touches, Touche, testing::Values("a", "Left", "Escape"));

// 1280x1024 is 5:4: a 4:3 picture of 1280x960 between bars of 32.
Rect plein_ecran(int l, int h) {
    return l == 1280 && h == 1024 ? Rect{0, 32, 1280, 960} : Rect{0, 0, 0, 0};
}

TEST_F(FenetreGeree, StartsFullScreenWhenAsked) {
    constexpr int frames = 6;
    std::string dossier = essai::dossier_temporaire("fenetre_plein_ecran");
    auto l = essai::lancement("facecube", {{"DISPLAY", serveur->affichage},
                                           {"CUBES_DISPLAY", "window"},
                                           {"CUBES_FULLSCREEN", "1"},
                                           {"CUBES_REFRESH", "2"},
                                           {"CUBES_FRAMES", std::to_string(frames)}});
    Course course(l);
    std::string id = cherche_fenetre(*serveur, "facecube", course);
    ASSERT_FALSE(id.empty());
    Vu vu = regarde(*serveur, id, course, frames, plein_ecran, "facecube", dossier);
    auto r = course.attend();
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(vu.inconnues.empty()) << vu.inconnues[0];
    EXPECT_FALSE(vu.premiere_image.rgb.empty())
        << "frame 0 never seen full screen; seen: " << texte(vu.suite)
        << "window sizes: " << vu.tailles;
    EXPECT_EQ(vu.pixels_faux, 0);
}

// A display number that no server answers.
std::string affichage_absent() {
    for (int n = 150;; ++n) {
        struct stat e;
        if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &e) != 0)
            return ":" + std::to_string(n);
    }
}

struct CasSansServeur {
    const char* nom;
    bool avec_display;
};

class SansServeur : public testing::TestWithParam<CasSansServeur> {};

TEST_P(SansServeur, AWindowAskedForEndsWithOneLineAndStatusOne) {
    std::vector<std::pair<std::string, std::string>> env{{"CUBES_DISPLAY", "window"}};
    if (GetParam().avec_display) env.push_back({"DISPLAY", affichage_absent()});
    auto r = essai::lance(essai::lancement("wirecube", env));
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs.rfind("wirecube: window: cannot open a window", 0), 0u) << r.erreurs;
    EXPECT_EQ(std::count(r.erreurs.begin(), r.erreurs.end(), '\n'), 1) << r.erreurs;
    EXPECT_EQ(r.erreurs.back(), '\n');
    EXPECT_EQ(r.sortie, "");
}

INSTANTIATE_TEST_SUITE_P(Cas, SansServeur,
                         testing::Values(CasSansServeur{"SansDisplay", false},
                                         CasSansServeur{"DisplaySansServeur", true}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(Automatique, GoesOnWhenTheDisplayCannotBeReached) {
    auto r = essai::lance(essai::lancement(
        "wirecube",
        {{"DISPLAY", affichage_absent()}, {"CUBES_FRAMES", "3"}, {"CUBES_REFRESH", "0"}}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreurs, "");
}

} // namespace
