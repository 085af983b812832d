// The lab's way into the drawing core (lab.html, the index): any program's frame at any angle,
// drawn by the programs' own code into the off-screen frame, and what the code did on the way
// there, as JSON for the page: the object matrix, the vertices in world and screen coordinates,
// each edge's pixels in the order the line walk wrote them, each face's spans, facecube's fill
// order and cullcube's facing test; and each program's frame step by step, the writes of each
// step in order, and every write to any pixel. Nothing here draws or decides anything itself:
// every pixel and number comes out of the core's own functions, called as the frame loop calls
// them.
//
// There is one off-screen frame: each call draws into it over what it held.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "platform/common/palette.h"
#include "programs/coins.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/gris.h"
#include "programs/matrice_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "raster/ligne.h"
#include "raster/poly.h"

namespace lab {
namespace {

enum Program { wirecube = 0, facecube = 1, cullcube = 2 };
constexpr int program_count = 3;
constexpr int turn = 360;
constexpr int faces = 6;
constexpr int facecube_first_grey = cubes::premier_gris_facecube;
constexpr int cullcube_first_grey = cubes::premier_gris_cullcube;

cubes::plein::_objet solid; // facecube's and cullcube's cube
cubes::fil::_objet wire;    // wirecube's
bool prepared = false;

// The start of the programs' main: the tables, then the object records.
void prepare() {
    if (prepared) return;
    // Drawn in-process, with no machine to allocate the frame at start-up.
    static std::uint8_t frame[cubes::taille_ecran];
    cubes::virtuel = frame;
    cubes::precalc();
    cubes::plein::initialise_objet(&solid);
    cubes::fil::initialise_objet(&wire);
    prepared = true;
}

// The frame loop's steps 3 to 7 at this angle, for both object forms.
void place(std::int16_t angle) {
    cubes::matrice_objet(cubes::matrice, angle);
    cubes::transformation(&solid, cubes::matrice);
    cubes::transformation(&wire, cubes::matrice);
}

void clear_frame() { std::memset(cubes::virtuel, 0, cubes::taille_ecran); }

void draw(Program program) {
    clear_frame();
    switch (program) {
    case wirecube:
        cubes::wirecube::dessine_objet(&wire);
        break;
    case facecube:
        cubes::facecube::dessine_objet(&solid);
        break;
    case cullcube:
        cubes::cullcube::dessine_objet(&solid);
        break;
    }
}

bool valid(int program, int angle) {
    return program >= 0 && program < program_count && angle >= 0 && angle < turn;
}

// The page speaks of one numbering of the vertices, the solid cube's: wirecube's model has the
// same eight corners in another order.
int solid_number(int wire_vertex) {
    const cubes::_3D& w = cubes::fil::Cube[wire_vertex];
    for (int v = 0; v < 8; ++v) {
        const cubes::_3D& s = cubes::plein::Cube[v];
        if (s.x == w.x && s.y == w.y && s.z == w.z) return v;
    }
    return -1;
}

// Every pixel of the frame, in order, or of the rows top to bottom (not included), or of the
// box of columns left to right (included) on those rows, that differs from the same byte of
// `under` (a frame's worth): what the scratch drawings left there. (The filler's truncated ends
// can fall a column outside the corners' bounds: a face is read whole rows at a time.) The rows
// are read eight bytes at a time, and eight alike are passed by together.
template <typename Visit>
void each_pixel_unlike(const std::uint8_t* under, Visit visit, int top = 0,
                       int bottom = cubes::hauteur_ecran, int left = 0,
                       int right = cubes::largeur_ecran - 1) {
    top = std::clamp(top, 0, int(cubes::hauteur_ecran));
    bottom = std::clamp(bottom, top, int(cubes::hauteur_ecran));
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = cubes::virtuel + y * cubes::largeur_ecran;
        const std::uint8_t* below = under + y * cubes::largeur_ecran;
        int x = left;
        for (; x + 8 <= right + 1; x += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, row + x, sizeof a);
            std::memcpy(&b, below + x, sizeof b);
            if (a == b) continue;
            for (int i = x; i < x + 8; ++i)
                if (row[i] != below[i]) visit(i, y, row[i]);
        }
        for (; x <= right; ++x)
            if (row[x] != below[x]) visit(x, y, row[x]);
    }
}

// A cleared frame, to find what a drawing wrote by.
const std::uint8_t blank[cubes::taille_ecran] = {};

// The pixels the filler's last polygon wrote on a cleared frame, in its rows: it writes none
// outside them.
template <typename Visit> void each_filled_pixel(Visit visit) {
    each_pixel_unlike(blank, visit, cubes::miny, cubes::maxy);
}

// Clears the rows the filler's last polygon filled.
void clear_filled_rows() {
    if (cubes::miny < cubes::maxy && cubes::miny < cubes::hauteur_ecran)
        std::memset(cubes::virtuel + cubes::miny * cubes::largeur_ecran, 0,
                    std::size_t(std::min<int>(cubes::maxy, cubes::hauteur_ecran) - cubes::miny) *
                        cubes::largeur_ecran);
}

// How many pixels of the frame hold each palette index but 0, the clear's.
void count_values(long (&count)[256]) {
    std::fill(std::begin(count), std::end(count), 0L);
    each_pixel_unlike(blank, [&](int, int, std::uint8_t p) { ++count[p]; });
}

bool in_frame(const cubes::_2D& p) {
    return p.x >= 0 && p.x < cubes::largeur_ecran && p.y >= 0 && p.y < cubes::hauteur_ecran;
}

// A small JSON writer: numbers as the shortest decimal that reads back as the same value.
struct Json {
    std::string text;
    bool first = true;

    void comma() {
        if (!first) text += ',';
        first = false;
    }
    void open(char c) {
        comma();
        text += c;
        first = true;
    }
    void close(char c) {
        text += c;
        first = false;
    }
    void key(const char* name) {
        comma();
        text += '"';
        text += name;
        text += "\":";
        first = true;
    }
    void number(long v) {
        comma();
        text += std::to_string(v);
    }
    // The fewest significant digits that read back as the same float (this C++ library has no
    // std::to_chars for reals). Nine always do, and a digit more never undoes it (the nearest
    // decimal with more digits is no farther): the fewest are found by halving. Printing and
    // reading back is slow here, and the same values come again and again (the model's corners,
    // the translation, a table's entries as the cube turns): each value's text is kept.
    void number(float v) {
        comma();
        static std::unordered_map<std::uint32_t, std::string> written;
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (const auto found = written.find(bits); found != written.end()) {
            text += found->second;
            return;
        }
        char digits[32], shortest[32];
        const auto reads_back = [&](int precision) {
            std::snprintf(digits, sizeof digits, "%.*g", precision, double(v));
            return std::strtof(digits, nullptr) == v;
        };
        int fewest = 9;
        std::snprintf(shortest, sizeof shortest, "%.*g", fewest, double(v));
        for (int least = 1; least < fewest;) {
            const int middle = (least + fewest) / 2;
            if (reads_back(middle)) {
                fewest = middle;
                std::memcpy(shortest, digits, sizeof digits);
            } else {
                least = middle + 1;
            }
        }
        // The values come from the model and the 360 angles: some thousands, but never more
        // kept than this.
        if (written.size() >= 16384) written.clear();
        const std::string& kept = written[bits] = std::strcmp(shortest, "-0") ? shortest : "0";
        text += kept;
    }
    // An array of whole numbers.
    void numbers(std::initializer_list<long> vs) {
        open('[');
        for (long v : vs) number(v);
        close(']');
    }
    void boolean(bool v) {
        comma();
        text += v ? "true" : "false";
    }
    void word(const char* s) {
        comma();
        text += '"';
        text += s;
        text += '"';
    }
    void point(const cubes::_2D& p) {
        open('[');
        number(long(p.x));
        number(long(p.y));
        close(']');
    }
    void point(const cubes::_3D& p) {
        open('[');
        number(p.x);
        number(p.y);
        number(p.z);
        close(']');
    }
};

void write_matrix(Json& j, std::int16_t angle) {
    j.key("sin");
    j.number(cubes::SinTable[angle]);
    j.key("cos");
    j.number(cubes::CosTable[angle]);
    j.key("matrix");
    j.open('[');
    for (int i = 0; i < 4; ++i) {
        j.open('[');
        for (int k = 0; k < 4; ++k) j.number(cubes::matrice[i][k]);
        j.close(']');
    }
    j.close(']');
}

void write_vertices(Json& j) {
    j.key("vertices");
    j.open('[');
    for (int v = 0; v < solid.nbsommet; ++v) {
        const cubes::_sommet& s = solid.sommet[v];
        j.open('{');
        j.key("local");
        j.point(s.local);
        j.key("world");
        j.point(s.monde);
        j.key("screen");
        j.point(s.ecran);
        j.close('}');
    }
    j.close(']');
}

// The line walk from (x1, y1) to (x2, y2) writes one pixel a step along its longer axis (along y
// on a tie): how many steps from the first end a pixel it wrote is.
struct Walk {
    bool along_x;
    int way, x1, y1;
    Walk(int x1_, int y1_, int x2, int y2)
        : along_x(std::abs(x2 - x1_) > std::abs(y2 - y1_)),
          way(along_x ? (x2 < x1_ ? -1 : 1) : (y2 < y1_ ? -1 : 1)), x1(x1_), y1(y1_) {}
    int along(int x, int y) const { return (along_x ? x - x1 : y - y1) * way; }
};

// Each of wirecube's edges drawn alone by line(), in the order dessine_objet draws them. The
// walk writes one pixel per step along the axis it is longer on, so the pixels it wrote, taken
// along that axis from the edge's first end, are its steps in order.
void write_edges(Json& j) {
    j.key("edges");
    j.open('[');
    // Each edge is drawn on a cleared frame: the frame is cleared once, and each edge's pixels,
    // all of them found, are cleared again once read.
    clear_frame();
    std::vector<cubes::_2D> pixels;
    for (int l = 0; l < wire.nbligne; ++l) {
        const std::int16_t a = wire.ligne[l].x, b = wire.ligne[l].y;
        const cubes::_2D from = wire.sommet[a].ecran, to = wire.sommet[b].ecran;
        cubes::line(from.x, from.y, to.x, to.y, 31);
        pixels.clear();
        auto keep = [&](int x, int y, std::uint8_t) {
            pixels.push_back({std::int16_t(x), std::int16_t(y)});
        };
        // A walk between two pixels of the frame stays in the box they span.
        if (in_frame(from) && in_frame(to))
            each_pixel_unlike(blank, keep, std::min(from.y, to.y), std::max(from.y, to.y) + 1,
                              std::min(from.x, to.x), std::max(from.x, to.x));
        else
            each_pixel_unlike(blank, keep);
        for (const cubes::_2D& p : pixels) cubes::virtuel[p.y * cubes::largeur_ecran + p.x] = 0;
        const Walk walk(from.x, from.y, to.x, to.y);
        std::sort(pixels.begin(), pixels.end(), [&](const cubes::_2D& p, const cubes::_2D& q) {
            return walk.along(p.x, p.y) < walk.along(q.x, q.y);
        });
        j.open('{');
        j.key("wire");
        j.open('[');
        j.number(long(a));
        j.number(long(b));
        j.close(']');
        j.key("from");
        j.number(long(solid_number(a)));
        j.key("to");
        j.number(long(solid_number(b)));
        j.key("axis");
        j.word(walk.along_x ? "x" : "y");
        j.key("pixels");
        j.open('[');
        for (const cubes::_2D& p : pixels) j.point(p);
        j.close(']');
        j.close('}');
    }
    j.close(']');
}

// Each face as dessine_poly fills it alone (its span table), then facecube's order: the faces
// filled one after another as facecube fills them, noting whose pixels each one takes; and what
// each solid program's frame shows of it in the end.
void write_faces(Json& j) {
    cubes::_2D corners[faces][4];
    bool has_corners[faces];
    for (int f = 0; f < faces; ++f)
        has_corners[f] = cubes::coins_de_face(&solid, std::int16_t(f), corners[f]);

    struct Counts {
        long filled = 0;       // pixels the face fills alone
        long took[faces] = {}; // in facecube, pixels it took from each earlier face
        long showing[2] = {};  // pixels showing it in facecube's frame and in cullcube's
    } counts[faces];

    j.key("faces");
    j.open('[');
    // Each face is filled on a cleared frame: cleared once, then each face's rows once counted.
    clear_frame();
    for (int f = 0; f < faces; ++f) {
        j.open('{');
        j.key("corners");
        j.open('[');
        const cubes::_quad& q = solid.poly[f];
        for (std::int16_t v : {q.a, q.b, q.c, q.d}) j.number(long(v));
        j.close(']');
        if (has_corners[f]) {
            j.key("normal");
            j.number(long(cubes::cullcube::normale(corners[f])));
            j.key("kept");
            j.boolean(cubes::cullcube::face_vers_oeil(corners[f]));
            cubes::dessine_poly(corners[f], 4, std::uint8_t(facecube_first_grey + f));
            each_filled_pixel([&](int, int, std::uint8_t) { ++counts[f].filled; });
            clear_filled_rows();
            j.key("top");
            j.number(long(cubes::miny));
            j.key("bottom");
            j.number(long(cubes::maxy));
            j.key("spans");
            j.open('[');
            for (int y = cubes::miny; y < cubes::maxy; ++y) {
                j.open('[');
                j.number(long(cubes::scanline[y].gauche));
                j.number(long(cubes::scanline[y].droite));
                j.close(']');
            }
            j.close(']');
        }
        j.close('}');
    }
    j.close(']');

    // facecube's loop, one face at a time into a frame that keeps the faces before (the frame
    // is clear again).
    static std::uint8_t before[cubes::taille_ecran];
    std::memset(before, 0, sizeof before);
    for (int f = 0; f < faces; ++f) {
        if (!has_corners[f]) continue;
        cubes::dessine_poly(corners[f], 4, std::uint8_t(facecube_first_grey + f));
        // Only the face's rows change: elsewhere the frame is what before holds already, and
        // so is it on them where the face wrote nothing new.
        each_pixel_unlike(before, [&](int x, int y, std::uint8_t p) {
            std::uint8_t& was = before[y * cubes::largeur_ecran + x];
            if (p == facecube_first_grey + f && was)
                ++counts[f].took[was - facecube_first_grey];
            was = p;
        }, cubes::miny, cubes::maxy);
    }
    // They add up to facecube's own frame, or the counts tell of another order than its own.
    draw(facecube);
    const bool same = std::memcmp(before, cubes::virtuel, cubes::taille_ecran) == 0;
    long shown[256];
    count_values(shown);
    for (int f = 0; f < faces; ++f) counts[f].showing[0] = shown[facecube_first_grey + f];
    draw(cullcube);
    count_values(shown);
    for (int f = 0; f < faces; ++f) counts[f].showing[1] = shown[cullcube_first_grey + f];

    j.key("order_is_facecube");
    j.boolean(same);
    j.key("fill");
    j.open('[');
    for (int f = 0; f < faces; ++f) {
        j.open('{');
        j.key("filled");
        j.number(counts[f].filled);
        j.key("took");
        j.open('[');
        for (int g = 0; g < faces; ++g) j.number(counts[f].took[g]);
        j.close(']');
        j.key("showing");
        j.open('[');
        j.number(counts[f].showing[0]);
        j.number(counts[f].showing[1]);
        j.close(']');
        j.close('}');
    }
    j.close(']');
}


// --- the frame's steps ---------------------------------------------------------------------
//
// Each program's drawing loop, taken a step at a time by the program's own dessine_objet on a
// copy of its object in which the steps it is not to take name a vertex the object does not
// have: the loop then passes them by, as it passes by any such edge or face, and draws the
// others exactly as in the whole frame. A step's pixel writes are what it alone leaves on a
// cleared frame (no step writes index 0, the clear's), put in the order the core writes them:
// the line walk one pixel a step along its longer axis from its first end, the filler row by
// row from the top, each row from its left end.

// An edge or face index that names no vertex: the loop skips it.
constexpr std::int16_t no_vertex = -1;

struct Walked {
    int x, y;
    int error;    // the walk's error term as the pixel is written
    bool stepped; // whether the walk then moved along its shorter axis too
};

struct Row {
    int y, left, right; // filled from left up to, not including, right
    int first;          // the index of its first write in the step
};

struct Step {
    int loop = 0;         // the index in the drawing loop, 0 first
    int value = 0;        // the palette index it writes
    bool draws = true;    // false for a face cullcube culls
    int from = -1, to = -1; // wirecube: the edge's ends in the solid cube's numbering
    cubes::_2D ends[2] = {}; // and on the screen
    int normal = 0;       // cullcube: the facing test's value
    std::vector<std::uint16_t> writes; // frame byte offsets, in the order written
    std::vector<Walked> walk;          // an edge's pixels with the walk's numbers
    std::vector<Row> rows;             // a face's rows
    std::vector<std::uint16_t> covers; // cullcube, a culled face: the pixels facecube fills for it
};

struct Steps {
    int angle = -1;
    std::vector<Step> of[program_count];
} steps;

// The program's loop over a copy of its object that keeps only the steps keep() says.
template <typename Keep> void draw_steps(Program program, Keep keep) {
    clear_frame();
    if (program == wirecube) {
        cubes::fil::_objet w = wire;
        for (int l = 0; l < w.nbligne; ++l)
            if (!keep(l)) w.ligne[l] = {no_vertex, no_vertex};
        cubes::wirecube::dessine_objet(&w);
    } else {
        cubes::plein::_objet s = solid;
        for (int f = 0; f < s.nbpolygone; ++f)
            if (!keep(f)) s.poly[f] = {no_vertex, no_vertex, no_vertex, no_vertex};
        if (program == facecube) cubes::facecube::dessine_objet(&s);
        else cubes::cullcube::dessine_objet(&s);
    }
}

int step_count(Program program) { return program == wirecube ? wire.nbligne : solid.nbpolygone; }

// The walk from (x1, y1) to (x2, y2) one pixel a step along its longer axis (along y on a tie):
// the pixels it wrote, taken along that axis from the first end, are its steps in order. The
// error term is the walk's, recovered from where it went: along x it starts at -xdiff, gains
// ydiff a pixel and gives back xdiff each time the row changes, which it does when it is above
// zero; along y it starts at 0, gains xdiff and gives back ydiff as the column changes.
void order_walk(Step& step, int x1, int y1, int x2, int y2) {
    const int xdiff = std::abs(x2 - x1), ydiff = std::abs(y2 - y1);
    const Walk walk(x1, y1, x2, y2);
    const bool along_x = walk.along_x;
    auto along = [&](std::uint16_t at) {
        return walk.along(at % cubes::largeur_ecran, at / cubes::largeur_ecran);
    };
    std::sort(step.writes.begin(), step.writes.end(),
              [&](std::uint16_t a, std::uint16_t b) { return along(a) < along(b); });
    const int n = int(step.writes.size());
    for (int i = 0; i < n; ++i) {
        const int x = step.writes[i] % cubes::largeur_ecran, y = step.writes[i] / cubes::largeur_ecran;
        const int across = along_x ? std::abs(y - y1) : std::abs(x - x1);
        const int error = along_x ? -xdiff + i * ydiff - across * xdiff : i * xdiff - across * ydiff;
        bool stepped;
        if (i + 1 < n) {
            const int nx = step.writes[i + 1] % cubes::largeur_ecran, ny = step.writes[i + 1] / cubes::largeur_ecran;
            stepped = along_x ? ny != y : nx != x;
        } else {
            stepped = error + (along_x ? ydiff : xdiff) > 0; // past the end: nothing is written
        }
        step.walk.push_back({x, y, error, stepped});
    }
}

// A face's rows as the fill wrote them, in frame order already: one run a row.
void order_rows(Step& step) {
    for (int i = 0; i < int(step.writes.size()); ++i) {
        const int x = step.writes[i] % cubes::largeur_ecran, y = step.writes[i] / cubes::largeur_ecran;
        if (step.rows.empty() || step.rows.back().y != y) step.rows.push_back({y, x, x + 1, i});
        else step.rows.back().right = x + 1;
    }
}

// Every pixel the program's loop writes when it keeps only step k, in frame order; the frame
// keeps them, so the value written is there to read.
std::vector<std::uint16_t> written_alone(Program program, int k) {
    draw_steps(program, [k](int s) { return s == k; });
    std::vector<std::uint16_t> written;
    each_pixel_unlike(blank, [&](int x, int y, std::uint8_t) {
        written.push_back(std::uint16_t(y * cubes::largeur_ecran + x));
    });
    return written;
}

void work_out_steps(int angle) {
    if (steps.angle == angle) return;
    place(std::int16_t(angle));
    for (int p = 0; p < program_count; ++p) {
        const Program program = Program(p);
        std::vector<Step>& list = steps.of[p];
        list.assign(std::size_t(step_count(program)), Step{});
        for (int k = 0; k < int(list.size()); ++k) {
            Step& step = list[std::size_t(k)];
            step.loop = k;
            step.writes = written_alone(program, k);
            step.value = step.writes.empty() ? 0 : cubes::virtuel[step.writes.front()];
            if (program == wirecube) {
                const std::int16_t a = wire.ligne[k].x, b = wire.ligne[k].y;
                step.from = solid_number(a);
                step.to = solid_number(b);
                const cubes::_2D e = wire.sommet[a].ecran, f = wire.sommet[b].ecran;
                step.ends[0] = e;
                step.ends[1] = f;
                order_walk(step, e.x, e.y, f.x, f.y);
                continue;
            }
            order_rows(step);
            // A face with no pixel leaves its grey unseen: it is still the loop's grey for it.
            if (!step.value)
                step.value = (program == facecube ? facecube_first_grey : cullcube_first_grey) + k;
            cubes::_2D corners[4];
            if (program == cullcube && cubes::coins_de_face(&solid, std::int16_t(k), corners)) {
                step.normal = cubes::cullcube::normale(corners);
                step.draws = cubes::cullcube::face_vers_oeil(corners);
                // What the culled face would have covered: the pixels facecube fills for it,
                // its step worked out already.
                if (!step.draws) step.covers = steps.of[facecube][std::size_t(k)].writes;
            }
        }
    }
    steps.angle = angle;
}

bool has(const std::vector<std::uint16_t>& sorted, std::uint16_t at) {
    return std::binary_search(sorted.begin(), sorted.end(), at);
}

void write_steps(Json& j) {
    j.key("programs");
    j.open('[');
    for (int p = 0; p < program_count; ++p) {
        j.open('[');
        for (const Step& s : steps.of[p]) {
            j.open('{');
            j.key("value");
            j.number(long(s.value));
            j.key("draws");
            j.boolean(s.draws);
            j.key("writes");
            j.number(long(s.writes.size()));
            if (p == wirecube) {
                j.key("from");
                j.number(long(s.from));
                j.key("to");
                j.number(long(s.to));
                j.key("ends");
                j.open('[');
                j.point(s.ends[0]);
                j.point(s.ends[1]);
                j.close(']');
                j.key("walk");
                j.open('[');
                for (const Walked& w : s.walk) j.numbers({w.x, w.y, w.error, long(w.stepped)});
                j.close(']');
            } else {
                if (p == cullcube) {
                    j.key("normal");
                    j.number(long(s.normal));
                }
                j.key("rows");
                j.open('[');
                for (const Row& r : s.rows) j.numbers({r.y, r.left, r.right, r.first});
                j.close(']');
            }
            j.close('}');
        }
        j.close(']');
    }
    j.close(']');
}

// Every write to the pixel at offset `at`, program by program, in order: the step (counting
// from 1), the value written and the value it replaced; and the steps that came to the pixel
// and left it: a face cullcube culls that would have covered it, a row whose right end it is.
void write_history(Json& j, int x, int y) {
    const std::uint16_t at = std::uint16_t(y * cubes::largeur_ecran + x);
    j.key("programs");
    j.open('[');
    for (int p = 0; p < program_count; ++p) {
        j.open('{');
        j.key("writes");
        j.open('[');
        int now = 0;
        for (const Step& s : steps.of[p]) {
            const bool wrote = p == wirecube
                                   ? std::find(s.writes.begin(), s.writes.end(), at) != s.writes.end()
                                   : has(s.writes, at);
            if (!wrote) continue;
            j.open('[');
            j.number(long(s.loop + 1));
            j.number(long(s.value));
            j.number(long(now));
            j.close(']');
            now = s.value;
        }
        j.close(']');
        j.key("passed");
        j.open('[');
        for (const Step& s : steps.of[p]) {
            if (!s.draws && has(s.covers, at)) {
                j.open('[');
                j.number(long(s.loop + 1));
                j.word("culled");
                j.close(']');
            }
            for (const Row& r : s.rows)
                if (r.y == y && r.right == x) {
                    j.open('[');
                    j.number(long(s.loop + 1));
                    j.word("right end");
                    j.close(']');
                }
        }
        j.close(']');
        j.close('}');
    }
    j.close(']');
}

} // namespace
} // namespace lab

extern "C" {

// The program's frame at the angle, in the off-screen frame (64000 palette indices, row by
// row); null for a program other than 0 (wirecube), 1 (facecube), 2 (cullcube) or an angle
// outside 0..359.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lab_frame(int program, int angle) {
    if (!lab::valid(program, angle)) return nullptr;
    lab::prepare();
    lab::place(std::int16_t(angle));
    lab::draw(lab::Program(program));
    return cubes::virtuel;
}

// The grey a solid program (1: facecube, 2: cullcube) fills its face 0 in; face f is filled in
// that plus f. 0 for any other program.
EMSCRIPTEN_KEEPALIVE int lab_first_grey(int program) {
    return program == lab::facecube ? lab::facecube_first_grey
           : program == lab::cullcube ? lab::cullcube_first_grey
                                      : 0;
}

// The default VGA palette the switch into mode 13h loads: 256 entries of r, g, b.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lab_palette() {
    static_assert(sizeof(pc::Colour) == 3, "the page reads the palette as r, g, b bytes");
    return &pc::vga_palette[0].r;
}

// What the code computes on the way to the three frames at the angle, as JSON (an empty text
// for an angle outside 0..359). It leaves the off-screen frame holding cullcube's frame.
EMSCRIPTEN_KEEPALIVE const char* lab_overlay(int angle) {
    static lab::Json j;
    j = lab::Json{};
    if (!lab::valid(0, angle)) return "";
    lab::prepare();
    lab::place(std::int16_t(angle));
    j.open('{');
    j.key("angle");
    j.number(long(angle));
    lab::write_matrix(j, std::int16_t(angle));
    lab::write_vertices(j);
    lab::write_edges(j);
    lab::write_faces(j);
    j.close('}');
    return j.text.c_str();
}

// The program's off-screen frame after the first `step` steps of its drawing loop (0: the
// cleared frame; past its last step, its whole frame), with the first `pixels` writes of the
// next step; null for a program, angle or count out of range.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lab_step_frame(int program, int angle, int step, int pixels) {
    if (!lab::valid(program, angle) || step < 0 || pixels < 0) return nullptr;
    lab::prepare();
    lab::work_out_steps(angle);
    // The steps may have been kept from before, the cube placed at another angle since.
    lab::place(std::int16_t(angle));
    lab::draw_steps(lab::Program(program), [step](int s) { return s < step; });
    const std::vector<lab::Step>& list = lab::steps.of[program];
    if (step < int(list.size())) {
        const lab::Step& next = list[std::size_t(step)];
        const std::size_t n = std::min(next.writes.size(), std::size_t(pixels));
        for (std::size_t i = 0; i < n; ++i) cubes::virtuel[next.writes[i]] = std::uint8_t(next.value);
    }
    return cubes::virtuel;
}

// The three programs' steps at the angle, as JSON (an empty text outside 0..359): for each
// step of each loop the value it writes, how many pixels, and for an edge its ends (by vertex
// and on the screen) and its walk
// ([x, y, error term, 1 if the walk then stepped across or 0]), for a face its rows ([row, left, right, first write]).
EMSCRIPTEN_KEEPALIVE const char* lab_steps(int angle) {
    static lab::Json j;
    j = lab::Json{};
    if (!lab::valid(0, angle)) return "";
    lab::prepare();
    lab::work_out_steps(angle);
    j.open('{');
    j.key("angle");
    j.number(long(angle));
    lab::write_steps(j);
    j.close('}');
    return j.text.c_str();
}

// The writes to pixel (x, y) at the angle, program by program, as JSON: each [step, value,
// value before]; and [step, why] for the steps that came to it and left it.
EMSCRIPTEN_KEEPALIVE const char* lab_history(int angle, int x, int y) {
    static lab::Json j;
    j = lab::Json{};
    if (!lab::valid(0, angle) || x < 0 || x >= cubes::largeur_ecran || y < 0 || y >= cubes::hauteur_ecran)
        return "";
    lab::prepare();
    lab::work_out_steps(angle);
    j.open('{');
    lab::write_history(j, x, y);
    j.close('}');
    return j.text.c_str();
}

} // extern "C"
