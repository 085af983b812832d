// The measuring modes: this benchmark runs itself in them, as a process of its own, on the
// display it measures (headless, inside tmux, under the X server).
#pragma once

namespace banc {

// --attente PROGRAMME FICHIER SECONDES: drives the stand-in as the frame loop does, with the
// program's own frame work, at the refresh and on the display its environment selects; writes
// CPU per wall second, the retrace intervals and the allocations per frame to FICHIER.
int mode_attente(int argc, char** argv);

// --octets FICHIER PROGRAMME: runs the program on a terminal of its own inside the one we are
// given, passing everything both ways, and writes the bytes of each refresh to FICHIER.
int mode_octets(int argc, char** argv);

// --demarrage FICHIER PROGRAMME: times exec to the first presented frame, several times.
int mode_demarrage(int argc, char** argv);

} // namespace banc
