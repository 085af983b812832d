// The headless display: shows nothing and has no keys; the run ends through the keyboard poll's
// other sources (CUBES_FRAMES, redirected input, a signal).
#include "platform/affichage.h"

namespace pc {
namespace {

class AffichageAucun final : public Affichage {
  public:
    bool ouvre(const Reglages&, const char*, std::string&) override { return true; }
    bool montre(const std::uint8_t*, std::string&) override { return true; }
    bool touche() override { return false; }
    void ferme() override {}
};

} // namespace

std::unique_ptr<Affichage> cree_affichage_aucun() { return std::make_unique<AffichageAucun>(); }

} // namespace pc
