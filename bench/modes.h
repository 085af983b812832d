// The measuring mode: this benchmark runs itself in it, as a process of its own, on the display
// it measures (headless, inside tmux, under the X server).
#pragma once

namespace bench {

// --waiting PROGRAM FILE SECONDS: drives the stand-in as the frame loop does, with the program's
// own frame work, at the refresh and on the display its environment selects; writes CPU per
// wall second and the retrace intervals to FILE. PROGRAM "sleep" sleeps alone on the grid.
int waiting_mode(int argc, char** argv);

} // namespace bench
