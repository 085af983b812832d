// The stages before any drawing: the frame's memory and palette, the model, the object matrix,
// transformation and projection.
#include <cmath>
#include <cstring>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "platform/common/palette.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/gris.h"
#include "programs/matrice_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "raster/ligne.h"
#include "tools/walkthrough/picture.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {
namespace {

using cubes::_3D;

std::string sign(float v) { return v < 0 ? "−1" : "+1"; }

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

Rows matrix_rows(cubes::ligne_matrice* m, bool exact) {
    Rows rows{{"", "column 0", "column 1", "column 2", "column 3"}};
    for (int i = 0; i < 4; ++i) {
        rows.push_back({"**row " + whole(i) + "**"});
        for (int j = 0; j < 4; ++j)
            rows.back().push_back(exact ? decimal(m[i][j]) : rounded(m[i][j], 2));
    }
    return rows;
}

// A matrix shown rounded, with its exact elements a click away.
std::string matrix_tables(cubes::ligne_matrice* m, const std::string& what) {
    return table(matrix_rows(m, false)) + "\n<details><summary>The exact elements of " + what +
           "</summary>\n\n" + table(matrix_rows(m, true)) + "\n</details>\n";
}

bool same_matrix(cubes::ligne_matrice* a, cubes::ligne_matrice* b) {
    return std::memcmp(a, b, sizeof(cubes::_mat4x4)) == 0;
}

// The frame's two first rows, and a pixel of its own: the byte of each square.
void memory_picture(Frame& f, int example_x, int example_y) {
    const int columns = 8, rows = 4, cell_w = 44, cell_h = 26, border = 8, gap = 4;
    Picture p = blank(2 * border + columns * (cell_w + gap) + 2 * cell_w,
                      2 * border + rows * (cell_h + gap) + cell_h + 2 * gap, black);
    auto cell = [&](int col, int row, int x, int y, std::uint8_t colour, std::uint8_t ink) {
        int px = border + col * (cell_w + gap), py = border + row * (cell_h + gap);
        fill(p, px, py, cell_w, cell_h, colour);
        std::string n = whole(long(y) * cubes::largeur_ecran + x);
        text(p, px + (cell_w - text_width(n, 2)) / 2, py + (cell_h - 10) / 2, n, ink, 2);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) cell(x, y, x, y, y % 2 ? 20 : 22, white);
    // The pixel of vertex 0, on a row of its own beneath: the same rule gives its byte.
    int py = border + rows * (cell_h + gap) + gap;
    fill(p, border, py + cell_h / 2, columns * (cell_w + gap) - gap, 1, grid_grey);
    int px = border + columns * (cell_w + gap) - gap - 2 * cell_w;
    fill(p, px, py, 2 * cell_w, cell_h, yellow);
    std::string n = whole(long(example_y) * cubes::largeur_ecran + example_x);
    text(p, px + (2 * cell_w - text_width(n, 2)) / 2, py + (cell_h - 10) / 2, n, black, 2);
    save(p, f.pictures + "/memory.png");
    f.fields["memory_picture"] = f.link + "/memory.png";
}

// The 256 colours of the default palette, sixteen a row, and the grey ramp enlarged with the
// greys each program draws in marked beneath.
void palette_picture(Frame& f) {
    const int swatch = 22, border = 8, ramp = 44, gap = 16;
    Picture p = blank(2 * border + 16 * ramp, 2 * border + 16 * swatch + gap + ramp + 60, black);
    int left = border + (16 * ramp - 16 * swatch) / 2;
    for (int i = 0; i < 256; ++i)
        fill(p, left + (i % 16) * swatch + 1, border + (i / 16) * swatch + 1, swatch - 2,
             swatch - 2, std::uint8_t(i));
    // The grey ramp's row outlined.
    fill(p, left - 1, border + swatch - 1, 16 * swatch + 2, 2, yellow);
    fill(p, left - 1, border + 2 * swatch - 1, 16 * swatch + 2, 2, yellow);
    int top = border + 16 * swatch + gap;
    for (int i = 16; i < 32; ++i) {
        int x = border + (i - 16) * ramp;
        fill(p, x + 1, top, ramp - 2, ramp, std::uint8_t(i));
        text(p, x + (ramp - text_width(whole(i), 2)) / 2, top + ramp + 6, whole(i), white, 2);
    }
    // Beneath the ramp: facecube's greys, cullcube's, and wirecube's one.
    const int face_grey = cubes::premier_gris_facecube, cull_grey = cubes::premier_gris_cullcube;
    const int bars[3][2] = {
        {face_grey, face_grey + face_count - 1}, {cull_grey, cull_grey + face_count - 1}, {31, 31}};
    const std::uint8_t colours[3] = {light_cyan, light_green, yellow};
    for (int b = 0; b < 3; ++b) {
        int x0 = border + (bars[b][0] - 16) * ramp + 4, x1 = border + (bars[b][1] - 15) * ramp - 4;
        fill(p, x0, top + ramp + 22 + 10 * b, x1 - x0, 5, colours[b]);
    }
    save(p, f.pictures + "/palette.png");
    f.fields["palette_picture"] = f.link + "/palette.png";

    Rows greys{{"index", "red", "green", "blue", "drawn by"}};
    for (int i = 16; i < 32; ++i) {
        const pc::Colour& c = pc::vga_palette[std::size_t(i)];
        std::string by;
        if (i >= face_grey && i < face_grey + face_count)
            by = "facecube (face " + whole(i - face_grey) + ")";
        if (i >= cull_grey && i < cull_grey + face_count)
            by += std::string(by.empty() ? "" : ", ") + "cullcube (face " + whole(i - cull_grey) +
                  ")";
        if (i == 31) by = "wirecube";
        greys.push_back({"**" + whole(i) + "**", whole(c.r), whole(c.g), whole(c.b), by});
    }
    f.fields["grey_ramp"] = table(greys);
    f.fields["facecube_grey"] = whole(face_grey);
    f.fields["facecube_last_grey"] = whole(face_grey + face_count - 1);
    f.fields["cullcube_grey"] = whole(cull_grey);
    f.fields["cullcube_last_grey"] = whole(cull_grey + face_count - 1);
}

// The solid cube's frame at twice its size, its corners and its faces numbered.
void model_picture(Frame& f) {
    clear_frame();
    cubes::facecube::dessine_objet(&f.solid);
    std::vector<std::uint8_t> frame = frame_copy();
    std::vector<int> xs, ys;
    for (int v = 0; v < f.solid.nbsommet; ++v)
        xs.push_back(f.solid.sommet[v].ecran.x), ys.push_back(f.solid.sommet[v].ecran.y);
    View view{around(xs, ys, 14), 2, 0, false};
    Picture p = show(view, frame.data());
    double cx = 0, cy = 0;
    for (int v = 0; v < 8; ++v) cx += xs[v] / 8.0, cy += ys[v] / 8.0;
    for (int face = 0; face < face_count; ++face) {
        long n = 0, sx = 0, sy = 0;
        for (int i = 0; i < cubes::taille_ecran; ++i)
            if (frame[i] == cubes::premier_gris_facecube + face)
                ++n, sx += i % cubes::largeur_ecran, sy += i / cubes::largeur_ecran;
        if (n < 200) continue; // too thin a sliver to hold its number
        label(p, cell_x(view, int(sx / n)) - 2, cell_y(view, int(sy / n)) - 4, whole(face), white,
              2);
    }
    for (int v = 0; v < 8; ++v) {
        fill_cell(p, view, xs[v], ys[v], yellow);
        double dx = xs[v] - cx, dy = ys[v] - cy, d = std::sqrt(dx * dx + dy * dy);
        label(p, cell_x(view, xs[v]) + int(dx / d * 14) - 3,
              cell_y(view, ys[v]) + int(dy / d * 14) - 5, whole(v), yellow, 2);
    }
    save(p, f.pictures + "/model.png");
    f.fields["model_picture"] = f.link + "/model.png";
}

// The cube after each step of the matrix chain, each seen from the front (x to the right, y
// up) above and from above (x to the right, z down the page towards the eye) below.
void chain_picture(Frame& f, cubes::ligne_matrice* const steps[4]) {
    const double unit = 1.5; // picture pixels per world unit
    const int half = 40, border = 8, gap = 14;
    const int far = 140, near = 20; // the top view's z range, eye at 0
    const int width = int(2 * half * unit), front_h = width, top_h = int((far + near) * unit);
    Picture p =
        blank(2 * border + 4 * width + 3 * gap, 2 * border + front_h + gap + top_h + 16, black);
    for (int s = 0; s < 4; ++s) {
        cubes::plein::_objet cube;
        cubes::plein::initialise_objet(&cube);
        cubes::transformation(&cube, steps[s]);
        const int x0 = border + s * (width + gap), y0 = border, y1 = border + front_h + gap;
        fill(p, x0, y0, width, front_h, 17);
        fill(p, x0, y1, width, top_h, 17);
        auto fx = [&](double x) { return x0 + width / 2.0 + x * unit; };
        auto fy = [&](double y) { return y0 + front_h / 2.0 - y * unit; };
        auto tz = [&](double z) { return y1 + (far + z) * unit; };
        // The axes through the origin, and the eye at the origin of the top view.
        segment(p, x0, fy(0), x0 + width - 1, fy(0), 19);
        segment(p, fx(0), y0, fx(0), y0 + front_h - 1, 19);
        segment(p, fx(0), y1, fx(0), y1 + top_h - 1, 19);
        fill(p, int(fx(0)) - 3, int(tz(0)) - 3, 7, 7, light_cyan);
        // The edges of the screen's view: 160 columns either side of the centre at 200 to 1.
        segment(p, fx(0), tz(0), fx(-half), tz(-half * 1.25), 19);
        segment(p, fx(0), tz(0), fx(half), tz(-half * 1.25), 19);
        for (int face = 0; face < face_count; ++face) {
            const cubes::_quad& q = cube.poly[face];
            const std::int16_t corner[4] = {q.a, q.b, q.c, q.d};
            for (int k = 0; k < 4; ++k) {
                const _3D& a = cube.sommet[corner[k]].monde;
                const _3D& b = cube.sommet[corner[(k + 1) % 4]].monde;
                segment(p, fx(a.x), fy(a.y), fx(b.x), fy(b.y), white);
                segment(p, fx(a.x), tz(a.z), fx(b.x), tz(b.z), white);
            }
        }
        const _3D& v0 = cube.sommet[0].monde;
        fill(p, int(fx(v0.x)) - 2, int(fy(v0.y)) - 2, 5, 5, yellow);
        fill(p, int(fx(v0.x)) - 2, int(tz(v0.z)) - 2, 5, 5, yellow);
        text(p, x0 + 4, y0 + 4, whole(s + 1), yellow, 2);
    }
    save(p, f.pictures + "/matrix-chain.png");
    f.fields["chain_picture"] = f.link + "/matrix-chain.png";
}

// wirecube's frame beside the same edges projected the textbook way, x = 160 + 200·x / −z:
// the programs' projection shows the mirror image of it.
void mirror_picture(Frame& f) {
    clear_frame();
    cubes::wirecube::dessine_objet(&f.wire);
    std::vector<std::uint8_t> own = frame_copy();
    std::vector<cubes::_2D> textbook(std::size_t(f.wire.nbsommet));
    for (int v = 0; v < f.wire.nbsommet; ++v) {
        const _3D& w = f.wire.sommet[v].monde;
        double k = 200.0 / -double(w.z);
        textbook[std::size_t(v)] = {std::int16_t(160.0 + double(w.x) * k),
                                    std::int16_t(100.0 - double(w.y) * k)};
    }
    clear_frame();
    for (int l = 0; l < f.wire.nbligne; ++l) {
        const cubes::_2D& a = textbook[std::size_t(f.wire.ligne[l].x)];
        const cubes::_2D& b = textbook[std::size_t(f.wire.ligne[l].y)];
        cubes::line(a.x, a.y, b.x, b.y, 31);
    }
    std::vector<std::uint8_t> theirs = frame_copy();
    std::vector<int> xs, ys;
    for (int v = 0; v < f.wire.nbsommet; ++v) {
        xs.push_back(f.wire.sommet[v].ecran.x), ys.push_back(f.wire.sommet[v].ecran.y);
        xs.push_back(textbook[std::size_t(v)].x), ys.push_back(textbook[std::size_t(v)].y);
    }
    const View view{around(xs, ys, 12), 2, 6, false};
    Picture left = show(view, own.data()), right = show(view, theirs.data());
    // Solid vertex 0 marked on both, and the centre column.
    for (int v = 0; v < f.wire.nbsommet; ++v) {
        if (solid_number(v) != 0) continue;
        const cubes::_2D& o = f.wire.sommet[v].ecran;
        const cubes::_2D& t = textbook[std::size_t(v)];
        fill_cell(left, view, o.x, o.y, yellow);
        label(left, cell_x(view, o.x) + 8, cell_y(view, o.y) - 4, "0", yellow, 2);
        fill_cell(right, view, t.x, t.y, yellow);
        label(right, cell_x(view, t.x) + 8, cell_y(view, t.y) - 4, "0", yellow, 2);
    }
    for (Picture* q : {&left, &right})
        for (int y = 0; y < q->height; y += 6) fill(*q, cell_x(view, 160), y, 1, 3, light_cyan);
    const int gap = 16;
    Picture both = blank(2 * left.width + gap, left.height, black);
    paste(both, left, 0, 0);
    paste(both, right, left.width + gap, 0);
    save(both, f.pictures + "/mirror.png");
    f.fields["mirror_picture"] = f.link + "/mirror.png";
}

std::string live(std::int16_t angle, const std::string& rest) {
    return "angle=" + whole(angle) + "&paused=1" + (rest.empty() ? "" : "&" + rest);
}

} // namespace

int solid_number(int wire_vertex) {
    const _3D& w = cubes::fil::Cube[wire_vertex];
    for (int v = 0; v < 8; ++v) {
        const _3D& s = cubes::plein::Cube[v];
        if (s.x == w.x && s.y == w.y && s.z == w.z) return v;
    }
    disagree("a wirecube corner that is not a corner of the solid cube");
}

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

void frame_memory(Frame& f) {
    const cubes::_2D at = f.solid.sommet[0].ecran;
    // line() finds a pixel's byte as two shifts and an addition: a point drawn alone shows
    // which byte that is.
    clear_frame();
    cubes::line(at.x, at.y, at.x, at.y, 31);
    std::vector<std::uint8_t> frame = frame_copy();
    const long offset = (long(at.y) << 8) + (long(at.y) << 6) + at.x;
    for (long i = 0; i < cubes::taille_ecran; ++i)
        if ((frame[std::size_t(i)] != 0) != (i == offset))
            disagree("the pixel's byte is not y·320 + x");
    f.fields["example_x"] = whole(at.x);
    f.fields["example_y"] = whole(at.y);
    f.fields["example_shift8"] = whole(long(at.y) << 8);
    f.fields["example_shift6"] = whole(long(at.y) << 6);
    f.fields["example_offset"] = whole(offset);
    memory_picture(f, at.x, at.y);
    palette_picture(f);
    f.fields["memory_live"] =
        live(f.angle, "overlay=magnifier&lens=" + whole(at.x) + "," + whole(at.y));
}

void model(Frame& f) {
    model_picture(f);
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
                         plane(q), whole(cubes::premier_gris_facecube + i),
                         whole(cubes::premier_gris_cullcube + i)});
    }
    f.fields["faces"] = table(faces);

    Rows wire{{"wirecube's vertex", "x", "y", "z", "the vertex on this page"}};
    for (int v = 0; v < f.wire.nbsommet; ++v) {
        const _3D& p = f.wire.sommet[v].local;
        wire.push_back({whole(v), decimal(p.x), decimal(p.y), decimal(p.z),
                        "**" + whole(solid_number(v)) + "**"});
    }
    f.fields["wire_vertices"] = table(wire);

    std::string edges;
    for (int e = 0; e < f.wire.nbligne; ++e) {
        if (e) edges += ", ";
        edges +=
            whole(solid_number(f.wire.ligne[e].x)) + "–" + whole(solid_number(f.wire.ligne[e].y));
    }
    f.fields["wire_edges"] = edges;
    f.fields["model_live"] = live(f.angle, "overlay=vertices");
}

void object_matrix(Frame& f) {
    const std::int16_t a = f.angle;
    f.fields["sin"] = decimal(cubes::SinTable[a]);
    f.fields["cos"] = decimal(cubes::CosTable[a]);
    f.fields["sin_rounded"] = rounded(cubes::SinTable[a], 3);
    f.fields["cos_rounded"] = rounded(cubes::CosTable[a], 3);

    // Each rotation alone: composed onto the identity, the other two angles 0.
    cubes::_mat4x4 alone;
    const char* names[3] = {"rotation_y", "rotation_x", "rotation_z"};
    const char* axes[3] = {"the rotation about y", "the rotation about x", "the rotation about z"};
    const std::int16_t angles[3][3] = {{0, a, 0}, {a, 0, 0}, {0, 0, a}};
    for (int r = 0; r < 3; ++r) {
        cubes::ident_matrice(alone);
        cubes::rotation(alone, angles[r][0], angles[r][1], angles[r][2]);
        f.fields[names[r]] = matrix_tables(alone, axes[r]);
    }

    // The chain of the frame loop, one step at a time.
    cubes::_mat4x4 identity, scaled, turned, m;
    cubes::ident_matrice(identity);
    cubes::ident_matrice(m);
    cubes::echelle(m, 20.0f, 20.0f, 20.0f);
    std::memcpy(scaled, m, sizeof m);
    f.fields["after_scale"] = matrix_tables(m, "the matrix after scaling");
    cubes::rotation(m, a, a, a);
    std::memcpy(turned, m, sizeof m);
    f.fields["after_rotation"] = matrix_tables(m, "the matrix after the rotations");
    cubes::translation(m, 0.0f, 0.0f, -100.0f);
    f.fields["object_matrix"] = matrix_tables(m, "the object matrix");
    if (!same_matrix(m, cubes::matrice)) disagree("the chain of steps is not matrice_objet");
    cubes::ligne_matrice* const steps[4] = {identity, scaled, turned, m};
    chain_picture(f, steps);
    f.fields["matrix_live"] = live(f.angle, "overlay=numbers");
}

void projection(Frame& f) {
    Rows rows{{"vertex", "world x", "world y", "world z", "k = 200 / z", "x·k + 160", "y·k + 100",
               "screen x", "screen y"}};
    Rows exact = rows;
    std::vector<int> xs, ys;
    for (int v = 0; v < f.solid.nbsommet; ++v) {
        const cubes::_sommet& s = f.solid.sommet[v];
        double k = double(200.0f) / double(s.monde.z);
        double sx = double(s.monde.x) * k + double(160.0f);
        double sy = double(s.monde.y) * k + double(100.0f);
        if (std::int16_t(sx) != s.ecran.x || std::int16_t(sy) != s.ecran.y)
            disagree("a screen point that is not the truncated projection");
        rows.push_back({"**" + whole(v) + "**", rounded(s.monde.x, 2), rounded(s.monde.y, 2),
                        rounded(s.monde.z, 2), rounded(k, 3), rounded(sx, 2), rounded(sy, 2),
                        whole(s.ecran.x), whole(s.ecran.y)});
        exact.push_back({"**" + whole(v) + "**", decimal(s.monde.x), decimal(s.monde.y),
                         decimal(s.monde.z), decimal(k), decimal(sx), decimal(sy), whole(s.ecran.x),
                         whole(s.ecran.y)});
        xs.push_back(s.ecran.x);
        ys.push_back(s.ecran.y);
    }
    f.fields["projection"] = table(rows);
    f.fields["projection_exact"] = table(exact);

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
    mirror_picture(f);
    f.fields["projection_live"] = live(f.angle, "overlay=vertices,numbers");
}

} // namespace walkthrough
