// The measuring modes: this benchmark runs itself in them, as a process of its own, on the
// display it measures (headless, inside tmux, under the X server).
#pragma once

namespace bench {

// --waiting PROGRAMME FICHIER SECONDES: drives the stand-in as the frame loop does, with the
// program's own frame work, at the refresh and on the display its environment selects; writes
// CPU per wall second, the retrace intervals and the allocations per frame to FICHIER.
int waiting_mode(int argc, char** argv);

// --octets FICHIER PROGRAMME: runs the program on a terminal of its own inside the one we are
// given, passing everything both ways, and writes the bytes of each refresh to FICHIER.
int bytes_mode(int argc, char** argv);

// --startup FICHIER PROGRAMME: times exec to the first presented frame, several times.
int startup_mode(int argc, char** argv);

} // namespace bench
