// Runs a built program the way a user would, with a chosen environment and standard input, and
// gathers what it did.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace essai {

struct Lancement {
    std::string programme; // wirecube, facecube, cullcube, or a path
    std::vector<std::string> arguments;
    // Set on top of the caller's environment, from which every CUBES_ setting, DISPLAY and
    // WAYLAND_DISPLAY are removed first; a later entry for a name replaces an earlier one.
    std::vector<std::pair<std::string, std::string>> env;
    std::string entree;          // written to a pipe on standard input, unless sans_entree
    bool sans_entree = true;     // standard input is /dev/null
    double limite_secondes = 60; // killed with SIGKILL after this
    int signal_apres_ms = -1;    // if >= 0, this signal is sent that long after the start
    int signal = 0;
    std::vector<std::pair<int, int>> autres_signaux; // (ms after the start, signal), as above
    // Standard output: a pipe gathered into Resultat::sortie, closed, or open read-only.
    enum class Sortie { tube, fermee, lecture_seule } sortie = Sortie::tube;
};

struct Resultat {
    int statut = -1;     // exit status, or 128 + signal number
    std::string sortie;  // standard output
    std::string erreurs; // standard error
    double secondes = 0; // wall time
    double cpu = 0;      // user + system CPU seconds of the child
    long rss_max_ko = 0; // the child's peak resident memory
};

inline Lancement lancement(std::string programme,
                           std::vector<std::pair<std::string, std::string>> env = {}) {
    Lancement l;
    l.programme = std::move(programme);
    l.env = std::move(env);
    return l;
}

// The path of a program built beside the tests.
std::string chemin_programme(const std::string& nom);
Resultat lance(const Lancement& l);

std::vector<std::uint8_t> lit_fichier(const std::string& chemin);
// The names of the entries of a directory, sorted ("." and ".." left out).
std::vector<std::string> fichiers(const std::string& dossier);
// A fresh empty directory under the build tree for the running test's files.
std::string dossier_temporaire(const std::string& nom);

} // namespace essai
