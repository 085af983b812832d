// What a program that must end at once (a crash, no memory left, a second ending signal) still
// does: the clean-ups registered here, in the spirit of an at-exit list. Whatever leaves behind
// something that must not stay (a screen in graphics use, a progress line cut short, a temporary
// file) registers its clean-up once, and every path that ends at once runs them all. Everything
// here is async-signal-safe and waits for nothing.
#pragma once

#include <cstddef>

namespace pc {

// Why the program ends at once, as the clean-ups need to know it.
enum class Ending {
    fault,         // a crash in the program or a library: nothing half-made is kept
    out_of_memory, // nothing half-made is kept either
    second_signal, // the user would not wait: what was recorded so far is kept, and said where
};

using CleanUp = void (*)(Ending why);

// Registers a clean-up; registering it again changes nothing. They run in the order registered,
// so the screen's, registered first, is given back before any line is said.
void at_emergency(CleanUp clean_up);
// Runs every clean-up registered.
void clean_up_in_emergency(Ending why);

// The program's name, escaped beforehand (a signal handler cannot), that lines said in an
// emergency begin with; a longer one is cut there.
inline constexpr std::size_t longest_emergency_name = 509;
void name_emergency_lines(const char* name, std::size_t size);
// One line on stderr: the name, ": ", then the pieces (the last ending with its newline).
void say_in_emergency(const char* words, const char* more = "", const char* last = "");

// Writes what the descriptor takes at once, without waiting for a reader that has stopped
// reading (a stuck terminal, a full pipe): the rest is dropped. The descriptor is left
// blocking or not, as it was.
void write_without_waiting(int fd, const char* bytes, std::size_t size);

} // namespace pc
