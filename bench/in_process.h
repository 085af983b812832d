// The in-process figures: one frame's work of each program against the work its algorithms
// prescribe, and the drawing primitives.
#pragma once

namespace bench {

// Measures the frame work against the prescribed work, runs the Google Benchmark suite of the
// primitives, and adds their rows to the table, and what was tried on the frame work in a table
// of its own.
void measure_in_process();

// --frame-work PROGRAM FRAMES: runs PROGRAM's frame work for FRAMES frames, the angle turning as
// in the program, presented to memory of the process's own: the frame work as a process of its
// own, for the whole program to be measured against.
int frame_work_mode(int argc, char** argv);

} // namespace bench
