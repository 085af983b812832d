#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bench/allocations.h"
#include "bench/modes.h"
#include "platform/affichage.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/reglages.h"
#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"

namespace banc {
namespace {

using namespace cubes;
using horloge = std::chrono::steady_clock;

double cpu_secondes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u); // every thread, the display's own included
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Mesure {
    double mur = 0, cpu = 0;
    std::uint64_t allocations = 0;
    std::vector<horloge::time_point> retours; // each return of the retrace wait
};

// The programs' own frame loop, run on the stand-in through a machine that passes every call on
// and notes when each retrace wait returns.
struct EnCours {
    Mesure* mesure = nullptr;
    horloge::time_point debut, fin;
    double cpu_debut = 0;
    std::uint64_t alloc_debut = 0;
    bool commence = false;
    double secondes = 0;
    pc::Machine substitut{};
};
EnCours en_cours;

void termine_mesure() {
    Mesure& m = *en_cours.mesure;
    m.allocations = allocations() - en_cours.alloc_debut;
    m.cpu = cpu_secondes() - en_cours.cpu_debut;
    m.mur = std::chrono::duration<double>(horloge::now() - en_cours.debut).count();
}

void mode_mesure(std::uint16_t ax) {
    if (ax == 0x0003 && en_cours.commence) termine_mesure();
    en_cours.substitut.int10h(ax);
}

std::uint8_t port_mesure(std::uint16_t port) {
    std::uint8_t v = en_cours.substitut.inportb(port);
    if (port == pc::vga_status_port && (v & pc::vertical_retrace_bit))
        en_cours.mesure->retours.push_back(horloge::now());
    return v;
}

// The first poll comes once the tables and the object are ready: the measure starts there, and
// ends after the set time.
bool clavier_mesure() {
    Mesure& m = *en_cours.mesure;
    if (!en_cours.commence) {
        en_cours.commence = true;
        en_cours.debut = horloge::now();
        en_cours.fin = en_cours.debut + std::chrono::duration_cast<horloge::duration>(
                                            std::chrono::duration<double>(en_cours.secondes));
        en_cours.cpu_debut = cpu_secondes();
        en_cours.alloc_debut = allocations();
    }
    return en_cours.substitut.kbhit() || horloge::now() >= en_cours.fin ||
           m.retours.size() >= m.retours.capacity();
}

template <typename Objet> void boucle(void (*dessine_objet)(Objet*), double secondes, Mesure& m) {
    m.retours.reserve(std::size_t(secondes * 1000) + 16);
    en_cours.mesure = &m;
    en_cours.secondes = secondes;
    en_cours.substitut = pc::install_machine({&mode_mesure, &port_mesure, &clavier_mesure});
    demo(dessine_objet);
    pc::install_machine(en_cours.substitut);
}

// The floor of waiting: sleeping on the same refresh grid with nothing else, no stand-in, no
// display and no frame. What the machine charges for waking 70 times a second.
void sommeil(double secondes, Mesure& m) {
    double hz = pc::rafraichissement_vga;
    m.retours.reserve(std::size_t(secondes * hz) + 16);
    auto debut = horloge::now();
    double cpu_debut = cpu_secondes();
    std::uint64_t alloc_debut = allocations();
    for (std::int64_t n = 1; double(n) / hz <= secondes; n++) {
        pc::dort_jusqua(debut + std::chrono::nanoseconds(std::llround(double(n) * 1e9 / hz)));
        m.retours.push_back(horloge::now());
    }
    m.allocations = allocations() - alloc_debut;
    m.cpu = cpu_secondes() - cpu_debut;
    m.mur = std::chrono::duration<double>(horloge::now() - debut).count();
}

} // namespace

int mode_attente(int argc, char** argv) {
    if (argc < 5) return 2;
    std::string programme = argv[2];
    const char* fichier = argv[3];
    double secondes = std::atof(argv[4]);
    Mesure m;
    if (programme == "wirecube")
        boucle(wirecube::dessine_objet, secondes, m);
    else if (programme == "facecube")
        boucle(facecube::dessine_objet, secondes, m);
    else if (programme == "cullcube")
        boucle(cullcube::dessine_objet, secondes, m);
    else if (programme == "sommeil")
        sommeil(secondes, m);
    else
        return 2;

    const char* r = std::getenv("CUBES_REFRESH");
    double hz = r ? std::atof(r) : pc::rafraichissement_vga;
    double periode = hz > 0 ? 1.0 / hz : 0;
    // The first wait starts from the mode switch, not from a retrace: it is not an interval.
    std::vector<double> intervalles, ecarts;
    for (std::size_t i = 2; i < m.retours.size(); i++) {
        double d = std::chrono::duration<double>(m.retours[i] - m.retours[i - 1]).count();
        intervalles.push_back(d);
        ecarts.push_back(std::fabs(d - periode));
    }
    std::sort(ecarts.begin(), ecarts.end());
    double moyenne = 0;
    for (double d : intervalles) moyenne += d;
    if (!intervalles.empty()) moyenne /= double(intervalles.size());
    double p99 =
        ecarts.empty() ? -1 : ecarts[std::min(ecarts.size() - 1, ecarts.size() * 99 / 100)];
    double pire = ecarts.empty() ? -1 : ecarts.back();

    std::FILE* f = std::fopen(fichier, "w");
    if (!f) return 1;
    std::fprintf(f,
                 "images %zu\nmur %.6f\ncpu %.6f\nintervalle_moyen %.9f\necart_p99 %.9f\n"
                 "ecart_max %.9f\nallocations %llu\n",
                 m.retours.size(), m.mur, m.cpu, moyenne, p99, pire,
                 (unsigned long long)m.allocations);
    std::fclose(f);
    return 0;
}

} // namespace banc
