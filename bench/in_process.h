// The in-process figures: one frame's work of each program against the work its algorithms
// prescribe, and the drawing primitives.
#pragma once

namespace bench {

// ns per frame of each program's frame work: wirecube, facecube, cullcube.
struct FrameWork {
    double ns[3] = {};
};

// Runs the Google Benchmark suite and adds its rows to the table.
FrameWork measure_in_process();

} // namespace bench
