// The in-process figures: one frame's work of each program against the work its algorithms
// prescribe, and the drawing primitives.
#pragma once

namespace bench {

// Said under the table when a frame's work misses its target, in-process or whole: what was
// measured to go beyond the prescribed work, and what was tried against it.
extern const char* const tried_on_frame_work;

// Measures the frame work against the prescribed work, runs the Google Benchmark suite of the
// primitives, and adds their rows to the table.
void measure_in_process();

// --frame-work PROGRAM FRAMES: runs PROGRAM's frame work for FRAMES frames, the angle turning as
// in the program, presented to memory of the process's own: the frame work as a process of its
// own, for the whole program to be measured against.
int frame_work_mode(int argc, char** argv);

} // namespace bench
