// The figures of the programs as whole processes: unpaced speed, system calls, waiting at the
// VGA's refresh on each display, terminal output, start-up.
#pragma once

#include <string>
#include <vector>

namespace bench {

// floor: the in-process fill-and-copy floor, in ns per frame.
void measure_whole_programs(double floor_value);

// What the reader of the table needs to know about how it was measured.
const std::vector<std::string>& notes();

} // namespace bench
