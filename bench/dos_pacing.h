// The DOS executables in DOSBox: for each program, the lowest fixed cycles setting at which it
// still presents one frame per refresh over a full turn.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Adds its section to the table, and its notes under it.
void measure_dos_pacing();

} // namespace bench
