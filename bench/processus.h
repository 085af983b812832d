// Running the built programs, and this benchmark itself in its measuring modes, as whole
// processes: environment, standard streams, wall and CPU time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace banc {

using Variables = std::vector<std::pair<std::string, std::string>>;

struct Commande {
    std::vector<std::string> argv; // argv[0] is the path
    Variables env;                 // on top of ours, from which every CUBES_ setting is removed
    std::string entree = "/dev/null";
    std::string sortie = "/dev/null";
    double limite_secondes = 120; // killed after this
};

struct Execution {
    int statut = -1;     // exit status, or 128 + signal number
    double secondes = 0; // wall
    double cpu = 0;      // user + system of the child
    std::string erreurs; // its standard error
};

Execution execute(const Commande& c);

// The environment a child gets: ours without CUBES_ settings, then env on top.
std::vector<std::string> environnement(const Variables& env);

// The line a program says when the display asked for was left out of this build.
bool absent_de_la_construction(const Execution& e);

std::string dossier_de_la_construction(); // where the programs and this benchmark are
std::string dossier_temporaire();         // a fresh one, removed at exit
std::string lit(const std::string& chemin);
// key value lines, as the measuring modes write them
double valeur(const std::string& texte, const std::string& cle, double defaut = -1);

} // namespace banc
