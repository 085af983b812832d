// The settings parser with any bytes as the values of the CUBES_ variables: the first byte says
// which are set, the rest gives their values one after another, split at zero bytes (which an
// environment value cannot hold). It takes exactly the documented values and refuses anything
// else with one printable line that names a setting it refuses.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/reglages.h"
#include "tests/support/oracle.h"

namespace {

using essai::noms_reglages;
auto& valeurs = essai::valeurs_reglages;
constexpr auto lire = essai::lire_reglage;

[[noreturn]] void echec(const char* quoi, const std::string& erreur) {
    std::fprintf(stderr, "%s: %s\n", quoi, erreur.c_str());
    for (const auto& [nom, v] : valeurs)
        std::fprintf(stderr, "  %s='%s'\n", nom.c_str(), v.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    valeurs.clear();
    if (taille == 0) return 0;
    unsigned choix = donnees[0];
    std::size_t i = 1;
    for (int k = 0; k < 6; k++) {
        if (!(choix & (1u << k))) continue;
        std::string v;
        while (i < taille && donnees[i] != 0) v += char(donnees[i++]);
        ++i;
        valeurs[noms_reglages[k]] = v;
    }
    pc::Reglages r;
    std::string erreur;
    bool ok = pc::lit_reglages(lire, r, erreur);
    bool attendu = true;
    for (const auto& [nom, v] : valeurs) attendu = attendu && essai::reglage_acceptable(nom, v);
    if (ok != attendu) echec(ok ? "accepted" : "refused", erreur);
    if (ok) return 0;
    for (unsigned char c : erreur)
        if (c < 0x20 || c >= 0x7f) echec("unprintable message", erreur);
    auto egal = erreur.find('=');
    if (egal == std::string::npos || !valeurs.count(erreur.substr(0, egal)) ||
        essai::reglage_acceptable(erreur.substr(0, egal), valeurs[erreur.substr(0, egal)]))
        echec("message names no refused setting", erreur);
    return 0;
}
