#include "display/virtuel.h"

namespace cubes {

// Set by the start-up initialiser of the display (ecran.cpp), or by whoever draws in-process.
std::uint8_t* virtuel = nullptr;

} // namespace cubes
