// The numbers the lab shows beside its pictures, as this program works them out: the matrix
// chain step by step, the projection redone by hand, each edge's walk told step by step, the
// facing value's two products, the span tables and facecube's order; for the lab's tests.
#include <cstring>

#include "geometry/matrice.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {
namespace {

std::string list(const std::vector<std::string>& items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
    return s + "]";
}

std::string pair(long a, long b) { return "[" + whole(a) + "," + whole(b) + "]"; }

std::string at_angle(std::int16_t angle) {
    Frame f;
    prepare(f, angle);

    cubes::_mat4x4 m;
    cubes::ident_matrice(m);
    cubes::echelle(m, 20.0f, 20.0f, 20.0f);
    cubes::rotation(m, angle, angle, angle);
    cubes::translation(m, 0.0f, 0.0f, -100.0f);
    if (std::memcmp(m, cubes::matrice, sizeof m))
        disagree("the chain of steps is not matrice_objet");
    std::vector<std::string> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back(
            list({decimal(m[i][0]), decimal(m[i][1]), decimal(m[i][2]), decimal(m[i][3])}));

    std::vector<std::string> vertices;
    for (int v = 0; v < f.solid.nbsommet; ++v) {
        const cubes::_3D& w = f.solid.sommet[v].monde;
        double k = double(200.0f) / double(w.z);
        long x = std::int16_t(double(w.x) * k + double(160.0f));
        long y = std::int16_t(double(w.y) * k + double(100.0f));
        vertices.push_back("{\"world\":" + list({decimal(w.x), decimal(w.y), decimal(w.z)}) +
                           ",\"screen\":" + pair(x, y) + "}");
    }

    std::vector<std::string> edges;
    for (int l = 0; l < f.wire.nbligne; ++l) {
        const cubes::_2D a = f.wire.sommet[f.wire.ligne[l].x].ecran;
        const cubes::_2D b = f.wire.sommet[f.wire.ligne[l].y].ecran;
        const Walk w = walk(a.x, a.y, b.x, b.y);
        std::vector<std::string> pixels;
        for (const Step& s : w.steps) pixels.push_back(pair(s.x, s.y));
        edges.push_back("{\"from\":" + whole(solid_number(f.wire.ligne[l].x)) +
                        ",\"to\":" + whole(solid_number(f.wire.ligne[l].y)) + ",\"axis\":\"" +
                        (w.x_major ? "x" : "y") + "\",\"pixels\":" + list(pixels) + "}");
    }

    const Order order = fill_order(f);
    std::vector<std::string> faces, fill;
    for (int face = 0; face < face_count; ++face) {
        std::int16_t p1, p2;
        std::int16_t normal = signed_area(f, face, &p1, &p2);
        Spans s = spans_of(f, face);
        std::vector<std::string> spans;
        for (auto [left, right] : s.rows) spans.push_back(pair(left, right));
        faces.push_back(
            "{\"p1\":" + whole(p1) + ",\"p2\":" + whole(p2) + ",\"normal\":" + whole(normal) +
            ",\"kept\":" + (normal < 0 ? "true" : "false") + ",\"top\":" + whole(s.top) +
            ",\"bottom\":" + whole(s.bottom) + ",\"spans\":" + list(spans) + "}");
        std::vector<std::string> took;
        for (int g = 0; g < face_count; ++g) took.push_back(whole(order.took[face][g]));
        fill.push_back("{\"filled\":" + whole(order.filled[face]) + ",\"took\":" + list(took) +
                       ",\"showing\":" +
                       pair(order.showing_facecube[face], order.showing_cullcube[face]) + "}");
    }
    return "{\"angle\":" + whole(angle) + ",\"matrix\":" + list(rows) +
           ",\"vertices\":" + list(vertices) + ",\"edges\":" + list(edges) +
           ",\"faces\":" + list(faces) + ",\"fill\":" + list(fill) + "}";
}

} // namespace

std::string numbers(int angle) {
    if (angle >= 0) return at_angle(std::int16_t(angle)) + "\n";
    std::vector<std::string> all;
    for (int a = 0; a < 360; ++a) all.push_back(at_angle(std::int16_t(a)));
    return list(all) + "\n";
}

} // namespace walkthrough
