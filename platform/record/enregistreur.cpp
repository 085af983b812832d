#include "platform/enregistreur.h"

namespace pc {
namespace {

bool finit_par(const std::string& s, const std::string& fin) {
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

} // namespace

std::unique_ptr<Enregistreur> cree_enregistreur(const std::string& chemin, std::string& erreur) {
    std::unique_ptr<Enregistreur> e;
    const char* format = "";
    if (finit_par(chemin, ".raw"))
        e = cree_enregistreur_raw(), format = "raw";
    else if (finit_par(chemin, ".png"))
        e = cree_enregistreur_png(), format = "PNG";
    else if (finit_par(chemin, ".gif"))
        e = cree_enregistreur_gif(), format = "GIF";
    else {
        erreur = chemin + ": recordings are .raw, .png or .gif files";
        return nullptr;
    }
    if (!e) erreur = chemin + ": " + format + " recording is not part of this build";
    return e;
}

} // namespace pc
