// make bench: every figure of the programs in one table, each against the reference it is
// judged by, measured in the same run so that the ratios hold on a busy machine. The table is
// Markdown (bench/run.sh keeps it as docs/benchmarks.md); a figure that misses its target says
// so. The status: 0 when every figure was measured and met its target, 3 when every figure was
// measured but some missed, 1 when a figure could not be measured (bench::finish).
// Usage: cubes_bench [--missed FILE] [--dos | --in-process], or one of the measuring modes it runs
// itself in (--waiting, --prescribed, --frame-work); with --missed, the missed targets are
// appended to FILE, one a line, for bench/run.sh to list last.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "bench/dos_pacing.h"
#include "bench/in_process.h"
#include "bench/modes.h"
#include "bench/prescribed.h"
#include "bench/table.h"
#include "bench/whole_programs.h"

extern char** environ;

namespace {

std::string cpu_model() {
    std::ifstream f("/proc/cpuinfo");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("model name", 0) == 0) return l.substr(l.find(':') + 2);
    return "unknown CPU";
}

// The user's own settings would change what is measured.
void forget_settings() {
    for (bool again = true; again;) {
        again = false;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "CUBES_", 6) == 0) {
                std::string name(*e, std::strchr(*e, '=') - *e);
                unsetenv(name.c_str());
                again = true;
                break;
            }
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* missed_file = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--missed") == 0) {
        missed_file = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc > 1) {
        std::string mode = argv[1];
        if (mode == "--waiting") return bench::waiting_mode(argc, argv);
        if (mode == "--prescribed") return bench::prescribed_mode(argc, argv);
        if (mode == "--frame-work") return bench::frame_work_mode(argc, argv);
        if (mode == "--dos") {
            forget_settings();
            bench::measure_dos_pacing();
            bench::print();
            return bench::finish(missed_file);
        }
        if (mode == "--in-process") {
            bench::measure_in_process();
            bench::print();
            return bench::finish(missed_file);
        }
        std::fprintf(stderr, "cubes_bench: unknown mode %s\n", argv[1]);
        return 2;
    }
    forget_settings();
    std::time_t t = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&t));
    std::fprintf(stderr, "cubes_bench: measuring (about four minutes)...\n");

    bench::measure_in_process();
    bench::measure_whole_programs();
    bench::measure_dos_pacing();

    std::printf(
        "# Benchmarks\n\n"
        "The project's measured figures, written by `make bench`, which measures everything "
        "below in one run (about four minutes), each figure against a reference measured in the "
        "same run, so that the ratios hold on a noisy machine: each program's frame work against "
        "the work its algorithms prescribe (the clear and the present, the span table's resets, "
        "every pixel it writes, replayed as plain stores), whole processes against that work and "
        "against the same frame work run by a process of its own, start-up against a trivial C "
        "program, waiting against sleeping alone on the same 70 Hz grid. The frame work and the "
        "prescribed work are reported without a target: the speed goals are the DOS cycles, what "
        "a period PC feels. A figure measured in rounds gives their spread, the width of their "
        "middle half (the third quartile less the first) in its own unit; `make bench` lists "
        "under the table each one that got worse than in the table it replaces by more than "
        "that spread (a figure new to the table is not compared). A figure that misses its "
        "target says so, and is listed again at the end; `make bench` ends with status 0 when it "
        "measured every figure, and `BENCH_STRICT=1 make bench` ends with status 1 when a target "
        "is missed. Benchmarks are not tests: nothing in `make test` times "
        "anything.\n\nMeasured %s on %u cores, %s.\n\n",
        date, std::thread::hardware_concurrency(), cpu_model().c_str());
    bench::print();
    return bench::finish(missed_file);
}
