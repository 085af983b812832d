// Spends processor time up to a mark, then runs a program in this same process, which keeps the
// time spent: a processor-time limit (ulimit -t) then comes a moment into the program's own run.
// Usage: spend_processor_time MILLISECONDS PROGRAM [ARGUMENT...]
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: spend_processor_time MILLISECONDS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    long long mark = atoll(argv[1]) * 1000000LL;
    struct timespec t;
    do clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    while (t.tv_sec * 1000000000LL + t.tv_nsec < mark);
    execv(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}
