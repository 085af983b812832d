// Every presented frame as its 64000 palette indices, one after another.
#include "platform/enregistreur.h"
#include "platform/sortie_fichier.h"

namespace pc {
namespace {

constexpr std::size_t taille_image = 64000;

class EnregistreurRaw final : public Enregistreur {
  public:
    bool ouvre(const std::string& chemin, const Reglages&, std::string& erreur) override {
        return sortie_.ouvre(chemin, erreur);
    }
    bool image(const std::uint8_t* pixels, std::string& erreur) override {
        return sortie_.ecrit(pixels, taille_image, erreur);
    }
    bool termine(std::string& erreur) override { return sortie_.termine(erreur); }
    void abandonne() override { sortie_.abandonne(); }

  private:
    SortieFichier sortie_;
};

} // namespace

std::unique_ptr<Enregistreur> cree_enregistreur_raw() {
    return std::make_unique<EnregistreurRaw>();
}

} // namespace pc
