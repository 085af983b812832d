// Builds without giflib record no GIF.
#include "platform/enregistreur.h"

namespace pc {

std::unique_ptr<Enregistreur> cree_enregistreur_gif() { return nullptr; }

} // namespace pc
