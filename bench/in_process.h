// The in-process figures: one frame's work of each program against the fill-and-copy floor,
// and the drawing primitives.
#pragma once

namespace bench {

// Runs the Google Benchmark suite, adds its rows to the table and returns the floor, in ns per
// frame.
double measure_in_process();

} // namespace bench
