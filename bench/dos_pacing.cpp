#include "bench/dos_pacing.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/table.h"
#include "bench/whole_programs.h"
#include "platform/common/settings.h"
#include "tests/support/run.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

const char* const programs[] = {"wirecube", "facecube", "cullcube"};
constexpr int turn = 360;
// The timer's input clock, which PACE.COM counts.
constexpr double timer_hz = 1193182;
// The search: cycles at which every program is expected to miss, and to hold, and the step at
// which it stops.
constexpr int lowest_tried = 1000, highest_tried = 66000, resolution = 100;
constexpr double seconds_limit = 120;
// What each program must hold 70 Hz at (wirecube, facecube, cullcube): the frame's clear and
// present by doublewords and its drawing at what the algorithms prescribe.
constexpr int target_cycles[] = {3000, 5000, 3500};

// A cycles figure, whole and thousands apart.
std::string whole(int cycles) { return digits(cycles, int(std::to_string(cycles).size())); }

std::string upper(std::string s) {
    for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

// One run of a program at a cycles setting, under PACE.COM.
struct Run {
    int cycles = 0;
    bool done = false;  // PACE.COM wrote its file with the turn's polls
    int late = 0;       // frames of the turn not presented on the refresh after the last
    double mean_ms = 0; // the mean time from one present to the next over the turn
    std::string why;    // when not done
};

// The keyboard polls of the run: the first comes before frame 0, each other one just after a
// present. A turn from frame 1 to frame 360 spans polls 1 to 361; a frame is on time when its
// present comes one refresh after the one before.
void read_polls(const std::string& path, Run& r) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(f), {}};
    if (b.size() < 2) {
        r.why = "PACE.COM wrote nothing";
        return;
    }
    std::size_t n = std::size_t(b[0] | b[1] << 8);
    if (n < turn + 2 || b.size() < 2 + 4 * n) {
        r.why = "the program polled the keyboard " + std::to_string(n) + " times";
        return;
    }
    auto time = [&](std::size_t i) {
        const unsigned char* p = &b[2 + 4 * i];
        return std::uint32_t(p[0] | p[1] << 8) | std::uint32_t(p[2] | p[3] << 8) << 16;
    };
    double refresh = timer_hz / pc::vga_refresh;
    double sum = 0;
    for (std::size_t i = 1; i <= turn; ++i) {
        double counts = double(std::uint32_t(time(i + 1) - time(i)));
        sum += counts;
        if (counts < 0.5 * refresh || counts > 1.5 * refresh) ++r.late;
    }
    r.mean_ms = sum / turn / timer_hz * 1e3;
    r.done = true;
}

struct Started {
    pid_t pid = -1;
    std::string drive;
    std::chrono::steady_clock::time_point start;
};

// DOSBox with the project's settings and a fixed cycles figure, running the program under
// PACE.COM for a turn and two frames, then leaving.
Started start(const std::string& dos_dir, const std::string& source_dir, const char* program,
              int cycles) {
    Started s;
    s.drive = scratch();
    std::string name = upper(program);
    fs::copy_file(dos_dir + "/" + name + ".EXE", s.drive + "/" + name + ".EXE");
    fs::copy_file(dos_dir + "/PACE.COM", s.drive + "/PACE.COM");
    std::ofstream(s.drive + "/cycles.conf")
        << "[cpu]\ncycles=fixed " << cycles << "\n[render]\nscaler=none\naspect=false\n";
    std::ofstream(s.drive + "/RUN.BAT", std::ios::binary)
        << "@ECHO OFF\r\nSET CUBES_FRAMES=" << turn + 2 << "\r\nPACE C:\\POLLS.DAT C:\\" << name
        << ".EXE\r\nEXIT\r\n";
    std::vector<std::string> argv = {"dosbox",
                                     "-conf",
                                     source_dir + "/tools/dosbox.conf",
                                     "-conf",
                                     s.drive + "/cycles.conf",
                                     "-c",
                                     "mount c \"" + s.drive + "\"",
                                     "-c",
                                     "c:",
                                     "-c",
                                     "RUN.BAT"};
    // DOSBox writes its own settings file under HOME on a first run: keep it in the drive.
    support::Launch l;
    l.env = {{"HOME", s.drive},
             {"DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""},
             {"SDL_VIDEODRIVER", "x11"},
             {"SDL_AUDIODRIVER", "dummy"}};
    std::vector<std::string> env = support::environment(l);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    s.start = std::chrono::steady_clock::now();
    s.pid = fork();
    if (s.pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return s;
}

Run finish(Started& s, int cycles) {
    Run r;
    r.cycles = cycles;
    if (s.pid < 0) {
        r.why = "fork failed";
        return r;
    }
    int status = 0;
    for (;;) {
        if (waitpid(s.pid, &status, WNOHANG) == s.pid) break;
        if (std::chrono::steady_clock::now() - s.start >
            std::chrono::duration<double>(seconds_limit)) {
            kill(s.pid, SIGKILL);
            waitpid(s.pid, &status, 0);
            r.why = "DOSBox still running after " + digits(seconds_limit) + " s";
            return r;
        }
        usleep(20000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.why = "DOSBox ended with status " + std::to_string(status);
        return r;
    }
    read_polls(s.drive + "/POLLS.DAT", r);
    return r;
}

// The three programs at once, each at its own cycles, as DOSBox runs them in emulated time
// whatever else the machine is doing.
std::vector<Run> runs(const std::string& dos_dir, const std::string& source_dir,
                      const std::vector<int>& cycles) {
    std::vector<Started> started;
    for (std::size_t i = 0; i < cycles.size(); ++i)
        started.push_back(cycles[i] ? start(dos_dir, source_dir, programs[i], cycles[i])
                                    : Started{});
    std::vector<Run> r(cycles.size());
    for (std::size_t i = 0; i < cycles.size(); ++i)
        if (cycles[i]) r[i] = finish(started[i], cycles[i]);
    return r;
}

bool on_path(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string late_text(const Run& r) {
    return std::to_string(r.late) + " of " + std::to_string(turn) + " frames late";
}

} // namespace

void measure_dos_pacing() {
    section("DOS in DOSBox (core=normal): the lowest fixed cycles presenting one frame per "
            "refresh (" +
            digits(pc::vga_refresh, 5) + " Hz) over a full turn");
    std::string dos_dir = CUBES_DOS_DIR;
    std::string why;
    const char* d = std::getenv("DISPLAY");
    if (!on_path("dosbox"))
        why = "dosbox is not installed (tools/deps.sh bench installs it)";
    else if (!d || !*d)
        why = "no X server (make bench runs one with xvfb-run)";
    else if (!fs::exists(dos_dir + "/PACE.COM") || !fs::exists(dos_dir + "/CULLCUBE.EXE"))
        why = "the DOS executables are not built (make bench builds them: the dos-bench build preset)";
    if (!why.empty()) {
        for (const char* p : programs) not_measured(p, why);
        return;
    }

    // Bisection, the three programs side by side: each keeps the highest cycles seen to miss
    // and the lowest seen to hold, the highest first checked to hold.
    std::size_t n = std::size(programs);
    std::vector<int> low(n, lowest_tried), high(n, highest_tried);
    std::vector<Run> held(n), missed(n);
    std::vector<std::string> failure(n);
    std::vector<Run> first = runs(dos_dir, CUBES_SOURCE_DIR, std::vector<int>(n, highest_tried));
    for (std::size_t i = 0; i < n; ++i) {
        if (!first[i].done)
            failure[i] = first[i].why;
        else if (first[i].late > 0)
            failure[i] =
                "not held even at " + whole(highest_tried) + " cycles: " + late_text(first[i]);
        held[i] = first[i];
    }
    for (;;) {
        std::vector<int> cycles(n, 0);
        bool any = false;
        for (std::size_t i = 0; i < n; ++i)
            if (failure[i].empty() && high[i] - low[i] > resolution) {
                cycles[i] = (low[i] + high[i]) / 2 / resolution * resolution;
                if (cycles[i] <= low[i]) cycles[i] = low[i] + resolution;
                any = true;
            }
        if (!any) break;
        std::vector<Run> r = runs(dos_dir, CUBES_SOURCE_DIR, cycles);
        for (std::size_t i = 0; i < n; ++i) {
            if (!cycles[i]) continue;
            if (!r[i].done) {
                failure[i] = "at " + whole(cycles[i]) + " cycles: " + r[i].why;
            } else if (r[i].late == 0) {
                high[i] = cycles[i];
                held[i] = r[i];
            } else {
                low[i] = cycles[i];
                missed[i] = r[i];
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!failure[i].empty()) {
            not_measured(programs[i], failure[i], "failed");
            continue;
        }
        std::string against = "a frame every " + digits(held[i].mean_ms, 4) + " ms there";
        if (missed[i].cycles)
            against += "; at " + whole(missed[i].cycles) + ": " + late_text(missed[i]);
        else
            against += "; " + whole(lowest_tried) + " or fewer not tried";
        judged(programs[i], whole(high[i]) + " cycles", against, "",
               "<= " + whole(target_cycles[i]) + " cycles", high[i] <= target_cycles[i]);
    }
    note("The DOS figures are in DOSBox's emulated time, so the load of the machine does not "
         "change them: each program runs for a turn and two frames under bench/dos/pace.asm, "
         "which times every keyboard poll (one a frame, just after its present) with the "
         "timer's channel 0; a frame is late when its present does not come one refresh after "
         "the one before. Fixed cycles are the instructions DOSBox's normal core runs in a "
         "millisecond, each repetition of a string instruction counted as one, whatever each "
         "would cost on a real processor (docs/dos.md estimates that); found to " +
         digits(resolution, 3) + " cycles by bisection.");
}

} // namespace bench
