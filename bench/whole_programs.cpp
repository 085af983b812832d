#include "bench/whole_programs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "bench/prescribed.h"
#include "bench/table.h"
#include "platform/common/settings.h"
#include "tests/support/run.h"

namespace bench {
namespace {
std::string scratch_root;
void remove_scratch() {
    std::error_code e;
    std::filesystem::remove_all(scratch_root, e);
}
} // namespace

std::string scratch() {
    if (scratch_root.empty()) {
        char model[] = "/tmp/cubes-bench-XXXXXX";
        if (!mkdtemp(model)) throw std::runtime_error("cannot make a directory under /tmp");
        scratch_root = model;
        std::atexit(remove_scratch);
    }
    static int n = 0;
    std::string d = scratch_root + "/" + std::to_string(n++);
    std::filesystem::create_directories(d);
    return d;
}

namespace {

constexpr int frames_unpaced = 100000;
constexpr double seconds_of_waiting = 5;
constexpr int tmux_columns = 160, tmux_rows = 50;

std::string itself() { return support::program_path("cubes_bench"); }

std::string read_text(const std::string& path) {
    std::ifstream f(path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The value of a "key value" line, as the waiting mode writes them.
double value(const std::string& text, const std::string& key, double fallback = -1) {
    std::istringstream in(text);
    std::string k;
    double v;
    while (in >> k >> v)
        if (k == key) return v;
    return fallback;
}

std::string ms(double seconds, int significant = 3) {
    return digits(seconds * 1e3, significant) + " ms";
}

bool not_in_build(const std::string& errors) {
    return errors.find("not part of this build") != std::string::npos;
}

std::string first_line(std::string s) {
    if (auto n = s.find('\n'); n != std::string::npos) s.resize(n);
    return s;
}

struct Input {
    const char* name;
    bool pipe;
    bool file;
};
constexpr Input inputs[] = {
    {"/dev/null", false, false}, {"an empty pipe", true, false}, {"an empty file", false, true}};

support::Launch with_input(support::Launch l, const Input& in, const std::string& directory) {
    if (in.pipe) l.no_input = false;
    if (in.file) {
        l.input_file = directory + "/empty.txt";
        std::ofstream(l.input_file).flush();
    }
    return l;
}

support::Launch unpaced_run(const char* program) {
    return support::launch(program, {{"CUBES_DISPLAY", "none"},
                                     {"CUBES_REFRESH", "0"},
                                     {"CUBES_FRAMES", std::to_string(frames_unpaced)}});
}

// Runs f with this process, and so the processes it starts, held to the processor it is on.
template <typename F> void on_one_processor(F f) {
    cpu_set_t all, one;
    int here = sched_getcpu();
    bool held = here >= 0 && sched_getaffinity(0, sizeof all, &all) == 0;
    if (held) {
        CPU_ZERO(&one);
        CPU_SET(here, &one);
        held = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    f();
    if (held) sched_setaffinity(0, sizeof all, &all);
}

// A whole program against the reference it is judged by, each a process run for the same
// frames: the two run one after the other in each round, in alternating order, so that both see
// the same machine, held to the processor this benchmark is on and timed by the processor time
// they take, so that another program on the machine, or a slower processor, weighs on both alike.
// A reference that prepares prints "preparation S", the processor seconds it spent before its
// first frame, which is left out of its time. Medians of ns a frame, and of the rounds' ratios;
// and the best run of each, and their ratio; and how the rounds of each spread.
struct Pair {
    double program_ns = 0, reference_ns = 0, ratio = 0;
    double best_program_ns = 0, best_reference_ns = 0, best_ratio = 0;
    double program_spread = 0, reference_spread = 0;
    std::string failure; // empty when every run ended well
};

Pair in_turn(const support::Launch& program, const support::Launch& reference, bool prepares,
             int rounds) {
    std::vector<double> whole, other, ratios;
    Pair pair;
    auto failed = [&](const std::string& why) {
        if (pair.failure.empty()) pair.failure = why;
    };
    auto status = [](const support::Result& run) {
        return "exit status " + std::to_string(run.exit_status);
    };
    for (int r = 0; r < rounds && pair.failure.empty(); r++) {
        double w = 0, f = 0;
        on_one_processor([&] {
            for (int k = 0; k < 2; k++) {
                if ((k + r) % 2 == 0) {
                    auto run = support::run(program);
                    if (run.exit_status != 0) failed(program.program + ": " + status(run));
                    w = run.cpu;
                } else {
                    auto run = support::run(reference);
                    double preparation = prepares ? value(run.output, "preparation") : 0;
                    std::string who = "cubes_bench " + reference.arguments.at(0);
                    if (run.exit_status != 0) failed(who + ": " + status(run));
                    if (preparation < 0) failed(who + ": no preparation reported");
                    f = run.cpu - preparation;
                }
            }
        });
        whole.push_back(w / frames_unpaced * 1e9);
        other.push_back(f / frames_unpaced * 1e9);
        ratios.push_back(w / f);
    }
    if (pair.failure.empty()) {
        pair.program_ns = median(whole);
        pair.reference_ns = median(other);
        pair.ratio = median(ratios);
        pair.best_program_ns = *std::min_element(whole.begin(), whole.end());
        pair.best_reference_ns = *std::min_element(other.begin(), other.end());
        pair.best_ratio = pair.best_program_ns / pair.best_reference_ns;
        pair.program_spread = spread(whole);
        pair.reference_spread = spread(other);
    }
    return pair;
}

constexpr int rounds_whole = 7, rounds_unpaced = 7;

Value ns_a_frame(double ns, double spread_ns) {
    return {digits(ns) + " ns a frame", digits(spread_ns) + " ns a frame"};
}

support::Launch of_this_benchmark(std::vector<std::string> arguments) {
    auto l = support::launch(itself());
    l.arguments = std::move(arguments);
    return l;
}

const std::string tried_unpaced =
    "Whole programs unpaced: the stand-in's own share of a run is about 0.6 % of its samples "
    "(perf record, cullcube, 200,000 frames: the present's retrace read, the headless show, the "
    "keyboard poll), with no system call a frame whatever standard input is; the keyboard poll "
    "reads a flag that a thread sleeping in poll() (inotify for a file) raises. The rest of a "
    "whole run is its start-up (some 4 ms, against some 300 ms of frames) and the spread of the "
    "rounds on a shared machine. That spread has two levels here: the same run of facecube took "
    "0.37 to 0.39 s or 0.50 to 0.55 s of processor time, whichever its standard input, so that a "
    "median of the rounds' ratios read 1.28 and 1.29 for an empty file in two of five runs of "
    "this table, with the inputs interleaved alone showing no difference. The best run of each, "
    "which a slow spell can only leave out, is the figure.";

const char* const tried_waiting =
    "Paced CPU: sleeping alone costs some 30 us of CPU a wake-up on this machine, the "
    "programs some 25 us more a frame, about the same for the three programs though their frame "
    "work differs by 3 us warm: it is the clear and the present of 64,000 bytes each and the "
    "code, all cold after 14 ms asleep, and not the stand-in, whose path from the wake-up to the "
    "present is one clock read, the sleep and a virtual call to the display; perf shows no "
    "stand-in function above 0.2 %. Left as it is: what remains is the frame's own work, cold.";

// The programs whole, stand-in and all, against the same frame work run by a process of this
// benchmark's own, with each kind of standard input the keyboard poll may meet.
void unpaced() {
    section("Whole programs against their frame work, unpaced (CUBES_REFRESH=0), headless, " +
            digits(frames_unpaced, 6) + " frames, processor time, the best of " +
            std::to_string(rounds_unpaced) + " runs of each, in turn");
    std::string directory = scratch();
    for (int p = 0; p < 3; p++) {
        auto frame_work =
            of_this_benchmark({"--frame-work", programs[p], std::to_string(frames_unpaced)});
        bool reference_shown = false;
        for (const Input& in : inputs) {
            std::string figure = std::string(programs[p]) + ", standard input on " + in.name;
            Pair m = in_turn(with_input(unpaced_run(programs[p]), in, directory), frame_work, false,
                             rounds_unpaced);
            if (!m.failure.empty()) {
                not_measured(figure, m.failure, "failed");
                continue;
            }
            if (!reference_shown)
                row(std::string(programs[p]) + "'s frame work, run by a process of its own",
                    ns_a_frame(m.best_reference_ns, m.reference_spread));
            reference_shown = true;
            judged(figure, ns_a_frame(m.best_program_ns, m.program_spread),
                   "its frame work, whole process; the best runs' ratio", m.best_ratio, 1.1,
                   tried_unpaced);
        }
    }
}

// The programs whole against their prescribed work replayed by a process of its own. The
// replay's process gathers its work first, drawing a turn as the program would: that time, which
// it reports, is left out.
void against_prescribed() {
    section("Whole programs against their prescribed work, unpaced (CUBES_REFRESH=0), headless, " +
            digits(frames_unpaced, 6) + " frames, processor time, median of " +
            std::to_string(rounds_whole) + " rounds of one run of each, in turn");
    for (int p = 0; p < 3; p++) {
        auto replay =
            of_this_benchmark({"--prescribed", programs[p], std::to_string(frames_unpaced)});
        Pair m = in_turn(unpaced_run(programs[p]), replay, true, rounds_whole);
        std::string figure = std::string(programs[p]) + ", whole process";
        if (!m.failure.empty()) {
            not_measured(figure, m.failure, "failed");
            continue;
        }
        row(std::string(programs[p]) + "'s prescribed work, replayed by a process of its own",
            ns_a_frame(m.reference_ns, m.reference_spread));
        row(figure, ns_a_frame(m.program_ns, m.program_spread),
            "its prescribed work, whole process; the rounds' median ratio", times(m.ratio));
    }
}

// strace's count of each system call: the difference between a long and a short run is what the
// frames themselves cost, whatever start-up and shut-down do.
std::map<std::string, double> calls(const support::Launch& base, int short_run, int long_run,
                                    bool& ok) {
    std::map<std::string, long> count[2];
    int n[2] = {short_run, long_run};
    ok = true;
    for (int i = 0; i < 2; i++) {
        std::string file = scratch() + "/strace";
        auto l = base;
        l.arguments = {
            "-f", "-c", "-U", "name,calls", "-o", file, support::program_path("cullcube")};
        l.program = "/usr/bin/strace";
        l.env.push_back({"CUBES_FRAMES", std::to_string(n[i])});
        if (support::run(l).exit_status != 0) ok = false;
        std::istringstream in(read_text(file));
        std::string name, number;
        while (in >> name >> number)
            if (name != "total" && !number.empty() && std::isdigit((unsigned char)number[0]))
                count[i][name] = std::atol(number.c_str());
    }
    std::map<std::string, double> per_frame;
    for (auto& [name, many] : count[1]) {
        double d = double(many - count[0][name]) / (long_run - short_run);
        if (d > 0.005) per_frame[name] = d;
    }
    return per_frame;
}

void system_calls() {
    section("System calls per frame (cullcube, headless, strace -f -c, long run minus short run)");
    if (access("/usr/bin/strace", X_OK) != 0) {
        not_measured("system calls per frame", "strace is not installed");
        return;
    }
    std::string directory = scratch();
    auto measure = [&](const std::string& figure, const support::Launch& l, int a, int b,
                       double allowed, const std::string& target) {
        bool ok = false;
        auto m = calls(l, a, b, ok);
        if (!ok) {
            not_measured(figure, "strace or the program failed", "failed");
            return;
        }
        double total = 0;
        std::string list;
        for (auto& [name, n] : m) {
            total += n;
            list += (list.empty() ? "" : ", ") + name + " " + digits(n, 3);
        }
        judged(figure, list.empty() ? "none" : list, "", digits(total, 3), target,
               total <= allowed + 0.01);
    };
    for (const Input& in : inputs)
        measure(std::string("unpaced, standard input on ") + in.name,
                with_input(support::launch("", {{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}}),
                           in, directory),
                1000, 3000, 0, "0");
    measure("paced at 1000 Hz, standard input on /dev/null",
            support::launch("", {{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "1000"}}), 200, 600,
            1, "1 (the sleep)");
}

// Exec to exit, interleaved with the trivial program so that both see the same machine.
void startup() {
    section("Start-up: exec to exit of a 1-frame unpaced run (median of 21, interleaved)");
    std::vector<double> trivial, headless, window;
    bool window_here = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    std::string window_failure;
    for (int i = 0; i < 21; i++) {
        trivial.push_back(support::run(support::launch("cubes_trivial")).seconds);
        headless.push_back(support::run(support::launch("cullcube", {{"CUBES_DISPLAY", "none"},
                                                                     {"CUBES_REFRESH", "0"},
                                                                     {"CUBES_FRAMES", "1"}}))
                               .seconds);
        if (window_here && window_failure.empty()) {
            auto l = support::launch("cullcube", {{"CUBES_DISPLAY", "window"},
                                                  {"CUBES_REFRESH", "0"},
                                                  {"CUBES_FRAMES", "1"},
                                                  {"DISPLAY", std::getenv("DISPLAY")}});
            auto r = support::run(l);
            if (r.exit_status != 0)
                window_failure =
                    not_in_build(r.errors) ? "not part of this build" : first_line(r.errors);
            window.push_back(r.seconds);
        }
    }
    auto of_runs = [](const std::vector<double>& seconds) {
        return Value{ms(median(seconds)), ms(spread(seconds))};
    };
    double t = median(trivial);
    row("a trivial C program (int main(void) { return 0; })", of_runs(trivial), "", "1.00x");
    judged("cullcube, headless", of_runs(headless), "the trivial program", median(headless) / t, 2);
    if (!window_here)
        not_measured("cullcube, window", "no X server (make bench runs one with xvfb-run)");
    else if (!window_failure.empty())
        not_measured("cullcube, window", window_failure, "failed");
    else
        row("cullcube, window", of_runs(window), "the trivial program", times(median(window) / t));
}

// Runs a shell command in a detached tmux session of its own and waits until the command has
// put its exit status into the file end.
bool in_tmux(const std::string& command, const std::string& end, double limit) {
    static int n = 0;
    std::string socket = "cubes-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++);
    std::string tmux = "tmux -L " + socket + " -f /dev/null";
    std::string c = command + "; echo $? >'" + end + ".tmp'; mv '" + end + ".tmp' '" + end + "'";
    std::string start = tmux + " new-session -d -x " + std::to_string(tmux_columns) + " -y " +
                        std::to_string(tmux_rows) + " \"" + c + "\" >/dev/null 2>&1";
    if (std::system(start.c_str()) != 0) return false;
    bool ok = false;
    for (double t = 0; t < limit && !ok; t += 0.02) {
        usleep(20000);
        ok = access(end.c_str(), F_OK) == 0;
    }
    std::system((tmux + " kill-server >/dev/null 2>&1").c_str());
    return ok;
}

enum class Place { none, terminal, window };
const char* place_name(Place p) {
    return p == Place::none ? "headless" : p == Place::terminal ? "terminal" : "window";
}

struct Waiting {
    bool ok = false, absent = false;
    std::string text, why;
};

Waiting wait_on(Place place, const std::string& program) {
    Waiting w;
    std::string directory = scratch();
    std::string output = directory + "/waiting";
    std::string seconds = digits(seconds_of_waiting);
    if (place == Place::terminal) {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
            w.why = "tmux is not installed";
            return w;
        }
        std::string c = "CUBES_DISPLAY=terminal '" + itself() + "' --waiting " + program + " '" +
                        output + "' " + seconds + " 2>'" + directory + "/errors'";
        if (!in_tmux(c, directory + "/status", 60)) {
            w.why = "the run inside tmux did not finish";
            return w;
        }
        std::string errors = read_text(directory + "/errors");
        w.absent = not_in_build(errors);
        w.text = read_text(output);
        w.ok = std::atoi(read_text(directory + "/status").c_str()) == 0 && !w.text.empty();
        if (!w.ok) w.why = first_line(errors);
        return w;
    }
    support::Launch l = support::launch(itself(), {{"CUBES_DISPLAY", place_name(place)}});
    if (place == Place::none) l.env = {{"CUBES_DISPLAY", "none"}};
    if (place == Place::window) {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) {
            w.why = "no X server (make bench runs one with xvfb-run)";
            return w;
        }
        l.env.push_back({"DISPLAY", d});
    }
    l.arguments = {"--waiting", program, output, seconds};
    auto r = support::run(l);
    w.absent = not_in_build(r.errors);
    w.text = read_text(output);
    w.ok = r.exit_status == 0 && !w.text.empty();
    if (!w.ok) w.why = "exit status " + std::to_string(r.exit_status) + ": " + first_line(r.errors);
    return w;
}

void waiting() {
    const double period = 1 / pc::vga_refresh;
    section("Waiting at " + digits(pc::vga_refresh, 5) + " Hz for " +
            digits(seconds_of_waiting, 1) + " s (the programs' frame loop on the stand-in)");
    for (Place place : {Place::none, Place::terminal, Place::window})
        for (const char* p : programs) {
            std::string figure = std::string(p) + ", " + place_name(place);
            // Headless, the program's CPU is judged against sleeping alone on the same grid,
            // measured just before it, so that both see the machine as it is then.
            double floor_cpu = 0;
            if (place == Place::none) {
                Waiting s = wait_on(Place::none, "sleep");
                if (s.ok) floor_cpu = value(s.text, "cpu") / value(s.text, "wall");
                if (!(floor_cpu > 0)) {
                    not_measured(figure + ": sleeping alone before it",
                                 s.ok ? "no processor time measured" : s.why, "failed");
                    continue;
                }
            }
            Waiting w = wait_on(place, p);
            if (w.absent) {
                row(std::string(place_name(place)) + ": waiting", "not part of this build");
                break;
            }
            if (!w.ok) {
                not_measured(figure + ": waiting", w.why, "failed");
                continue;
            }
            double cpu = value(w.text, "cpu") / value(w.text, "wall");
            std::string cpu_text = digits(cpu * 100, 2) + " % of a core";
            if (place == Place::none)
                judged(figure + ": CPU per wall second", cpu_text,
                       "sleeping alone just before: " + digits(floor_cpu * 100, 2) + " %",
                       cpu / floor_cpu, 1.5, tried_waiting);
            else
                judged(figure + ": CPU per wall second", cpu_text, "", "", "< 5 %", cpu < 0.05);
            row(figure + ": refresh interval, mean", ms(value(w.text, "mean_interval"), 5),
                "1/70.086 s = " + ms(period, 5), times(value(w.text, "mean_interval") / period));
            double p99 = value(w.text, "p99_deviation");
            judged(figure + ": refresh interval, p99 (max) deviation",
                   ms(p99, 2) + " (" + ms(value(w.text, "max_deviation"), 2) + ")", "", "",
                   "p99 < 1 ms", p99 >= 0 && p99 < 1e-3);
        }
}

} // namespace

void measure_whole_programs() {
    against_prescribed();
    unpaced();
    system_calls();
    startup();
    waiting();
    note("The waiting figures come from the programs' own frame loop on the stand-in, timing "
         "each return of the retrace wait; the terminal ones run in a tmux pane of " +
         std::to_string(tmux_columns) + "x" + std::to_string(tmux_rows) +
         ", the window ones on Xvfb. CPU per wall second counts every thread of the program, "
         "not the terminal or the X server drawing what it sends.");
}

} // namespace bench
