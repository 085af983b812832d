// Spends processor time up to a mark, then runs a program in this same process, which keeps the
// time spent: a processor-time limit (ulimit -t) then comes a moment into the program's own run.
// The mark is kept by the profiling timer, which counts the time the way the limit does; on a
// loaded machine that count runs ahead of the process's precise clock.
// Usage: spend_processor_time MILLISECONDS PROGRAM [ARGUMENT...]
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

static volatile sig_atomic_t spent = 0;

static void on_timer(int signal) {
    (void)signal;
    spent = 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: spend_processor_time MILLISECONDS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    long milliseconds = atol(argv[1]);
    signal(SIGPROF, on_timer);
    // Once, not again: the timer would outlive the exec.
    struct itimerval mark = {{0, 0}, {milliseconds / 1000, milliseconds % 1000 * 1000}};
    if (setitimer(ITIMER_PROF, &mark, NULL) != 0) {
        perror("setitimer");
        return 127;
    }
    while (!spent) {
    }
    execv(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}
