/*
 * Runs the programs' real drawing code once over a full turn, keeps what it drew as lists of spans
 * and pixels, and later writes those lists back with plain memory operations. Drawing leaves its
 * results in shared globals (scanline, miny, maxy, virtuel, matrice), so the gathering functions
 * must read them right after each call, before the next polygon or edge replaces them. prescribed
 * keeps one gathered result per program, replay consumes it an angle at a time, and
 * prescribed_mode drives both from the command line.
 */
#include "bench/prescribed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/transformation.h"
#include "programs/coins.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/matrice_objet.h"
#include "raster/ligne.h"
#include "raster/poly.h"

namespace bench {
namespace {

using namespace cubes;

// The filler writes exactly the spans left in its table, cut to the frame.
void add_spans_of_last_poly(Prescribed& w, int angle, std::uint8_t colour) {
    // Counted before the rows are looked at, so a polygon with no visible span still costs a
    // reset.
    w.resets[angle]++;
    for (int y = miny; y < maxy; y++) {
        // The left end is inclusive and the right exclusive: gauche -5 and droite 12 become 0 and
        // 12, a span of 12 pixels. A row wholly off one side gets two equal ends and is skipped.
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
        matrice_objet(matrice, angle);
        transformation(&cube, matrice);
        _2D poly[4];
        // Spans are kept in drawing order, because in the replay a later span overwrites an
        // earlier one.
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
        matrice_objet(matrice, angle);
        transformation(&cube, matrice);
        for (int l = 0; l < cube.nbligne; l++) {
            _2D a = cube.sommet[cube.ligne[l].x].ecran, b = cube.sommet[cube.ligne[l].y].ecran;
            // Cleared for each edge, not each frame, so a corner shared by two edges is found and
            // counted for both.
            std::memset(virtuel, 0, taille_ecran);
            line(a.x, a.y, b.x, b.y, 31);
            // Only the rows the edge can reach are searched. An edge wholly below, on rows 210 to
            // 230, gives top 210 and bottom 199, and the loop does not run.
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

// Stands for video memory in the replay's own process.
alignas(64) std::uint8_t memory_of_its_own[taille_ecran];

} // namespace

namespace {
Prescribed gathered[3];
bool ready[3];
} // namespace

// The index must be 0, 1 or 2. Gathering overwrites virtuel; later calls return the stored result
// untouched.
const Prescribed& prescribed(int program) {
    if (!ready[program]) {
        precalc();
        gathered[program] = program == 0 ? lines_work() : faces_work(program == 2);
        ready[program] = true;
    }
    return gathered[program];
}

void replay(const Prescribed& w, int angle, std::uint8_t* destination) {
    std::memset(virtuel, 0, taille_ecran);
    // The clobbers keep the compiler from dropping or merging resets whose values are not read
    // here.
    for (int r = 0; r < w.resets[angle]; r++) {
        for (auto& row : table_to_reset) row = {32000, -32000};
        benchmark::ClobberMemory();
    }
    for (const Span& s : w.spans[angle]) std::memset(virtuel + s.offset, s.colour, s.length);
    for (std::uint16_t o : w.pixels[angle]) virtuel[o] = w.line_colour;
    benchmark::ClobberMemory();
    std::memcpy(destination, virtuel, taille_ecran);
    benchmark::ClobberMemory();
}

int prescribed_mode(int argc, char** argv) {
    if (argc < 4) return 2;
    int p = program_named(argv[2]);
    long frames = std::atol(argv[3]);
    if (p < 0 || frames < 0) return 2;
    // The processor time of the gathering, as the benchmark times the whole process.
    auto processor_seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    // Timed around the first call for this program, since a repeated one would find the work
    // already gathered.
    double start = processor_seconds();
    const Prescribed& w = prescribed(p);
    double preparation = processor_seconds() - start;
    int angle = 0;
    for (long i = 0; i < frames; i++) {
        replay(w, angle, memory_of_its_own);
        if (++angle == turn) angle = 0;
    }
    std::printf("preparation %.9f\n", preparation);
    return 0;
}

} // namespace bench
