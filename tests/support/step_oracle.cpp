// The writes each program's frame is made of at one angle, step by step, as the references in
// oracle.h make them: wirecube's edges by the line's closed form, the faces by the reference
// filler (its span table read back row by row, each from its left end), cullcube's facing test
// by its formula. The browser tests hold the lab's steps to it.
// Usage: step_oracle ANGLE   (0..359); prints
//   {"programs":[[{"value":V,"writes":[[x,y],...]},...],...]}, wirecube, facecube, cullcube,
//   each of wirecube's steps with "ends":[[x1,y1],[x2,y2]] too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "programs/matrice_objet.h"
#include "tests/support/oracle.h"

namespace {

// The programs' colours: wirecube draws in white (31), facecube face f in 20 + f, cullcube in
// 21 + f (the colours the programs are defined to draw in, docs/how-a-frame-is-made.md).
constexpr int white = 31;
constexpr int facecube_grey = 20;
constexpr int cullcube_grey = 21;

using Writes = std::vector<support::Pixel>;

cubes::_2D screen(const cubes::_3D& local) {
    cubes::_sommet s{};
    s.local = local;
    s.monde = support::world_as_written(local, cubes::matrice);
    support::projection_as_written(s);
    return s.ecran;
}

Writes face_writes(const cubes::_2D corners[4]) {
    static std::uint8_t image[320 * 200];
    support::poly_as_written(image, corners, 4, 1);
    const support::WrittenTable t = support::table_as_written();
    Writes w;
    for (int y = t.first_row; y < t.end_row; ++y) {
        int a = t.left[y], b = t.right[y];
        if (a > b) std::swap(a, b);
        for (int x = a; x < b; ++x) w.push_back({x, y});
    }
    return w;
}

void print(std::string& out, int value, const Writes& w, const std::string& more = "") {
    out += "{" + more + "\"value\":" + std::to_string(value) + ",\"writes\":[";
    for (std::size_t i = 0; i < w.size(); ++i)
        out += (i ? ",[" : "[") + std::to_string(w[i].first) + "," + std::to_string(w[i].second) + "]";
    out += "]}";
}

} // namespace

int main(int argc, char** argv) {
    const int angle = argc == 2 ? std::atoi(argv[1]) : -1;
    if (angle < 0 || angle > 359) {
        std::fprintf(stderr, "usage: step_oracle ANGLE (0 to 359)\n");
        return 2;
    }
    cubes::precalc();
    cubes::matrice_objet(cubes::matrice, std::int16_t(angle));
    std::string out = "{\"programs\":[[";
    for (int l = 0; l < 12; ++l) {
        const cubes::_2D a = screen(cubes::fil::Cube[cubes::fil::Ligne[l].x]);
        const cubes::_2D b = screen(cubes::fil::Cube[cubes::fil::Ligne[l].y]);
        if (l) out += ',';
        const std::string ends = "\"ends\":[[" + std::to_string(a.x) + "," + std::to_string(a.y) + "],[" +
                                 std::to_string(b.x) + "," + std::to_string(b.y) + "]],";
        print(out, white, support::line_pixels(a.x, a.y, b.x, b.y), ends);
    }
    std::string cull;
    out += "],[";
    for (int f = 0; f < 6; ++f) {
        const cubes::_quad& q = cubes::plein::faces[f];
        cubes::_2D c[4];
        int i = 0;
        for (int v : {q.a, q.b, q.c, q.d}) c[i++] = screen(cubes::plein::Cube[v]);
        const Writes w = face_writes(c);
        if (f) out += ',', cull += ',';
        print(out, facecube_grey + f, w);
        // Twice the signed area of the first three corners, in 16 bits: negative turns towards
        // the eye, and only those faces are filled.
        const int p1 = std::int16_t(std::int16_t(c[0].y - c[2].y) * std::int16_t(c[1].x - c[0].x));
        const int p2 = std::int16_t(std::int16_t(c[0].x - c[2].x) * std::int16_t(c[1].y - c[0].y));
        print(cull, cullcube_grey + f, std::int16_t(p1 - p2) < 0 ? w : Writes{});
    }
    out += "],[" + cull + "]]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
