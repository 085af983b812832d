// Builds without libpng record no PNG.
#include "platform/enregistreur.h"

namespace pc {

std::unique_ptr<Enregistreur> cree_enregistreur_png() { return nullptr; }

} // namespace pc
