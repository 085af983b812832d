// The measuring modes: this benchmark runs itself in them, as a process of its own, on the
// display it measures (headless, inside tmux, under the X server).
#pragma once

namespace bench {

// --waiting PROGRAM FILE SECONDS: drives the stand-in as the frame loop does, with the
// program's own frame work, at the refresh and on the display its environment selects; writes
// CPU per wall second, the retrace intervals and the allocations per frame to FILE.
int waiting_mode(int argc, char** argv);

// --bytes FILE PROGRAM: runs the program on a terminal of its own inside the one we are
// given, passing everything both ways, and writes the bytes of each refresh to FILE.
int bytes_mode(int argc, char** argv);

// --startup FILE PROGRAM: times exec to the first presented frame, several times.
int startup_mode(int argc, char** argv);

} // namespace bench
