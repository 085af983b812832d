// Builds without SDL2 have no window display.
#include "platform/affichage.h"

namespace pc {

std::unique_ptr<Affichage> cree_fenetre() {
    return nullptr;
}

} // namespace pc
