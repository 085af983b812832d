#include "bench/entiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "bench/processus.h"
#include "bench/tableau.h"
#include "platform/reglages.h"

namespace banc {
namespace {

const char* const programmes[] = {"wirecube", "facecube", "cullcube"};
constexpr int images_sans_cadence = 100000;
constexpr double secondes_d_attente = 5;
// The pane the terminal figures are taken in.
constexpr int colonnes_tmux = 160, lignes_tmux = 50;

std::vector<std::string> notes_;

std::string construction() { return dossier_de_la_construction(); }
std::string soi() { return construction() + "/cubes_bench"; }
std::string programme(const char* nom) { return construction() + "/" + nom; }

std::string ms(double secondes, int chiffres_ = 3) {
    return chiffres(secondes * 1e3, chiffres_) + " ms";
}

std::string guillemets(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command in a detached tmux session of its own and waits until the command has
// put its exit status into the file fin.
bool dans_tmux(const std::string& commande, const std::string& fin, double limite) {
    static int n = 0;
    std::string socket = "cubes-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++);
    std::string tmux = "tmux -L " + socket + " -f /dev/null";
    std::string c = commande + "; echo $? >" + guillemets(fin + ".tmp") + "; mv " +
                    guillemets(fin + ".tmp") + " " + guillemets(fin);
    std::string lance = tmux + " new-session -d -x " + std::to_string(colonnes_tmux) + " -y " +
                        std::to_string(lignes_tmux) + " " + guillemets(c) + " >/dev/null 2>&1";
    if (std::system(lance.c_str()) != 0) return false;
    bool ok = false;
    for (double t = 0; t < limite && !ok; t += 0.02) {
        usleep(20000);
        ok = access(fin.c_str(), F_OK) == 0;
    }
    std::system((tmux + " kill-server >/dev/null 2>&1").c_str());
    return ok;
}

bool tmux_present() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

enum class Lieu { aucun, terminal, fenetre };
const char* nom_lieu(Lieu l) {
    return l == Lieu::aucun ? "headless" : l == Lieu::terminal ? "terminal" : "window";
}
const char* valeur_lieu(Lieu l) {
    return l == Lieu::aucun ? "none" : l == Lieu::terminal ? "terminal" : "window";
}

struct Resultat {
    bool ok = false;
    bool absent = false; // the display is not part of this build
    std::string texte;   // what the mode wrote
    std::string pourquoi;
};

// Runs this benchmark in one of its modes on the given display: headless and window directly
// (the window on the X server of our DISPLAY), the terminal inside tmux.
Resultat en_mode(Lieu lieu, const std::vector<std::string>& arguments, const std::string& sortie,
                 double limite) {
    Resultat r;
    std::string dossier = dossier_temporaire();
    Variables env = {{"CUBES_DISPLAY", valeur_lieu(lieu)}};
    if (lieu == Lieu::terminal) {
        if (!tmux_present()) {
            r.pourquoi = "tmux is not installed";
            return r;
        }
        std::string c = "CUBES_DISPLAY=terminal";
        for (const auto& a : arguments) c += " " + (a.rfind("CUBES_", 0) == 0 ? a : guillemets(a));
        c += " 2>" + guillemets(dossier + "/stderr");
        if (!dans_tmux(c, dossier + "/statut", limite)) {
            r.pourquoi = "the run inside tmux did not finish";
            return r;
        }
        Execution e;
        e.statut = std::atoi(lit(dossier + "/statut").c_str());
        e.erreurs = lit(dossier + "/stderr");
        // A program run on a terminal of its own says so there, not on our stderr: the mode
        // tells.
        r.absent = absent_de_la_construction(e) || valeur(lit(sortie), "absent", 0) == 1;
        r.texte = lit(sortie);
        r.ok = e.statut == 0 && !r.texte.empty();
        if (!r.ok && !r.absent)
            r.pourquoi = "exit status " + std::to_string(e.statut) + ": " + e.erreurs;
        return r;
    }
    if (lieu == Lieu::fenetre) {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) {
            r.pourquoi = "no X server (make bench runs one with xvfb-run)";
            return r;
        }
    }
    Commande c;
    c.argv = arguments;
    c.env = env;
    c.limite_secondes = limite;
    Execution e = execute(c);
    r.absent = absent_de_la_construction(e) || valeur(lit(sortie), "absent", 0) == 1;
    r.texte = lit(sortie);
    r.ok = e.statut == 0 && !r.texte.empty();
    if (!r.ok && !r.absent)
        r.pourquoi = "exit status " + std::to_string(e.statut) + ": " + e.erreurs;
    return r;
}

// A display left out of this build is said once, in place of its figures.
bool ligne_si_absent(const Resultat& r, const std::string& figure) {
    if (r.absent) {
        ligne(figure, "not part of this build");
        return true;
    }
    if (!r.ok) {
        std::string p = r.pourquoi;
        if (auto n = p.find('\n'); n != std::string::npos) p.resize(n);
        ligne(figure, "failed", p);
        return true;
    }
    return false;
}

void sans_cadence(double plancher) {
    section("Whole programs, unpaced (CUBES_REFRESH=0), headless, " +
            chiffres(images_sans_cadence, 6) + " frames");
    std::string dossier = dossier_temporaire();
    // A recording whose name says raw but which leads to the null device: the recorder's whole
    // work, without a disk.
    std::string vers_nul = dossier + "/enregistrement.raw";
    std::filesystem::create_symlink("/dev/null", vers_nul);
    for (bool enregistre : {false, true})
        for (const char* p : programmes) {
            Commande c;
            c.argv = {programme(p)};
            c.env = {{"CUBES_DISPLAY", "none"},
                     {"CUBES_REFRESH", "0"},
                     {"CUBES_FRAMES", std::to_string(images_sans_cadence)}};
            if (enregistre) c.env.push_back({"CUBES_RECORD", vers_nul});
            Execution e = execute(c);
            std::string figure =
                std::string(p) + (enregistre ? ", raw recording to /dev/null" : "");
            if (e.statut != 0) {
                ligne(figure, "failed", "exit status " + std::to_string(e.statut));
                continue;
            }
            double par_image = e.secondes / images_sans_cadence;
            ligne(figure, chiffres(1 / par_image) + " frames/s",
                  "floor (" + chiffres(par_image * 1e9) + " ns a frame)",
                  fois(par_image * 1e9 / plancher));
        }
    // The link must still be the only thing there: nothing was written beside it.
    std::size_t n = 0;
    for (auto& f : std::filesystem::directory_iterator(dossier)) n += f.path() != vers_nul;
    if (n > 1 || !std::filesystem::is_symlink(vers_nul))
        notes_.push_back("Warning: the recording to /dev/null left files beside its link.");
}

// strace's count of each system call: the difference between a long and a short run is what the
// frames themselves cost, whatever start-up and shut-down do.
std::map<std::string, double> appels(const Variables& env, int courtes, int longues) {
    std::map<std::string, long> compte[2];
    int n[2] = {courtes, longues};
    for (int i = 0; i < 2; i++) {
        std::string fichier = dossier_temporaire() + "/strace";
        Commande c;
        c.argv = {"/usr/bin/strace", "-f", "-c",    "-U",
                  "name,calls",      "-o", fichier, programme("cullcube")};
        c.env = env;
        c.env.push_back({"CUBES_FRAMES", std::to_string(n[i])});
        if (execute(c).statut != 0) return {};
        std::istringstream in(lit(fichier));
        std::string nom;
        std::string nombre;
        while (in >> nom >> nombre)
            if (nom != "total" && !nombre.empty() && std::isdigit((unsigned char)nombre[0]))
                compte[i][nom] = std::atol(nombre.c_str());
    }
    std::map<std::string, double> par_image;
    for (auto& [nom, longs] : compte[1]) {
        double d = double(longs - compte[0][nom]) / (longues - courtes);
        if (d > 0.005) par_image[nom] = d;
    }
    return par_image;
}

std::string liste(const std::map<std::string, double>& m) {
    if (m.empty()) return "none";
    std::string s;
    for (auto& [nom, n] : m) s += (s.empty() ? "" : ", ") + nom + " " + chiffres(n, 3);
    return s;
}

void appels_systeme() {
    section("System calls per frame (cullcube, headless, strace -f -c, long run minus short run)");
    if (access("/usr/bin/strace", X_OK) != 0) {
        ligne("system calls per frame", "not measured", "strace is not installed");
        return;
    }
    auto sans = appels({{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}}, 1000, 3000);
    ligne("unpaced", liste(sans), "", "", "the keyboard poll only");
    auto avec = appels({{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "1000"}}, 200, 600);
    ligne("paced at 1000 Hz", liste(avec), "", "", "+ the retrace wait");
}

void attente() {
    const double periode = 1 / pc::rafraichissement_vga;
    section("Waiting at " + chiffres(pc::rafraichissement_vga, 5) + " Hz for " +
            chiffres(secondes_d_attente, 1) + " s (in-process frame loop on the stand-in)");
    double cpu_plancher = 0;
    {
        std::string sortie = dossier_temporaire() + "/attente";
        Resultat r = en_mode(Lieu::aucun,
                             {soi(), "--attente", "sommeil", sortie, chiffres(secondes_d_attente)},
                             sortie, 60);
        if (!ligne_si_absent(r, "floor: sleeping alone on the refresh grid")) {
            cpu_plancher = valeur(r.texte, "cpu") / valeur(r.texte, "mur");
            ligne("floor: sleeping alone on the refresh grid: CPU per wall second",
                  chiffres(cpu_plancher * 100, 2) + " % of a core", "", "1.00x");
            ligne("floor: sleeping alone: wake-up interval, p99 (max) deviation",
                  ms(valeur(r.texte, "ecart_p99"), 2) + " (" + ms(valeur(r.texte, "ecart_max"), 2) +
                      ")");
        }
    }
    for (Lieu lieu : {Lieu::aucun, Lieu::terminal, Lieu::fenetre}) {
        for (const char* p : programmes) {
            std::string sortie = dossier_temporaire() + "/attente";
            Resultat r = en_mode(
                lieu, {soi(), "--attente", p, sortie, chiffres(secondes_d_attente)}, sortie, 60);
            std::string figure = std::string(p) + ", " + nom_lieu(lieu);
            if (ligne_si_absent(r, figure + ": waiting")) {
                if (r.absent) break;
                continue;
            }
            double cpu = valeur(r.texte, "cpu") / valeur(r.texte, "mur");
            double moyenne = valeur(r.texte, "intervalle_moyen");
            double images = valeur(r.texte, "images");
            ligne(figure + ": CPU per wall second", chiffres(cpu * 100, 2) + " % of a core",
                  cpu_plancher > 0 ? "floor (sleeping alone)" : "",
                  cpu_plancher > 0 ? fois(cpu / cpu_plancher) : "",
                  lieu == Lieu::aucun ? "< 1 %" : "< 5 %");
            ligne(figure + ": refresh interval, mean", ms(moyenne, 5),
                  "1/70.086 s = " + ms(periode, 5), fois(moyenne / periode));
            ligne(figure + ": refresh interval, p99 (max) deviation",
                  ms(valeur(r.texte, "ecart_p99"), 2) + " (" + ms(valeur(r.texte, "ecart_max"), 2) +
                      ")",
                  "", "", "p99 < 1 ms");
            ligne(figure + ": allocations in the loop",
                  std::to_string(std::llround(valeur(r.texte, "allocations"))) + " in " +
                      std::to_string(std::llround(images)) + " frames",
                  "", "", "0");
        }
    }
}

void octets_terminal() {
    section("Terminal output per frame, over a turn (tmux " + std::to_string(colonnes_tmux) + "x" +
            std::to_string(lignes_tmux) + ")");
    for (const char* p : programmes) {
        std::string sortie = dossier_temporaire() + "/octets";
        // The 360 refreshes before the last (which the restore follows at once) show frames 1
        // to 360 or so: a whole turn, well clear of the set-up.
        Resultat r =
            en_mode(Lieu::terminal, {"CUBES_FRAMES=364", soi(), "--octets", sortie, programme(p)},
                    sortie, 60);
        std::string figure = std::string(p) + ": bytes per frame, mean (max)";
        if (ligne_si_absent(r, figure)) {
            if (r.absent) return;
            continue;
        }
        std::vector<double> rafales;
        std::istringstream in(r.texte);
        std::string cle;
        double v;
        while (in >> cle >> v)
            if (cle == "rafale") rafales.push_back(v);
        if (valeur(r.texte, "statut", 0) != 0) {
            ligne(figure, "failed",
                  "exit status " + std::to_string(int(valeur(r.texte, "statut"))));
            continue;
        }
        if (rafales.size() < 362) {
            ligne(figure, "failed", std::to_string(rafales.size()) + " bursts for 364 refreshes");
            continue;
        }
        std::vector<double> tour(rafales.end() - 361, rafales.end() - 1);
        double somme = 0, pire = 0;
        for (double o : tour) somme += o, pire = std::max(pire, o);
        double moyenne = somme / double(tour.size());
        ligne(figure, chiffres(moyenne, 4) + " B (" + chiffres(pire, 4) + " B)",
              "raw frame, 64,000 B", fois(moyenne / 64000));
    }
}

void demarrage() {
    section("Start-up: exec to the first presented frame (median of 7, unpaced)");
    for (Lieu lieu : {Lieu::aucun, Lieu::terminal, Lieu::fenetre}) {
        std::string valeurs;
        bool absent = false, echec = false;
        std::string pourquoi;
        for (const char* p : programmes) {
            std::string sortie = dossier_temporaire() + "/demarrage";
            Resultat r = en_mode(lieu, {soi(), "--demarrage", sortie, programme(p)}, sortie, 120);
            if (!r.ok) {
                absent = r.absent;
                echec = true;
                pourquoi = r.pourquoi;
                break;
            }
            valeurs +=
                (valeurs.empty() ? "" : " / ") + chiffres(valeur(r.texte, "mediane") * 1e3, 3);
        }
        std::string figure = std::string(nom_lieu(lieu)) + ": wirecube / facecube / cullcube";
        if (absent)
            ligne(figure, "not part of this build");
        else if (echec)
            ligne(figure, "failed", pourquoi.substr(0, pourquoi.find('\n')));
        else
            ligne(figure, valeurs + " ms");
    }
}

} // namespace

void mesure_programmes_entiers(double plancher) {
    sans_cadence(plancher);
    appels_systeme();
    attente();
    octets_terminal();
    demarrage();
    notes_.push_back("The waiting figures come from the programs' own frame loop on the "
                     "stand-in, timing each return of the retrace wait; the terminal ones run in "
                     "a tmux pane of " +
                     std::to_string(colonnes_tmux) + "x" + std::to_string(lignes_tmux) +
                     ", the window ones on Xvfb.");
    notes_.push_back("CPU per wall second counts every thread of the program, not the terminal "
                     "or the X server drawing what it sends.");
}

const std::vector<std::string>& notes() { return notes_; }

} // namespace banc
