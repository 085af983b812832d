// Redirected standard input as the keyboard: data waiting is a keystroke, left unread. A thread
// of its own sleeps until data arrives and raises a flag, so that the keyboard poll of every
// frame costs no system call whatever standard input is.
#pragma once

namespace pc {

// Starts watching standard input (a pipe, a socket, a terminal, a file); nothing to watch when it
// is a device that never holds data (/dev/null) or is closed.
void start_input_watch();
// True once data waits on standard input; it stays waiting, since nothing reads it.
bool input_waiting();
// Ends the watch and its thread.
void stop_input_watch();

} // namespace pc
