#include "bench/in_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

constexpr int turn = 360;
const char* const programs[] = {"wirecube", "facecube", "cullcube"};

void prepare() {
    precalc();
    ecran = destination;
}

void matrix_of(std::int16_t angle) { matrice_objet(matrice, angle); }

// One iteration is a whole turn, as the frame loop runs it between two retrace waits.
template <typename Object> void BM_image(benchmark::State& state, void (*dessine_objet)(Object*)) {
    prepare();
    Object cube;
    initialise_objet(&cube);
    for (auto _ : state) {
        for (std::int16_t angle = 0; angle < turn; angle++) {
            efface_virtuel();
            matrix_of(angle);
            transformation(&cube, matrice);
            dessine_objet(&cube);
            affiche_virtuel();
        }
        benchmark::ClobberMemory();
    }
    state.counters["units"] = turn;
}

void BM_floor(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        for (int i = 0; i < turn; i++) {
            std::memset(virtuel, 0, taille_ecran);
            benchmark::ClobberMemory();
            std::memcpy(destination, virtuel, taille_ecran);
            benchmark::ClobberMemory();
        }
    }
    state.counters["units"] = turn;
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

// The work a program's algorithms prescribe for one frame, whoever does it: the clear and the
// present of the whole frame, a reset of the 200 rows of the span table for every polygon, and
// the pixels written, overdraw included: the rows of every span the filler fills, the pixels of
// every line. Taken from the programs' own drawing over a turn, and replayed as plain stores.
struct Span {
    std::uint16_t offset, length;
    std::uint8_t colour;
};
struct Prescribed {
    std::vector<Span> spans[turn];
    std::vector<std::uint16_t> pixels[turn]; // line pixels, one store each
    std::uint8_t line_colour = 31;
    int resets[turn] = {};
    double stores = 0; // pixels a frame, over the turn
};

void add_spans_of_last_poly(Prescribed& w, int angle, std::uint8_t colour) {
    w.resets[angle]++;
    for (int y = miny; y < maxy; y++) {
        int g = std::clamp(scanline[y].gauche, 0, largeur_ecran);
        int d = std::clamp(scanline[y].droite, 0, largeur_ecran);
        if (d <= g) continue;
        w.spans[angle].push_back(
            {std::uint16_t(y * largeur_ecran + g), std::uint16_t(d - g), colour});
        w.stores += d - g;
    }
}

// The faces each program fills, in its order: all of them for facecube, those turned towards
// the eye for cullcube.
Prescribed faces_work(bool towards_the_eye_only) {
    Prescribed w;
    plein::_objet cube;
    plein::initialise_objet(&cube);
    for (std::int16_t angle = 0; angle < turn; angle++) {
        matrix_of(angle);
        transformation(&cube, matrice);
        _2D poly[4];
        for (std::int16_t f = 0; f < 6; f++) {
            if (!coins_de_face(&cube, f, poly)) continue;
            if (towards_the_eye_only && !cullcube::face_vers_oeil(poly)) continue;
            std::uint8_t colour = std::uint8_t(f + (towards_the_eye_only ? 21 : 20));
            dessine_poly(poly, 4, colour);
            add_spans_of_last_poly(w, angle, colour);
        }
    }
    w.stores /= turn;
    return w;
}

// Each edge drawn alone on a clear frame: the pixels it lights are the ones it writes.
Prescribed lines_work() {
    Prescribed w;
    fil::_objet cube;
    fil::initialise_objet(&cube);
    for (std::int16_t angle = 0; angle < turn; angle++) {
        matrix_of(angle);
        transformation(&cube, matrice);
        for (int l = 0; l < cube.nbligne; l++) {
            _2D a = cube.sommet[cube.ligne[l].x].ecran, b = cube.sommet[cube.ligne[l].y].ecran;
            std::memset(virtuel, 0, taille_ecran);
            line(a.x, a.y, b.x, b.y, 31);
            int top = std::max(0, int(std::min(a.y, b.y))),
                bottom = std::min(199, int(std::max(a.y, b.y)));
            for (int i = top * largeur_ecran; i < (bottom + 1) * largeur_ecran; i++)
                if (virtuel[i]) {
                    w.pixels[angle].push_back(std::uint16_t(i));
                    w.stores++;
                }
        }
    }
    w.stores /= turn;
    return w;
}

TScan table_to_reset[200];

void BM_prescribed(benchmark::State& state, const Prescribed* w) {
    prepare();
    for (auto _ : state) {
        for (int angle = 0; angle < turn; angle++) {
            std::memset(virtuel, 0, taille_ecran);
            for (int r = 0; r < w->resets[angle]; r++) {
                for (auto& row : table_to_reset) row = {32000, -32000};
                benchmark::ClobberMemory();
            }
            for (const Span& s : w->spans[angle])
                std::memset(virtuel + s.offset, s.colour, s.length);
            for (std::uint16_t o : w->pixels[angle]) virtuel[o] = w->line_colour;
            benchmark::ClobberMemory();
            std::memcpy(destination, virtuel, taille_ecran);
            benchmark::ClobberMemory();
        }
    }
    state.counters["units"] = turn;
}

const Prescribed& prescribed(int program) {
    static Prescribed wire = (prepare(), lines_work());
    static Prescribed face = faces_work(false);
    static Prescribed cull = faces_work(true);
    return program == 0 ? wire : program == 1 ? face : cull;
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
    // The best repetition: on a shared machine the others measure the neighbours too.
    double best_one(const std::string& name) const {
        auto it = units_per_ns.find(name);
        if (it == units_per_ns.end() || it->second.empty()) return 0;
        return *std::max_element(it->second.begin(), it->second.end());
    }
};

void record() {
    auto rule = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kNanosecond)->UseRealTime()->Repetitions(5)->MinTime(0.05);
    };
    rule(benchmark::RegisterBenchmark("floor_value", BM_floor));
    for (int p = 0; p < 3; p++)
        rule(benchmark::RegisterBenchmark((std::string("prescribed/") + programs[p]).c_str(),
                                          BM_prescribed, &prescribed(p)));
    rule(benchmark::RegisterBenchmark("wirecube", BM_image<fil::_objet>, wirecube::dessine_objet));
    rule(
        benchmark::RegisterBenchmark("facecube", BM_image<plein::_objet>, facecube::dessine_objet));
    rule(
        benchmark::RegisterBenchmark("cullcube", BM_image<plein::_objet>, cullcube::dessine_objet));
    for (int p = 0; p < int(std::size(slopes)); p++)
        for (int l : lengths) rule(benchmark::RegisterBenchmark("line", BM_line)->Args({p, l}));
    rule(benchmark::RegisterBenchmark("poly_faces", BM_poly_faces));
    rule(benchmark::RegisterBenchmark("poly_large", BM_poly_large));
    rule(benchmark::RegisterBenchmark("transformation", BM_transformation));
}

std::string per_second(double units_per_ns, const char* unit_) {
    return digits(units_per_ns * 1e3, 3) + " M" + unit_ + "/s";
}

} // namespace

// Said under the table when a frame's work misses its target: what was measured to go beyond
// the prescribed work, and what was tried against it.
const char* const tried_on_frame_work =
    "Frame work beyond the prescribed work: the matrices and the transformation, the line's "
    "error term, and for the filled cubes the edge walk, whose serial double addition (about 4 "
    "cycles a row, some 960 rows a frame for facecube, 420 for cullcube) is the algorithm's own. "
    "Tried, each byte-identical over 720 frames and measured in interleaved runs: the line's "
    "frame address held in a register (kept: 3.63 -> 3.52 us a wirecube frame); the error "
    "term's step through a mask instead of a jump (4.05 us against 3.5: dropped); the row fill "
    "by 16-byte stores instead of the library's block fill, and by fixed runs of overlapping "
    "stores (6.4 and 7.8 us against 6.1-6.4 a facecube frame: dropped, the fill is bound by its "
    "stores); each edge's rows kept and replayed for the face that shares it (6.4-6.7 us "
    "against 6.2-6.7: within the noise, dropped); the span bounds read once (within the noise, "
    "dropped). The edge walk's row test in integers is kept (facecube 6.45-6.74 -> 5.96-6.43 us).";

FrameWork measure_in_process() {
    record();
    int argc = 1;
    char name[] = "cubes_bench";
    char* argv[] = {name, nullptr};
    benchmark::Initialize(&argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();

    FrameWork f;
    double floor_value = 1.0 / c.best_one("floor_value");
    section("Frame work in-process: ns per frame, mean over a turn of 360 angles, best of 5");
    row("fill and copy: one 64000-byte fill + one 64000-byte copy", digits(floor_value) + " ns");
    const char* drawn[] = {"its 12 edges' pixels", "every span of its 6 faces",
                           "every span of the faces it shows"};
    for (int i = 0; i < 3; i++) {
        double floor_p = 1.0 / c.best_one(std::string("prescribed/") + programs[i]);
        double ns = 1.0 / c.best_one(programs[i]);
        f.ns[i] = ns;
        const Prescribed& w = prescribed(i);
        double resets = 0;
        for (int r : w.resets) resets += r;
        row(std::string(programs[i]) + ", prescribed work: clear, present, " +
                digits(resets / turn, 2) + " table resets, " + digits(w.stores, 4) + " pixels (" +
                drawn[i] + ")",
            digits(floor_p) + " ns", "fill and copy", times(floor_p / floor_value));
        judged(std::string(programs[i]) + ": clear, matrices, transformation, drawing, present",
               digits(ns) + " ns", "its prescribed work", ns / floor_p, 1.25, tried_on_frame_work);
    }
    section("Primitives, best of 5");
    for (int p = 0; p < int(std::size(slopes)); p++)
        for (int l : lengths) {
            std::string n = "line/" + std::to_string(p) + "/" + std::to_string(l);
            row(std::string("line, ") + slopes[p].name + ", " + std::to_string(l) + " px",
                per_second(c.best_one(n), "px"));
        }
    row("dessine_poly, the cube's faces over a turn", per_second(c.best_one("poly_faces"), "px"));
    row("dessine_poly, a quadrilateral over most of the frame",
        per_second(c.best_one("poly_large"), "px"));
    row("transformation, the cube over a turn",
        per_second(c.best_one("transformation"), " vertices"));
    return f;
}

} // namespace bench
