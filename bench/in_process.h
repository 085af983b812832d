// The in-process figures: one frame's work of each program against the work its algorithms
// prescribe, and the drawing primitives.
#pragma once

namespace bench {

// ns per frame of each program's frame work and of its prescribed work: wirecube, facecube,
// cullcube.
struct FrameWork {
    double ns[3] = {};
    double prescribed_ns[3] = {};
};

// Said under the table when a frame's work misses its target, in-process or whole: what was
// measured to go beyond the prescribed work, and what was tried against it.
extern const char* const tried_on_frame_work;

// Measures the frame work against the prescribed work, runs the Google Benchmark suite of the
// primitives, and adds their rows to the table.
FrameWork measure_in_process();

} // namespace bench
