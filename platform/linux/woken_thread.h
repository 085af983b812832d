// A thread of the stand-in's own that waits in poll() on what it watches and on its wake pipe,
// and ends once a byte is written there. It takes no signal: those (the ones that end the run,
// job control's) stay with the thread that runs the frame loop.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pc {

struct WokenThread {
    // Made once and kept, never destroyed while it runs: a thread object still running at the
    // exit would end the program with an error, whichever way the exit comes.
    std::thread* thread = nullptr;
    int wake[2] = {-1, -1}; // wake[0] polled by the thread; wake[1] written once to end it

    // False, and no thread, when the wake pipe cannot be made.
    template <typename Body> bool start(Body body) {
        if (pipe2(wake, O_CLOEXEC) != 0) return false;
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        thread = new std::thread(std::move(body));
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return true;
    }

    // Ends the thread and waits for it; the pipe is closed.
    void stop() {
        if (thread) {
            char end = 0;
            ssize_t ignore = write(wake[1], &end, 1);
            (void)ignore;
            thread->join();
            delete thread;
            thread = nullptr;
        }
        for (int& fd : wake) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
};

} // namespace pc
