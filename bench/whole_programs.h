// The figures of whole processes: the programs run as a user runs them, and this benchmark
// itself in its waiting mode, each on the display it measures.
#pragma once

#include <string>

namespace bench {

void measure_whole_programs();

// A fresh directory for one measure's files; all of them go when the benchmark ends.
std::string scratch();

} // namespace bench
