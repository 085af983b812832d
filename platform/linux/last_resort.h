// What a program that must end at once (from a signal handler, or with no memory left) may still
// do: async-signal-safe calls only, and nothing that can wait.
#pragma once

#include <cstddef>

namespace pc {

// Writes what the descriptor takes at once, without waiting for a reader that has stopped
// reading (a stuck terminal, a full pipe): the rest is dropped. The descriptor is left
// blocking or not, as it was.
void write_without_waiting(int fd, const char* bytes, std::size_t size);

} // namespace pc
