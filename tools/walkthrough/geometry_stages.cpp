// The stages before any drawing: the model, the object matrix, transformation and projection.
#include <cmath>
#include <cstring>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "programs/matrice_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tools/walkthrough/picture.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {
namespace {

using cubes::_3D;

std::string sign(float v) { return v < 0 ? "−1" : "+1"; }

bool same_corner(const _3D& a, const _3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The solid model's number for a corner of the wireframe model.
int solid_number(const _3D& corner) {
    for (int v = 0; v < 8; ++v)
        if (same_corner(cubes::plein::Cube[v], corner)) return v;
    disagree("a wirecube corner that is not a corner of the solid cube");
}

// The plane a face lies in: the coordinate its four corners share.
std::string plane(const cubes::_quad& q) {
    const _3D* c = cubes::plein::Cube;
    const char* axes = "xyz";
    for (int axis = 0; axis < 3; ++axis) {
        auto coordinate = [&](int v) { return (&c[v].x)[axis]; };
        float k = coordinate(q.a);
        if (coordinate(q.b) == k && coordinate(q.c) == k && coordinate(q.d) == k)
            return std::string(1, axes[axis]) + " = " + sign(k);
    }
    disagree("a face that is not flat on one axis");
}

Rows matrix_rows(cubes::ligne_matrice* m) {
    Rows rows{{"", "column 0", "column 1", "column 2", "column 3"}};
    for (int i = 0; i < 4; ++i) {
        rows.push_back({"**row " + whole(i) + "**"});
        for (int j = 0; j < 4; ++j) rows.back().push_back(decimal(m[i][j]));
    }
    return rows;
}

bool same_matrix(cubes::ligne_matrice* a, cubes::ligne_matrice* b) {
    return std::memcmp(a, b, sizeof(cubes::_mat4x4)) == 0;
}

} // namespace

void prepare(Frame& f, std::int16_t angle) {
    f.angle = angle;
    cubes::precalc();
    cubes::plein::initialise_objet(&f.solid);
    cubes::fil::initialise_objet(&f.wire);
    cubes::matrice_objet(cubes::matrice, angle);
    cubes::transformation(&f.solid, cubes::matrice);
    cubes::transformation(&f.wire, cubes::matrice);
    f.fields["angle"] = whole(angle);
}

void model(Frame& f) {
    Rows vertices{{"vertex", "x", "y", "z"}};
    for (int v = 0; v < f.solid.nbsommet; ++v) {
        const _3D& p = f.solid.sommet[v].local;
        vertices.push_back({"**" + whole(v) + "**", decimal(p.x), decimal(p.y), decimal(p.z)});
    }
    f.fields["solid_vertices"] = table(vertices);

    Rows faces{{"face", "a", "b", "c", "d", "plane", "facecube's grey", "cullcube's grey"}};
    for (int i = 0; i < f.solid.nbpolygone; ++i) {
        const cubes::_quad& q = f.solid.poly[i];
        faces.push_back({"**" + whole(i) + "**", whole(q.a), whole(q.b), whole(q.c), whole(q.d),
                         plane(q), whole(i + 20), whole(i + 21)});
    }
    f.fields["faces"] = table(faces);

    Rows wire{{"wirecube vertex", "x", "y", "z", "the same corner in the solid cube"}};
    for (int v = 0; v < f.wire.nbsommet; ++v) {
        const _3D& p = f.wire.sommet[v].local;
        wire.push_back({"**" + whole(v) + "**", decimal(p.x), decimal(p.y), decimal(p.z),
                        whole(solid_number(p))});
    }
    f.fields["wire_vertices"] = table(wire);

    std::string edges;
    for (int e = 0; e < f.wire.nbligne; ++e) {
        if (e) edges += ", ";
        edges += whole(f.wire.ligne[e].x) + "–" + whole(f.wire.ligne[e].y);
    }
    f.fields["wire_edges"] = edges;
}

void object_matrix(Frame& f) {
    const std::int16_t a = f.angle;
    f.fields["sin"] = decimal(cubes::SinTable[a]);
    f.fields["cos"] = decimal(cubes::CosTable[a]);

    // Each rotation alone: composed onto the identity, the other two angles 0.
    cubes::_mat4x4 alone;
    const char* names[3] = {"rotation_y", "rotation_x", "rotation_z"};
    const std::int16_t angles[3][3] = {{0, a, 0}, {a, 0, 0}, {0, 0, a}};
    for (int r = 0; r < 3; ++r) {
        cubes::ident_matrice(alone);
        cubes::rotation(alone, angles[r][0], angles[r][1], angles[r][2]);
        f.fields[names[r]] = table(matrix_rows(alone));
    }

    // The chain of the frame loop, one step at a time.
    cubes::_mat4x4 m;
    cubes::ident_matrice(m);
    cubes::echelle(m, 20.0f, 20.0f, 20.0f);
    f.fields["after_scale"] = table(matrix_rows(m));
    cubes::rotation(m, a, a, a);
    f.fields["after_rotation"] = table(matrix_rows(m));
    cubes::translation(m, 0.0f, 0.0f, -100.0f);
    f.fields["object_matrix"] = table(matrix_rows(m));
    if (!same_matrix(m, cubes::matrice)) disagree("the chain of steps is not matrice_objet");
}

void projection(Frame& f) {
    Rows rows{{"vertex", "world x", "world y", "world z", "k = 200 / z", "x·k + 160", "y·k + 100",
               "screen x", "screen y"}};
    std::vector<int> xs, ys;
    for (int v = 0; v < f.solid.nbsommet; ++v) {
        const cubes::_sommet& s = f.solid.sommet[v];
        double k = double(200.0f) / double(s.monde.z);
        double sx = double(s.monde.x) * k + double(160.0f);
        double sy = double(s.monde.y) * k + double(100.0f);
        if (std::int16_t(sx) != s.ecran.x || std::int16_t(sy) != s.ecran.y)
            disagree("a screen point that is not the truncated projection");
        rows.push_back({"**" + whole(v) + "**", decimal(s.monde.x), decimal(s.monde.y),
                        decimal(s.monde.z), decimal(k), decimal(sx), decimal(sy), whole(s.ecran.x),
                        whole(s.ecran.y)});
        xs.push_back(s.ecran.x);
        ys.push_back(s.ecran.y);
    }
    f.fields["projection"] = table(rows);

    // wirecube's frame, its edges dimmed, with the solid cube's numbers at the screen points.
    clear_frame();
    cubes::wirecube::dessine_objet(&f.wire);
    std::vector<std::uint8_t> frame = frame_copy();
    for (std::uint8_t& p : frame)
        if (p == 31) p = 23;
    View view{{0, 0, cubes::largeur_ecran, cubes::hauteur_ecran}, 2, 0, false};
    Picture p = show(view, frame.data());
    double cx = 0, cy = 0;
    for (int v = 0; v < 8; ++v) cx += xs[v] / 8.0, cy += ys[v] / 8.0;
    for (int v = 0; v < 8; ++v) {
        fill_cell(p, view, xs[v], ys[v], yellow);
        double dx = xs[v] - cx, dy = ys[v] - cy, d = std::sqrt(dx * dx + dy * dy);
        int lx = cell_x(view, xs[v]) + int(dx / d * 16) - 3;
        int ly = cell_y(view, ys[v]) + int(dy / d * 16) - 5;
        label(p, lx, ly, whole(v), yellow, 2);
    }
    save(p, f.pictures + "/projection.png");
    f.fields["projection_picture"] = f.link + "/projection.png";
}

} // namespace walkthrough
