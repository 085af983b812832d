/*
 * Satisfies the terminal display factory without providing a display.
 */
#include "platform/affichage.h"

namespace pc {

// Null makes ouvre_affichage fail, or go headless when automatic.
std::unique_ptr<Affichage> cree_terminal() { return nullptr; }

} // namespace pc
