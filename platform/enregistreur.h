// A recorder of CUBES_RECORD: receives every presented frame once, in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/reglages.h"

namespace pc {

class Enregistreur {
  public:
    virtual ~Enregistreur() = default;
    // False, with a one-line cause naming the file, when it cannot be created.
    virtual bool ouvre(const std::string& chemin, const Reglages& reglages,
                       std::string& erreur) = 0;
    // One presented frame: 64000 palette indices, 320 a row.
    virtual bool image(const std::uint8_t* pixels, std::string& erreur) = 0;
    // Completes the recording and puts it in place under its own name.
    virtual bool termine(std::string& erreur) = 0;
    // Leaves no partial file behind.
    virtual void abandonne() = 0;
};

// The recorder for the path's extension (.raw, .png, .gif), or null with a cause.
std::unique_ptr<Enregistreur> cree_enregistreur(const std::string& chemin, std::string& erreur);

std::unique_ptr<Enregistreur> cree_enregistreur_raw();
// Null when the format is not part of this build.
std::unique_ptr<Enregistreur> cree_enregistreur_png();
std::unique_ptr<Enregistreur> cree_enregistreur_gif();

} // namespace pc
