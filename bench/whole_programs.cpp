#include "bench/whole_programs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "bench/process.h"
#include "bench/table.h"
#include "platform/settings.h"

namespace bench {
namespace {

const char* const programs[] = {"wirecube", "facecube", "cullcube"};
constexpr int frames_without_cadence = 100000;
constexpr double seconds_of_waiting = 5;
// The pane the terminal figures are taken in.
constexpr int tmux_columns = 160, tmux_rows = 50;

std::vector<std::string> notes_;

std::string construction() { return build_directory(); }
std::string itself() { return construction() + "/cubes_bench"; }
std::string program(const char* name) { return construction() + "/" + name; }

std::string ms(double seconds, int digits_ = 3) {
    return digits(seconds * 1e3, digits_) + " ms";
}

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command in a detached tmux session of its own and waits until the command has
// put its exit status into the file end.
bool in_tmux(const std::string& command, const std::string& end, double limit) {
    static int n = 0;
    std::string socket = "cubes-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++);
    std::string tmux = "tmux -L " + socket + " -f /dev/null";
    std::string c = command + "; echo $? >" + shell_quote(end + ".tmp") + "; mv " +
                    shell_quote(end + ".tmp") + " " + shell_quote(end);
    std::string start_command = tmux + " new-session -d -x " + std::to_string(tmux_columns) + " -y " +
                        std::to_string(tmux_rows) + " " + shell_quote(c) + " >/dev/null 2>&1";
    if (std::system(start_command.c_str()) != 0) return false;
    bool ok = false;
    for (double t = 0; t < limit && !ok; t += 0.02) {
        usleep(20000);
        ok = access(end.c_str(), F_OK) == 0;
    }
    std::system((tmux + " kill-server >/dev/null 2>&1").c_str());
    return ok;
}

bool tmux_present() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

enum class Place { none, terminal, window };
const char* place_name(Place l) {
    return l == Place::none ? "headless" : l == Place::terminal ? "terminal" : "window";
}
const char* place_value(Place l) {
    return l == Place::none ? "none" : l == Place::terminal ? "terminal" : "window";
}

struct Result {
    bool ok = false;
    bool absent = false; // the display is not part of this build
    std::string text;   // what the mode wrote
    std::string why;
};

// Runs this benchmark in one of its modes on the given display: headless and window directly
// (the window on the X server of our DISPLAY), the terminal inside tmux.
Result in_mode(Place place, const std::vector<std::string>& arguments, const std::string& output,
                 double limit) {
    Result r;
    std::string directory = temporary_directory();
    Variables env = {{"CUBES_DISPLAY", place_value(place)}};
    if (place == Place::terminal) {
        if (!tmux_present()) {
            r.why = "tmux is not installed";
            return r;
        }
        std::string c = "CUBES_DISPLAY=terminal";
        for (const auto& a : arguments) c += " " + (a.rfind("CUBES_", 0) == 0 ? a : shell_quote(a));
        c += " 2>" + shell_quote(directory + "/stderr");
        if (!in_tmux(c, directory + "/exit_status", limit)) {
            r.why = "the run inside tmux did not finish";
            return r;
        }
        Execution e;
        e.exit_status = std::atoi(read_text(directory + "/exit_status").c_str());
        e.errors = read_text(directory + "/stderr");
        // A program run on a terminal of its own says so there, not on our stderr: the mode
        // tells.
        r.absent = not_in_build(e) || value(read_text(output), "absent", 0) == 1;
        r.text = read_text(output);
        r.ok = e.exit_status == 0 && !r.text.empty();
        if (!r.ok && !r.absent)
            r.why = "exit status " + std::to_string(e.exit_status) + ": " + e.errors;
        return r;
    }
    if (place == Place::window) {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) {
            r.why = "no X server (make bench runs one with xvfb-run)";
            return r;
        }
    }
    Command c;
    c.argv = arguments;
    c.env = env;
    c.seconds_limit = limit;
    Execution e = execute(c);
    r.absent = not_in_build(e) || value(read_text(output), "absent", 0) == 1;
    r.text = read_text(output);
    r.ok = e.exit_status == 0 && !r.text.empty();
    if (!r.ok && !r.absent)
        r.why = "exit status " + std::to_string(e.exit_status) + ": " + e.errors;
    return r;
}

// A display left out of this build is said once, in place of its figures.
bool line_if_missing(const Result& r, const std::string& figure) {
    if (r.absent) {
        row(figure, "not part of this build");
        return true;
    }
    if (!r.ok) {
        std::string p = r.why;
        if (auto n = p.find('\n'); n != std::string::npos) p.resize(n);
        row(figure, "failed", p);
        return true;
    }
    return false;
}

void without_cadence(double floor_value) {
    section("Whole programs, unpaced (CUBES_REFRESH=0), headless, " +
            digits(frames_without_cadence, 6) + " frames");
    std::string directory = temporary_directory();
    // A recording whose name says raw but which leads to the null device: the recorder's whole
    // work, without a disk.
    std::string to_null = directory + "/recording.raw";
    std::filesystem::create_symlink("/dev/null", to_null);
    for (bool record : {false, true})
        for (const char* p : programs) {
            Command c;
            c.argv = {program(p)};
            c.env = {{"CUBES_DISPLAY", "none"},
                     {"CUBES_REFRESH", "0"},
                     {"CUBES_FRAMES", std::to_string(frames_without_cadence)}};
            if (record) c.env.push_back({"CUBES_RECORD", to_null});
            Execution e = execute(c);
            std::string figure =
                std::string(p) + (record ? ", raw recording to /dev/null" : "");
            if (e.exit_status != 0) {
                row(figure, "failed", "exit status " + std::to_string(e.exit_status));
                continue;
            }
            double per_frame = e.seconds / frames_without_cadence;
            row(figure, digits(1 / per_frame) + " frames/s",
                  "floor (" + digits(per_frame * 1e9) + " ns a frame)",
                  times(per_frame * 1e9 / floor_value));
        }
    // The link must still be the only thing there: nothing was written beside it.
    std::size_t n = 0;
    for (auto& f : std::filesystem::directory_iterator(directory)) n += f.path() != to_null;
    if (n > 1 || !std::filesystem::is_symlink(to_null))
        notes_.push_back("Warning: the recording to /dev/null left files beside its link.");
}

// strace's count of each system call: the difference between a long and a short run is what the
// frames themselves cost, whatever start-up and shut-down do.
std::map<std::string, double> calls(const Variables& env, int short_ones, int long_ones) {
    std::map<std::string, long> count[2];
    int n[2] = {short_ones, long_ones};
    for (int i = 0; i < 2; i++) {
        std::string file = temporary_directory() + "/strace";
        Command c;
        c.argv = {"/usr/bin/strace", "-f", "-c",    "-U",
                  "name,calls",      "-o", file, program("cullcube")};
        c.env = env;
        c.env.push_back({"CUBES_FRAMES", std::to_string(n[i])});
        if (execute(c).exit_status != 0) return {};
        std::istringstream in(read_text(file));
        std::string name;
        std::string number;
        while (in >> name >> number)
            if (name != "total" && !number.empty() && std::isdigit((unsigned char)number[0]))
                count[i][name] = std::atol(number.c_str());
    }
    std::map<std::string, double> per_frame;
    for (auto& [name, long_runs] : count[1]) {
        double d = double(long_runs - count[0][name]) / (long_ones - short_ones);
        if (d > 0.005) per_frame[name] = d;
    }
    return per_frame;
}

std::string list(const std::map<std::string, double>& m) {
    if (m.empty()) return "none";
    std::string s;
    for (auto& [name, n] : m) s += (s.empty() ? "" : ", ") + name + " " + digits(n, 3);
    return s;
}

void system_calls() {
    section("System calls per frame (cullcube, headless, strace -f -c, long run minus short run)");
    if (access("/usr/bin/strace", X_OK) != 0) {
        row("system calls per frame", "not measured", "strace is not installed");
        return;
    }
    auto without = calls({{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}}, 1000, 3000);
    row("unpaced", list(without), "", "", "the keyboard poll only");
    auto with = calls({{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "1000"}}, 200, 600);
    row("paced at 1000 Hz", list(with), "", "", "+ the retrace wait");
}

void waiting() {
    const double period = 1 / pc::vga_refresh;
    section("Waiting at " + digits(pc::vga_refresh, 5) + " Hz for " +
            digits(seconds_of_waiting, 1) + " s (in-process frame loop on the stand-in)");
    double cpu_floor = 0;
    {
        std::string output = temporary_directory() + "/waiting";
        Result r = in_mode(Place::none,
                             {itself(), "--waiting", "sleep_", output, digits(seconds_of_waiting)},
                             output, 60);
        if (!line_if_missing(r, "floor: sleeping alone on the refresh grid")) {
            cpu_floor = value(r.text, "cpu") / value(r.text, "wall");
            row("floor: sleeping alone on the refresh grid: CPU per wall second",
                  digits(cpu_floor * 100, 2) + " % of a core", "", "1.00x");
            row("floor: sleeping alone: wake-up interval, p99 (max) deviation",
                  ms(value(r.text, "p99_deviation"), 2) + " (" + ms(value(r.text, "max_deviation"), 2) +
                      ")");
        }
    }
    for (Place place : {Place::none, Place::terminal, Place::window}) {
        for (const char* p : programs) {
            std::string output = temporary_directory() + "/waiting";
            Result r = in_mode(
                place, {itself(), "--waiting", p, output, digits(seconds_of_waiting)}, output, 60);
            std::string figure = std::string(p) + ", " + place_name(place);
            if (line_if_missing(r, figure + ": waiting")) {
                if (r.absent) break;
                continue;
            }
            double cpu = value(r.text, "cpu") / value(r.text, "wall");
            double mean = value(r.text, "mean_interval");
            double images = value(r.text, "images");
            row(figure + ": CPU per wall second", digits(cpu * 100, 2) + " % of a core",
                  cpu_floor > 0 ? "floor (sleeping alone)" : "",
                  cpu_floor > 0 ? times(cpu / cpu_floor) : "",
                  place == Place::none ? "< 1 %" : "< 5 %");
            row(figure + ": refresh interval, mean", ms(mean, 5),
                  "1/70.086 s = " + ms(period, 5), times(mean / period));
            row(figure + ": refresh interval, p99 (max) deviation",
                  ms(value(r.text, "p99_deviation"), 2) + " (" + ms(value(r.text, "max_deviation"), 2) +
                      ")",
                  "", "", "p99 < 1 ms");
            row(figure + ": allocations in the loop",
                  std::to_string(std::llround(value(r.text, "allocations"))) + " in " +
                      std::to_string(std::llround(images)) + " frames",
                  "", "", "0");
        }
    }
}

void terminal_bytes() {
    section("Terminal output per frame, over a turn (tmux " + std::to_string(tmux_columns) + "x" +
            std::to_string(tmux_rows) + ")");
    for (const char* p : programs) {
        std::string output = temporary_directory() + "/bytes";
        // The 360 refreshes before the last (which the restore follows at once) show frames 1
        // to 360 or so: a whole turn, well clear of the set-up.
        Result r =
            in_mode(Place::terminal, {"CUBES_FRAMES=364", itself(), "--bytes", output, program(p)},
                    output, 60);
        std::string figure = std::string(p) + ": bytes per frame, mean (max)";
        if (line_if_missing(r, figure)) {
            if (r.absent) return;
            continue;
        }
        std::vector<double> bursts;
        std::istringstream in(r.text);
        std::string key_name;
        double v;
        while (in >> key_name >> v)
            if (key_name == "burst") bursts.push_back(v);
        if (value(r.text, "exit_status", 0) != 0) {
            row(figure, "failed",
                  "exit status " + std::to_string(int(value(r.text, "exit_status"))));
            continue;
        }
        if (bursts.size() < 362) {
            row(figure, "failed", std::to_string(bursts.size()) + " bursts for 364 refreshes");
            continue;
        }
        std::vector<double> turn(bursts.end() - 361, bursts.end() - 1);
        double sum = 0, worst = 0;
        for (double o : turn) sum += o, worst = std::max(worst, o);
        double mean = sum / double(turn.size());
        row(figure, digits(mean, 4) + " B (" + digits(worst, 4) + " B)",
              "raw frame, 64,000 B", times(mean / 64000));
    }
}

void startup() {
    section("Start-up: exec to the first presented frame (median of 7, unpaced)");
    for (Place place : {Place::none, Place::terminal, Place::window}) {
        std::string values;
        bool absent = false, failure = false;
        std::string why;
        for (const char* p : programs) {
            std::string output = temporary_directory() + "/startup";
            Result r = in_mode(place, {itself(), "--startup", output, program(p)}, output, 120);
            if (!r.ok) {
                absent = r.absent;
                failure = true;
                why = r.why;
                break;
            }
            values +=
                (values.empty() ? "" : " / ") + digits(value(r.text, "median") * 1e3, 3);
        }
        std::string figure = std::string(place_name(place)) + ": wirecube / facecube / cullcube";
        if (absent)
            row(figure, "not part of this build");
        else if (failure)
            row(figure, "failed", why.substr(0, why.find('\n')));
        else
            row(figure, values + " ms");
    }
}

} // namespace

void measure_whole_programs(double floor_value) {
    without_cadence(floor_value);
    system_calls();
    waiting();
    terminal_bytes();
    startup();
    notes_.push_back("The waiting figures come from the programs' own frame loop on the "
                     "stand-in, timing each return of the retrace wait; the terminal ones run in "
                     "a tmux pane of " +
                     std::to_string(tmux_columns) + "x" + std::to_string(tmux_rows) +
                     ", the window ones on Xvfb.");
    notes_.push_back("CPU per wall second counts every thread of the program, not the terminal "
                     "or the X server drawing what it sends.");
}

const std::vector<std::string>& notes() { return notes_; }

} // namespace bench
