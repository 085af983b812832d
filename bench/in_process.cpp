#include "bench/in_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/prescribed.h"
#include "bench/table.h"
#include "display/ecran.h"
#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/transformation.h"
#include "programs/coins.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/matrice_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "raster/ligne.h"
#include "raster/poly.h"

namespace bench {
namespace {

using namespace cubes;

// Stands for video memory: the present copies here, so the stand-in is never called.
alignas(64) std::uint8_t destination[taille_ecran];

void prepare() {
    precalc();
    ecran = destination;
}

void matrix_of(std::int16_t angle) { matrice_objet(matrice, angle); }

// Frames of the program's frame work from angle 0, as the frame loop runs them between two
// retrace waits.
template <typename Object> void frames_of(void (*dessine_objet)(Object*), long frames) {
    static Object cube;
    static bool loaded = (initialise_objet(&cube), true);
    (void)loaded;
    std::int16_t angle = 0;
    for (long i = 0; i < frames; i++) {
        efface_virtuel();
        matrix_of(angle);
        transformation(&cube, matrice);
        dessine_objet(&cube);
        affiche_virtuel();
        if (++angle == turn) angle = 0;
    }
    benchmark::ClobberMemory();
}

void fill_and_copy_of_a_turn() {
    for (int i = 0; i < turn; i++) {
        std::memset(virtuel, 0, taille_ecran);
        benchmark::ClobberMemory();
        std::memcpy(destination, virtuel, taille_ecran);
        benchmark::ClobberMemory();
    }
}

void prescribed_of_a_turn(int program) {
    const Prescribed& w = prescribed(program);
    for (int angle = 0; angle < turn; angle++) replay(w, angle, destination);
}

void program_frames(int program, long frames) {
    if (program == 0) frames_of(wirecube::dessine_objet, frames);
    if (program == 1) frames_of(facecube::dessine_objet, frames);
    if (program == 2) frames_of(cullcube::dessine_objet, frames);
}

void program_of_a_turn(int program) { program_frames(program, turn); }

// The frame work and the work it is judged by are measured in turns taken one after the other,
// each round in another order, so that both see the same machine however its load changes; a
// ratio is the median of the rounds' ratios.
constexpr int rounds = 101;

struct Interleaved {
    std::vector<double> fill_and_copy, prescribed[3], frames[3], ratio[3];
};

Interleaved measure_interleaved() {
    prepare();
    Interleaved m;
    auto ns_a_frame = [](auto&& work) {
        auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                   .count() /
               turn;
    };
    for (int p = 0; p < 3; p++) prescribed(p);
    for (int r = -1; r < rounds; r++) { // round -1 warms the caches and the tables up
        double t[7];
        for (int k = 0; k < 7; k++) {
            int i = (k + (r < 0 ? 0 : r)) % 7;
            if (i == 0) t[0] = ns_a_frame(fill_and_copy_of_a_turn);
            if (i >= 1 && i <= 3) t[i] = ns_a_frame([i] { prescribed_of_a_turn(i - 1); });
            if (i >= 4) t[i] = ns_a_frame([i] { program_of_a_turn(i - 4); });
        }
        if (r < 0) continue;
        m.fill_and_copy.push_back(t[0]);
        for (int p = 0; p < 3; p++) {
            m.prescribed[p].push_back(t[1 + p]);
            m.frames[p].push_back(t[4 + p]);
            m.ratio[p].push_back(t[4 + p] / t[1 + p]);
        }
    }
    return m;
}

struct Slope {
    const char* name;
    int dx, dy; // per 12 pixels of length along the major axis
};
constexpr Slope slopes[] = {
    {"horizontal", 12, 0}, {"shallow 1:3", 12, 4}, {"diagonal", 12, 12},
    {"steep 3:1", 4, 12},  {"vertical", 0, 12},
};
constexpr int lengths[] = {10, 190};

// Every line drawn forwards then backwards, so each direction of walk counts.
void BM_line(benchmark::State& state) {
    prepare();
    const Slope& p = slopes[state.range(0)];
    int l = int(state.range(1)) - 1;
    std::int16_t x1 = 60, y1 = 5;
    std::int16_t x2 = std::int16_t(x1 + p.dx * l / 12), y2 = std::int16_t(y1 + p.dy * l / 12);
    for (auto _ : state) {
        line(x1, y1, x2, y2, 31);
        line(x2, y2, x1, y1, 31);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = 2.0 * (l + 1);
}

// The filler writes exactly the spans left in its table, so their widths are its pixels.
int last_poly_pixels() {
    int n = 0;
    for (int y = miny; y < maxy; y++) n += std::max(0, scanline[y].droite - scanline[y].gauche);
    return n;
}

struct Faces {
    std::vector<std::array<_2D, 4>> corners;
    int pixels = 0;
};

Faces turn_faces() {
    prepare();
    Faces f;
    plein::_objet cube;
    plein::initialise_objet(&cube);
    for (std::int16_t angle = 0; angle < turn; angle++) {
        matrix_of(angle);
        transformation(&cube, matrice);
        for (std::int16_t q = 0; q < 6; q++) {
            std::array<_2D, 4> c;
            if (!coins_de_face(&cube, q, c.data())) continue;
            dessine_poly(c.data(), 4, 20);
            f.pixels += last_poly_pixels();
            f.corners.push_back(c);
        }
    }
    return f;
}

void BM_poly_faces(benchmark::State& state) {
    static Faces f = turn_faces();
    for (auto _ : state) {
        for (auto& c : f.corners) dessine_poly(c.data(), 4, 20);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = f.pixels;
}

void BM_poly_large(benchmark::State& state) {
    prepare();
    _2D corners[4] = {{4, 3}, {316, 8}, {312, 197}, {7, 194}};
    dessine_poly(corners, 4, 20);
    int pixels = last_poly_pixels();
    for (auto _ : state) {
        dessine_poly(corners, 4, 20);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = pixels;
}

void BM_transformation(benchmark::State& state) {
    prepare();
    static std::vector<std::array<float, 16>> matrices;
    if (matrices.empty())
        for (std::int16_t angle = 0; angle < turn; angle++) {
            matrix_of(angle);
            std::array<float, 16> m;
            std::memcpy(m.data(), matrice, sizeof matrice);
            matrices.push_back(m);
        }
    plein::_objet cube;
    plein::initialise_objet(&cube);
    for (auto _ : state) {
        for (auto& m : matrices) transformation(&cube, reinterpret_cast<ligne_matrice*>(m.data()));
        benchmark::DoNotOptimize(cube);
    }
    state.counters["units"] = double(turn) * cube.nbsommet;
}

std::string per_second(double units_per_ns, const char* unit_) {
    return digits(units_per_ns * 1e3, 3) + " M" + unit_ + "/s";
}

// Keeps every repetition of each benchmark.
class Collector : public benchmark::BenchmarkReporter {
  public:
    std::map<std::string, std::vector<double>> units_per_ns;

    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            double ns = r.GetAdjustedRealTime(); // per iteration, in the unit set below
            auto u = r.counters.find("units");
            if (u == r.counters.end() || ns <= 0) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            units_per_ns[name].push_back(u->second.value / ns);
        }
    }
    // The best repetition, since on a shared machine the others measure the neighbours too,
    // in millions of units a second, with the repetitions' spread.
    Value best(const std::string& name, const char* unit_) const {
        auto it = units_per_ns.find(name);
        if (it == units_per_ns.end() || it->second.empty()) return per_second(0, unit_);
        return {per_second(*std::max_element(it->second.begin(), it->second.end()), unit_),
                per_second(spread(it->second), unit_)};
    }
};

void record() {
    auto rule = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kNanosecond)->UseRealTime()->Repetitions(5)->MinTime(0.05);
    };
    for (int p = 0; p < int(std::size(slopes)); p++)
        for (int l : lengths) rule(benchmark::RegisterBenchmark("line", BM_line)->Args({p, l}));
    rule(benchmark::RegisterBenchmark("poly_faces", BM_poly_faces));
    rule(benchmark::RegisterBenchmark("poly_large", BM_poly_large));
    rule(benchmark::RegisterBenchmark("transformation", BM_transformation));
}

} // namespace

// What was measured to go beyond the prescribed work, above the table of what was tried against
// it, each trial with what it measured and whether it was kept.
const char* const beyond_prescribed =
    "The frame work beyond the prescribed work: the matrices and the transformation (some 140 ns "
    "a frame, most of it the latency of five products in a row, each rounded before the next), "
    "the lines' walks (each pixel waits for the error term of the one before, and a row step is "
    "now and then guessed wrong), and for the filled cubes the edge walks (some 470 rows of two "
    "sides a frame for facecube, 210 for cullcube, each row waiting for the addition before it), "
    "the fill's reading of the table and a few wrong guesses at the vertices of each face where "
    "an edge ends. What was tried against it, each change byte-identical on every golden frame "
    "and measured in interleaved runs (whole processes in alternating pairs, and the in-process "
    "rounds): a ratio is the frame work's to its prescribed work in-process, a percentage a whole "
    "process's time, and the DOS figures DOSBox's cycles at 70.086 Hz or the instructions of the "
    "worst frame. A change was kept when it was faster here or on DOS and no slower on the other.";

struct Trial {
    const char* what;
    const char* measured;
    const char* verdict;
};

const char* const kept = "kept";
const char* const not_faster = "dropped: not faster, in these rounds nor in whole processes";
const char* const model_order =
    "dropped: wirecube draws each edge with one line call, in the model's order";

const Trial trials_on_frame_work[] = {
    {"an outline of two sides walked one row of each side at a time instead of one edge after "
     "the other",
     "whole facecube -18 %, cullcube -10 %", kept},
    {"the two sides storing their x as they come, the fill putting the ends in order", "-2 to -3 %",
     kept},
    {"the fill counting without sign", "-1 to -2 %", kept},
    {"mult_matrice widening each factor once, two elements of a row at a time", "-2 to -3 %", kept},
    {"transformation widening the matrix once", "its share 64 -> 50 ns", kept},
    {"the span table's reset as one block copy of the reset rows",
     "here -2 to -3 %; on DOS -1,000 instructions a frame for cullcube", kept},
    {"the line walking a pointer, its deviation along x carried less xdiff",
     "here within the noise; on DOS wirecube 3,700 -> 3,000 cycles", kept},
    {"side a following the outline backwards, each side converted and stepped in turn, the fill "
     "testing a span once for its order and its width",
     "here within the noise; on DOS about 4 instructions a row", kept},
    {"wirecube's edges drawn two at a time by walks without jumps",
     "its ratio 1.56 -> 1.33, whole -7 %", model_order},
    {"the same, the error term carried as its distance below the threshold", "a further -4.5 %",
     model_order},
    {"each row of a face filled as soon as its two sides have passed it, without a second pass "
     "over the table",
     "on DOS facecube 5,300 -> 4,900 and cullcube 4,000 -> 3,800 cycles; here facecube 1.36 -> "
     "1.46, cullcube 1.25 -> 1.34",
     "dropped: slower here, where with the block fill called in the walk the walk's reals go "
     "through memory on every row"},
    {"the line's two walks as one loop with the signs as masks", "faster alone, not in the frame",
     not_faster},
    {"the lines' starts without jumps", "no faster", not_faster},
    {"the order of the two sides decided at the top instead of at the fill", "no faster",
     not_faster},
    {"the test of two sides without early exits", "slower", not_faster},
    {"the identity and the rotations built whole", "no change", not_faster},
    {"one line at a time without jumps", "slower: four operations a pixel in a row", not_faster},
    {"the reset's copy through the C library instead of gcc's rep movsq",
     "45 -> 19 ns alone, slower in the frame", not_faster},
    {"the reset's copy by gcc's vector loop", "within the noise", not_faster},
    {"the line's walks without jumps, the step chosen by a conditional move (gcc makes one only "
     "when told not to thread the jumps)",
     "every slope 650 to 700 Mpx/s, three operations a pixel in a row; wirecube 1.36 -> 1.42",
     not_faster},
    {"each walk in two copies, the row or column step laid out as the likely or the unlikely way "
     "by the slope",
     "wirecube 1.28 -> 1.35; on DOS its worst frame 42,572 -> 46,056 instructions", not_faster},
    {"the two walks as one loop whose error term waits on one addition and one conditional move "
     "a pixel, both next values and the test made from the error before",
     "every slope about 1,000 Mpx/s; wirecube 1.39 -> 1.35, inside the rounds' spread, whole "
     "processes no different; on DOS its worst frame 42,572 -> 48,112 instructions, past its "
     "3,000 cycles",
     "dropped: no faster in whole processes, and slower on DOS"},
    {"the row fill by 16-byte stores, or by fixed runs of overlapping stores, instead of the "
     "library's block fill",
     "slower: the fill is bound by its stores", not_faster},
    {"each edge's rows kept and replayed for the face that shares it", "within the noise",
     not_faster},
};

void measure_in_process() {
    record();
    int argc = 1;
    char name[] = "cubes_bench";
    char* argv[] = {name, nullptr};
    benchmark::Initialize(&argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();

    Interleaved m = measure_interleaved();
    double fill_and_copy = median(m.fill_and_copy);
    section("Frame work in-process: ns per frame over a turn of 360 angles, median of " +
            std::to_string(rounds) + " rounds of one turn of each, in turn");
    auto ns = [](const std::vector<double>& rounds_) {
        return Value{digits(median(rounds_)) + " ns", digits(spread(rounds_)) + " ns"};
    };
    row("fill and copy: one 64000-byte fill + one 64000-byte copy", ns(m.fill_and_copy));
    const char* drawn[] = {"its 12 edges' pixels", "every span of its 6 faces",
                           "every span of the faces it shows"};
    for (int i = 0; i < 3; i++) {
        double floor_p = median(m.prescribed[i]);
        const Prescribed& w = prescribed(i);
        double resets = 0;
        for (int r : w.resets) resets += r;
        row(std::string(programs[i]) + ", prescribed work: clear, present, " +
                digits(resets / turn, 2) + " table resets, " + digits(w.stores, 4) + " pixels (" +
                drawn[i] + ")",
            ns(m.prescribed[i]), "fill and copy", times(floor_p / fill_and_copy));
        row(std::string(programs[i]) + ": clear, matrices, transformation, drawing, present",
            ns(m.frames[i]), "its prescribed work, the rounds' median ratio",
            times(median(m.ratio[i])));
    }
    trials_heading("What was tried on the frame work", beyond_prescribed);
    for (const Trial& t : trials_on_frame_work) trial(t.what, t.measured, t.verdict);
    section("Primitives, best of 5");
    for (int p = 0; p < int(std::size(slopes)); p++)
        for (int l : lengths) {
            std::string n = "line/" + std::to_string(p) + "/" + std::to_string(l);
            row(std::string("line, ") + slopes[p].name + ", " + std::to_string(l) + " px",
                c.best(n, "px"));
        }
    row("dessine_poly, the cube's faces over a turn", c.best("poly_faces", "px"));
    row("dessine_poly, a quadrilateral over most of the frame", c.best("poly_large", "px"));
    row("transformation, the cube over a turn", c.best("transformation", " vertices"));
}

int frame_work_mode(int argc, char** argv) {
    if (argc < 4) return 2;
    int p = program_named(argv[2]);
    long frames = std::atol(argv[3]);
    if (p < 0 || frames < 0) return 2;
    prepare();
    program_frames(p, frames);
    return 0;
}

} // namespace bench
