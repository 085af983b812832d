// The figures of whole processes: the programs run as a user runs them, and this benchmark
// itself in its waiting mode, each on the display it measures.
#pragma once

#include "bench/in_process.h"

namespace bench {

void measure_whole_programs(const FrameWork& in_process);

} // namespace bench
