// The lab's way into the drawing core (lab.html, the index): any program's frame at any angle,
// drawn by the programs' own code into the off-screen frame, and what the code did on the way
// there, as JSON for the page: the object matrix, the vertices in world and screen coordinates,
// each edge's pixels in the order the line walk wrote them, each face's spans, facecube's fill
// order and cullcube's facing test. Nothing here draws or decides anything itself: every pixel
// and number comes out of the core's own functions, called as the frame loop calls them.
//
// There is one off-screen frame: each call draws into it over what it held.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <string>
#include <vector>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "platform/common/palette.h"
#include "programs/coins.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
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
// The first grey of each solid program: face f is filled in that plus f.
constexpr int facecube_first_grey = 20;
constexpr int cullcube_first_grey = 21;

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

// Every pixel of the frame, in order: what the scratch drawings left there. (The filler's
// truncated ends can fall a column outside the corners' bounds, so no smaller box will do.)
template <typename Visit> void each_pixel(Visit visit) {
    for (int y = 0; y < cubes::hauteur_ecran; ++y)
        for (int x = 0; x < cubes::largeur_ecran; ++x)
            visit(x, y, cubes::virtuel[y * cubes::largeur_ecran + x]);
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
    // std::to_chars for reals).
    void number(float v) {
        comma();
        char digits[32];
        for (int precision = 1; precision <= 9; ++precision) {
            std::snprintf(digits, sizeof digits, "%.*g", precision, double(v));
            if (std::strtof(digits, nullptr) == v) break;
        }
        text += std::strcmp(digits, "-0") ? digits : "0";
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

// Each of wirecube's edges drawn alone by line(), in the order dessine_objet draws them. The
// walk writes one pixel per step along the axis it is longer on, so the pixels it wrote, taken
// along that axis from the edge's first end, are its steps in order.
void write_edges(Json& j) {
    j.key("edges");
    j.open('[');
    for (int l = 0; l < wire.nbligne; ++l) {
        const std::int16_t a = wire.ligne[l].x, b = wire.ligne[l].y;
        const cubes::_2D from = wire.sommet[a].ecran, to = wire.sommet[b].ecran;
        clear_frame();
        cubes::line(from.x, from.y, to.x, to.y, 31);
        std::vector<cubes::_2D> pixels;
        each_pixel([&](int x, int y, std::uint8_t p) {
            if (p) pixels.push_back({std::int16_t(x), std::int16_t(y)});
        });
        const bool along_x = std::abs(to.x - from.x) > std::abs(to.y - from.y);
        const int way = along_x ? (to.x < from.x ? -1 : 1) : (to.y < from.y ? -1 : 1);
        std::sort(pixels.begin(), pixels.end(), [&](const cubes::_2D& p, const cubes::_2D& q) {
            return (along_x ? p.x - q.x : p.y - q.y) * way < 0;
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
        j.word(along_x ? "x" : "y");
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
    std::vector<std::uint8_t> before(cubes::taille_ecran, 0);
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
            clear_frame();
            cubes::dessine_poly(corners[f], 4, std::uint8_t(facecube_first_grey + f));
            each_pixel([&](int, int, std::uint8_t p) { counts[f].filled += p != 0; });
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

    // facecube's loop, one face at a time into a frame that keeps the faces before.
    clear_frame();
    for (int f = 0; f < faces; ++f) {
        if (!has_corners[f]) continue;
        cubes::dessine_poly(corners[f], 4, std::uint8_t(facecube_first_grey + f));
        each_pixel([&](int x, int y, std::uint8_t p) {
            std::uint8_t& was = before[y * cubes::largeur_ecran + x];
            if (p == facecube_first_grey + f && was && was != p)
                ++counts[f].took[was - facecube_first_grey];
            was = p;
        });
    }
    // They add up to facecube's own frame, or the counts tell of another order than its own.
    draw(facecube);
    bool same = true;
    each_pixel([&](int x, int y, std::uint8_t p) {
        same &= before[y * cubes::largeur_ecran + x] == p;
        if (p >= facecube_first_grey && p < facecube_first_grey + faces)
            ++counts[p - facecube_first_grey].showing[0];
    });
    draw(cullcube);
    each_pixel([&](int, int, std::uint8_t p) {
        if (p >= cullcube_first_grey && p < cullcube_first_grey + faces)
            ++counts[p - cullcube_first_grey].showing[1];
    });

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

} // extern "C"
