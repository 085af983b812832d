#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bench/modes.h"
#include "platform/common/settings.h"
#include "platform/linux/display/display.h"
#include "platform/linux/machine.h"
#include "platform/pc.h"
#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"

namespace bench {
namespace {

using namespace cubes;
using clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u); // every thread, the display's own included
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Measure {
    double wall_seconds = 0, cpu = 0;
    std::vector<clock::time_point> returns; // each return of the retrace wait
};

// The programs' own frame loop, run on the stand-in through a machine that passes every call on
// and notes when each retrace wait returns.
struct InProgress {
    Measure* measure = nullptr;
    clock::time_point start, end;
    double cpu_start = 0;
    bool begins = false;
    double seconds = 0;
    pc::Machine standin{};
};
InProgress in_progress;

void finish_measure() {
    Measure& m = *in_progress.measure;
    m.cpu = cpu_seconds() - in_progress.cpu_start;
    m.wall_seconds = std::chrono::duration<double>(clock::now() - in_progress.start).count();
}

void measuring_mode(std::uint16_t ax) {
    if (ax == 0x0003 && in_progress.begins) finish_measure();
    in_progress.standin.int10h(ax);
}

std::uint8_t measured_port(std::uint16_t port) {
    std::uint8_t v = in_progress.standin.inportb(port);
    if (port == pc::vga_status_port && (v & pc::vertical_retrace_bit))
        in_progress.measure->returns.push_back(clock::now());
    return v;
}

// The first poll comes once the tables and the object are ready: the measure starts there, and
// ends after the set time.
bool measure_keyboard() {
    Measure& m = *in_progress.measure;
    if (!in_progress.begins) {
        in_progress.begins = true;
        in_progress.start = clock::now();
        in_progress.end =
            in_progress.start + std::chrono::duration_cast<clock::duration>(
                                    std::chrono::duration<double>(in_progress.seconds));
        in_progress.cpu_start = cpu_seconds();
    }
    return in_progress.standin.kbhit() || clock::now() >= in_progress.end ||
           m.returns.size() >= m.returns.capacity();
}

template <typename Object> void loop(void (*dessine_objet)(Object*), double seconds, Measure& m) {
    m.returns.reserve(std::size_t(seconds * 1000) + 16);
    in_progress.measure = &m;
    in_progress.seconds = seconds;
    in_progress.standin = pc::install_machine({&measuring_mode, &measured_port, &measure_keyboard});
    demo(dessine_objet);
    pc::install_machine(in_progress.standin);
}

// The floor of waiting: sleeping on the same refresh grid with nothing else, no stand-in, no
// display and no frame. What the machine charges for waking 70 times a second.
void sleep_(double seconds, Measure& m) {
    double hz = pc::vga_refresh;
    m.returns.reserve(std::size_t(seconds * hz) + 16);
    auto start = clock::now();
    double cpu_start = cpu_seconds();
    for (std::int64_t n = 1; double(n) / hz <= seconds; n++) {
        pc::sleep_until(start + std::chrono::nanoseconds(std::llround(double(n) * 1e9 / hz)));
        m.returns.push_back(clock::now());
    }
    m.cpu = cpu_seconds() - cpu_start;
    m.wall_seconds = std::chrono::duration<double>(clock::now() - start).count();
}

} // namespace

int waiting_mode(int argc, char** argv) {
    if (argc < 5) return 2;
    std::string program = argv[2];
    const char* file = argv[3];
    double seconds = std::atof(argv[4]);
    Measure m;
    if (program == "wirecube")
        loop(wirecube::dessine_objet, seconds, m);
    else if (program == "facecube")
        loop(facecube::dessine_objet, seconds, m);
    else if (program == "cullcube")
        loop(cullcube::dessine_objet, seconds, m);
    else if (program == "sleep")
        sleep_(seconds, m);
    else
        return 2;

    const char* r = std::getenv("CUBES_REFRESH");
    double hz = r ? std::atof(r) : pc::vga_refresh;
    double period = hz > 0 ? 1.0 / hz : 0;
    // The first wait starts from the mode switch, not from a retrace: it is not an interval.
    std::vector<double> intervals, gaps;
    for (std::size_t i = 2; i < m.returns.size(); i++) {
        double d = std::chrono::duration<double>(m.returns[i] - m.returns[i - 1]).count();
        intervals.push_back(d);
        gaps.push_back(std::fabs(d - period));
    }
    std::sort(gaps.begin(), gaps.end());
    double mean = 0;
    for (double d : intervals) mean += d;
    if (!intervals.empty()) mean /= double(intervals.size());
    double p99 = gaps.empty() ? -1 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    double worst = gaps.empty() ? -1 : gaps.back();

    std::FILE* f = std::fopen(file, "w");
    if (!f) return 1;
    std::fprintf(f,
                 "images %zu\nwall %.6f\ncpu %.6f\nmean_interval %.9f\np99_deviation %.9f\n"
                 "max_deviation %.9f\n",
                 m.returns.size(), m.wall_seconds, m.cpu, mean, p99, worst);
    std::fclose(f);
    return 0;
}

} // namespace bench
