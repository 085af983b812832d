// make bench: every figure of the programs in one table, each against the reference it is
// judged by, measured in the same run so that the ratios hold on a busy machine.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/en_processus.h"
#include "bench/entiers.h"
#include "bench/modes.h"
#include "bench/tableau.h"

extern char** environ;

namespace {

std::string modele_de_processeur() {
    std::ifstream f("/proc/cpuinfo");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("model name", 0) == 0) return l.substr(l.find(':') + 2);
    return "unknown CPU";
}

// The user's own settings would change what is measured.
void oublie_les_reglages() {
    for (bool encore = true; encore;) {
        encore = false;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "CUBES_", 6) == 0) {
                std::string nom(*e, std::strchr(*e, '=') - *e);
                unsetenv(nom.c_str());
                encore = true;
                break;
            }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string mode = argv[1];
        if (mode == "--attente") return banc::mode_attente(argc, argv);
        if (mode == "--octets") return banc::mode_octets(argc, argv);
        if (mode == "--demarrage") return banc::mode_demarrage(argc, argv);
        if (mode == "--en-processus") {
            banc::mesure_en_processus();
            banc::imprime();
            return 0;
        }
        std::fprintf(stderr, "cubes_bench: unknown mode %s\n", argv[1]);
        return 2;
    }
    oublie_les_reglages();
    std::time_t t = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&t));
    std::fprintf(stderr, "cubes_bench: measuring (about a minute and a half)...\n");

    double plancher = banc::mesure_en_processus();
    banc::mesure_programmes_entiers(plancher);

    std::printf("Measured %s on %u cores, %s.\n\n", date, std::thread::hardware_concurrency(),
                modele_de_processeur().c_str());
    banc::imprime();
    for (const auto& n : banc::notes()) std::printf("\n%s", n.c_str());
    std::printf("\n");
    return 0;
}
