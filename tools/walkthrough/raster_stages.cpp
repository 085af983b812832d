// The two rasterisers at work: one edge walked pixel by pixel, one face's span table filled.
#include <algorithm>
#include <cstdlib>

#include "display/virtuel.h"
#include "programs/coins.h"
#include "programs/gris.h"
#include "raster/ligne.h"
#include "raster/poly.h"
#include "tools/walkthrough/picture.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {
namespace {

// The edges of wirecube shown walked, one of each kind, and the face shown filled.
constexpr int x_major_edge = 10;
constexpr int y_major_edge = 7;
constexpr int filled_face = 5;

std::string count(int n, const std::string& unit) {
    return whole(n) + " " + unit + (n == 1 ? "" : "s");
}

// How far the edge goes, longer axis first: "50 columns to the right and 27 rows up".
std::string way(cubes::_2D a, cubes::_2D b, bool x_major) {
    std::string across =
        count(std::abs(b.x - a.x), "column") + (b.x < a.x ? " to the left" : " to the right");
    std::string down = count(std::abs(b.y - a.y), "row") + (b.y < a.y ? " up" : " down");
    return x_major ? across + " and " + down : down + " and " + across;
}

using Pixels = std::vector<std::pair<int, int>>;

Pixels written(const std::vector<std::uint8_t>& frame) {
    Pixels pixels;
    for (int i = 0; i < cubes::taille_ecran; ++i)
        if (frame[i]) pixels.push_back({i % cubes::largeur_ecran, i / cubes::largeur_ecran});
    return pixels;
}

// The textbook's walk of the same line (Bresenham's): the error term weighs the true line
// against the middle between two rows, so the walk moves a row as soon as the line is nearer
// the next one, and its last pixel is the end point.
Pixels textbook_walk(int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    bool along_x = dx > dy;
    int along = along_x ? dx : dy, across = along_x ? dy : dx;
    int error = 2 * across - along, x = x1, y = y1;
    Pixels pixels;
    for (int i = 0; i <= along; ++i) {
        pixels.push_back({x, y});
        if (error > 0) {
            if (along_x)
                y += sy;
            else
                x += sx;
            error -= 2 * along;
        }
        error += 2 * across;
        if (along_x)
            x += sx;
        else
            y += sy;
    }
    return pixels;
}

void show_edge(Frame& f, int edge, const std::string& name) {
    const int from = solid_number(f.wire.ligne[edge].x), to = solid_number(f.wire.ligne[edge].y);
    cubes::_2D a = f.wire.sommet[f.wire.ligne[edge].x].ecran;
    cubes::_2D b = f.wire.sommet[f.wire.ligne[edge].y].ecran;
    Walk w = walk(a.x, a.y, b.x, b.y);
    clear_frame();
    cubes::line(a.x, a.y, b.x, b.y, 31);
    std::vector<std::uint8_t> frame = frame_copy();
    Pixels told;
    for (const Step& s : w.steps) told.push_back({s.x, s.y});
    Pixels drawn = written(frame);
    std::sort(told.begin(), told.end());
    std::sort(drawn.begin(), drawn.end());
    if (told != drawn) disagree("the walk told is not the pixels line() writes");

    View view{around({a.x, b.x}, {a.y, b.y}, 1), 12, 8, true};
    Picture p = show(view, frame.data());
    int half = cell_side(view) / 2;
    for (std::size_t i = 1; i < w.steps.size(); ++i)
        if (w.steps[i - 1].across) fill_cell(p, view, w.steps[i].x, w.steps[i].y, yellow);
    segment(p, cell_x(view, a.x) + half, cell_y(view, a.y) + half, cell_x(view, b.x) + half,
            cell_y(view, b.y) + half, light_cyan);
    outline_cell(p, view, a.x, a.y, light_green, 2);
    outline_cell(p, view, b.x, b.y, light_red, 2);
    const std::string file = "line-" + std::string(w.x_major ? "x" : "y") + "-major.png";
    save(p, f.pictures + "/" + file);

    const std::string axis = w.x_major ? "x" : "y", other = w.x_major ? "y" : "x";
    f.fields[name + "_picture"] = f.link + "/" + file;
    f.fields[name + "_edge"] = whole(edge);
    f.fields[name + "_from"] = whole(from);
    f.fields[name + "_to"] = whole(to);
    f.fields[name + "_start"] = point(a.x, a.y);
    f.fields[name + "_end"] = point(b.x, b.y);
    f.fields[name + "_pixels"] = whole(long(w.steps.size()));
    f.fields[name + "_way"] = way(a, b, w.x_major);
    const Step& last = w.steps.back();
    int short_x = std::abs(b.x - last.x), short_y = std::abs(b.y - last.y);
    f.fields[name + "_arrival"] =
        short_x == 0 && short_y == 0
            ? "its last pixel is the end point itself"
            : "its last pixel is " + point(last.x, last.y) + ", " +
                  (short_x ? count(short_x, "column") : count(short_y, "row")) +
                  " short of the end point";
    int moves = 0;
    for (std::size_t i = 0; i + 1 < w.steps.size(); ++i) moves += w.steps[i].across;
    f.fields[name + "_moves"] = whole(moves);
    // The lab's steps at this edge: the edges before it drawn (wirecube's steps are its edges,
    // in the model's order), then its walk up to its first pixel reached by a step along the
    // shorter axis too.
    std::size_t first_move = 0;
    while (first_move + 1 < w.steps.size() && !w.steps[first_move].across) ++first_move;
    const long shown =
        long(first_move) + 2 <= long(w.steps.size()) ? long(first_move) + 2 : long(w.steps.size());
    f.fields[name + "_steps_link"] =
        "angle=" + whole(f.angle) + "&paused=1&step=" + whole(edge) + "&pixels=" + whole(shown);
    f.fields[name + "_steps_shown"] = whole(shown);
    f.fields[name + "_live"] = "angle=" + whole(f.angle) +
                               "&paused=1&overlay=edges,magnifier&lens=" + whole(last.x) + "," +
                               whole(last.y);

    Rows rows{{"step", "pixel", "error + " + whole(w.across),
               "> " + whole(w.x_major ? w.along : 0) + "?", "error after"}};
    for (std::size_t i = 0; i < w.steps.size(); ++i) {
        const Step& s = w.steps[i];
        rows.push_back({whole(long(i)), point(s.x, s.y), whole(s.error),
                        s.across ? "yes: " + other + " moves, −" + whole(w.along) : "no",
                        whole(s.error_after)});
    }
    f.fields[name + "_steps"] = table(rows);
    if (w.x_major != (name == "x_major"))
        disagree("edge " + whole(edge) + " is not " + axis + "-major");
    if (!w.x_major) return;

    // The textbook's walk of the same edge beside the program's, on the same grid.
    Pixels theirs = textbook_walk(a.x, a.y, b.x, b.y);
    clear_frame();
    for (auto [x, y] : theirs) cubes::virtuel[y * cubes::largeur_ecran + x] = 31;
    Picture q = show(view, cubes::virtuel);
    segment(q, cell_x(view, a.x) + half, cell_y(view, a.y) + half, cell_x(view, b.x) + half,
            cell_y(view, b.y) + half, light_cyan);
    outline_cell(q, view, a.x, a.y, light_green, 2);
    outline_cell(q, view, b.x, b.y, light_red, 2);
    Picture both = blank(p.width, 2 * p.height + 12, black);
    paste(both, p, 0, 0);
    paste(both, q, 0, p.height + 12);
    save(both, f.pictures + "/line-textbook.png");
    f.fields["textbook_picture"] = f.link + "/line-textbook.png";
    int differ = 0;
    Pixels ours = told;
    std::sort(theirs.begin(), theirs.end());
    for (auto& px : ours) differ += !std::binary_search(theirs.begin(), theirs.end(), px);
    f.fields["textbook_differ"] = whole(differ);
}

// One edge as the filler walks it, from its upper end down: the truncated x it gives each row
// from its top row to the row before its bottom row, the x being where the edge crosses the row
// below, reached by one addition a row. A flat edge gives no row.
struct EdgeRows {
    int top = 0;
    std::vector<int> xs;
};

EdgeRows walk_edge(cubes::_2D p, cubes::_2D q) {
    EdgeRows e{p.y, {}};
    if (p.y == q.y) return e;
    if (p.y > q.y) std::swap(p, q);
    const float x1 = p.x, y1 = p.y, x2 = q.x, y2 = q.y;
    const double step = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + step;
    e.top = p.y;
    for (int y = p.y; y < q.y; ++y) {
        e.xs.push_back(std::int32_t(x));
        x = x + step;
    }
    return e;
}

// The face's outline as two sides from its first topmost corner: which side each edge (from
// corner i to corner i + 1) lies on, 'b' following the outline forwards down to the lowest
// corner, 'a' backwards; a flat edge on neither. Stops the program when the outline is not two
// sides, which would send the face off the path the page describes.
std::string sides_of(const cubes::_2D c[4]) {
    int top = 0;
    for (int i = 1; i < 4; ++i)
        if (c[i].y < c[top].y) top = i;
    int i = top;
    while ((i + 1) % 4 != top && c[(i + 1) % 4].y >= c[i].y) i = (i + 1) % 4;
    const int bottom = i;
    while (i != top && c[(i + 1) % 4].y <= c[i].y) i = (i + 1) % 4;
    if (i != top) disagree("a face of the cube whose outline is not two sides");
    std::string side(4, 'a');
    for (int e = top; e != bottom; e = (e + 1) % 4) side[std::size_t(e)] = 'b';
    for (int e = 0; e < 4; ++e)
        if (c[e].y == c[(e + 1) % 4].y) side[std::size_t(e)] = '-';
    return side;
}

// The span table the edge-by-edge walk leaves for the face: each edge folded in, each row's left
// end the smallest x recorded there and its right end the largest.
struct Table {
    int left[cubes::hauteur_ecran], right[cubes::hauteur_ecran];
    int top = cubes::hauteur_ecran, bottom = 0;
};

Table edge_by_edge(const cubes::_2D c[4]) {
    Table t;
    std::fill(std::begin(t.left), std::end(t.left), 32000);
    std::fill(std::begin(t.right), std::end(t.right), -32000);
    for (int i = 0; i < 4; ++i) {
        EdgeRows e = walk_edge(c[i], c[(i + 1) % 4]);
        if (e.xs.empty()) continue;
        t.top = std::min(t.top, e.top);
        t.bottom = std::max(t.bottom, e.top + int(e.xs.size()));
        for (std::size_t k = 0; k < e.xs.size(); ++k) {
            int y = e.top + int(k);
            t.left[y] = std::min(t.left[y], e.xs[k]);
            t.right[y] = std::max(t.right[y], e.xs[k]);
        }
    }
    return t;
}

// Which of facecube's faces write each pixel of the frame, one bit a face, and which faces turn
// towards the eye.
struct Writers {
    std::vector<std::uint8_t> faces;
    unsigned towards = 0;
};

Writers writers(const Frame& f) {
    Writers w{std::vector<std::uint8_t>(cubes::taille_ecran, 0), 0};
    const std::vector<bool> turned = facing(f);
    for (int face = 0; face < face_count; ++face) {
        cubes::_2D corners[4];
        if (!cubes::coins_de_face(&f.solid, std::int16_t(face), corners))
            disagree("a face without corners");
        clear_frame();
        cubes::dessine_poly(corners, 4, 1);
        for (int i = 0; i < cubes::taille_ecran; ++i)
            if (cubes::virtuel[i]) w.faces[std::size_t(i)] |= std::uint8_t(1u << face);
        if (turned[std::size_t(face)]) w.towards |= 1u << face;
    }
    return w;
}

int bits(unsigned v) { return __builtin_popcount(v); }

std::string face_list(unsigned mask) {
    std::vector<std::string> names;
    for (int face = 0; face < face_count; ++face)
        if (mask & (1u << face)) names.push_back(whole(face));
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The first face in facecube's order that is turned away and fills a pixel a face turned towards
// the eye filled before it, and the first such pixel: a face that paints over a nearer one.
struct Cover {
    int face = -1, under = -1, pixel = -1;
};

Cover first_cover(const Writers& w) {
    Cover c;
    for (int face = 0; face < face_count && c.face < 0; ++face) {
        if (w.towards & (1u << face)) continue;
        for (int i = 0; i < cubes::taille_ecran; ++i) {
            unsigned earlier = w.faces[std::size_t(i)] & w.towards & ((1u << face) - 1);
            if (!(w.faces[std::size_t(i)] & (1u << face)) || !earlier) continue;
            c = {face, 31 - __builtin_clz(earlier), i};
            break;
        }
    }
    return c;
}

} // namespace

Walk walk(int x1, int y1, int x2, int y2) {
    Walk w;
    int xdiff = std::abs(x2 - x1), ydiff = std::abs(y2 - y1);
    int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    w.x_major = xdiff > ydiff;
    w.along = w.x_major ? xdiff : ydiff;
    w.across = w.x_major ? ydiff : xdiff;
    int threshold = w.x_major ? xdiff : 0;
    int x = x1, y = y1, error = 0;
    for (int i = 0; i <= w.along; ++i) {
        Step s{x, y, 0, false, 0};
        if (w.x_major)
            x += sx;
        else
            y += sy;
        error += w.across;
        s.error = error;
        if (error > threshold) {
            error -= w.along;
            s.across = true;
            if (w.x_major)
                y += sy;
            else
                x += sx;
        }
        s.error_after = error;
        w.steps.push_back(s);
    }
    return w;
}

void line_walk(Frame& f) {
    show_edge(f, x_major_edge, "x_major");
    show_edge(f, y_major_edge, "y_major");
}

Spans spans_of(const Frame& f, int face) {
    cubes::_2D corners[4];
    if (!cubes::coins_de_face(&f.solid, std::int16_t(face), corners))
        disagree("a face without corners");
    const std::uint8_t grey = std::uint8_t(cubes::premier_gris_cullcube + face);
    clear_frame();
    cubes::dessine_poly(corners, 4, grey);
    Spans s{cubes::miny, cubes::maxy, {}};
    for (int y = s.top; y < s.bottom; ++y)
        s.rows.push_back({cubes::scanline[y].gauche, cubes::scanline[y].droite});
    // The fill is exactly the half-open spans of the rows from miny up to maxy.
    for (int y = 0; y < cubes::hauteur_ecran; ++y)
        for (int x = 0; x < cubes::largeur_ecran; ++x) {
            bool in_span = y >= s.top && y < s.bottom && x >= cubes::scanline[y].gauche &&
                           x < cubes::scanline[y].droite;
            if ((cubes::virtuel[y * cubes::largeur_ecran + x] == grey) != in_span)
                disagree("the filled pixels are not the span table's half-open spans");
        }
    return s;
}

namespace {

// Whether the face's two sides come the wrong way round on the row: side a's x right of side
// b's.
bool crossed_row(const Frame& f, int face, int y) {
    cubes::_2D c[4];
    if (!cubes::coins_de_face(&f.solid, std::int16_t(face), c)) disagree("a face without corners");
    const std::string side = sides_of(c);
    int x[2] = {0, 0};
    for (int i = 0; i < 4; ++i) {
        if (side[std::size_t(i)] == '-') continue;
        const EdgeRows e = walk_edge(c[i], c[(i + 1) % 4]);
        if (y >= e.top && y < e.top + int(e.xs.size()))
            x[side[std::size_t(i)] == 'a' ? 0 : 1] = e.xs[std::size_t(y - e.top)];
    }
    return x[0] > x[1];
}

// The pixels that more than one face turned towards the eye fills, at this frame and over the
// turn; the face that paints over a nearer one, for the lab's steps.
void shared_pixels(Frame& f) {
    const Writers w = writers(f);
    Rows rows{{"pixel", "filled by faces", "of them towards the eye", "their spans on its row"}};
    long here = 0;
    int first = -1;
    for (int i = 0; i < cubes::taille_ecran; ++i) {
        const unsigned by = w.faces[std::size_t(i)];
        if (bits(by & w.towards) < 2) continue;
        ++here;
        if (first < 0) first = i;
        const int x = i % cubes::largeur_ecran, y = i / cubes::largeur_ecran;
        std::string ends;
        for (int face = 0; face < face_count; ++face) {
            if (!(by & (1u << face))) continue;
            const Spans sp = spans_of(f, face);
            auto [left, right] = sp.rows[std::size_t(y - sp.top)];
            ends += (ends.empty() ? "" : "; ") + whole(face) + ": " + whole(left) + " to " +
                    whole(right);
        }
        rows.push_back({point(x, y), face_list(by), face_list(by & w.towards), ends});
    }
    if (first < 0) disagree("no pixel at this frame is filled by two faces turned towards the eye");

    // The edges that two faces turned towards the eye share: on how many of their rows the
    // edge's x is one face's right end and the other's left end, and whether every other row is
    // one where a face's two sides cross.
    long edge_rows = 0, meeting = 0;
    for (int g = 0; g < face_count; ++g)
        for (int h = g + 1; h < face_count; ++h) {
            if (!(w.towards & (1u << g)) || !(w.towards & (1u << h))) continue;
            const cubes::_quad &qg = f.solid.poly[g], &qh = f.solid.poly[h];
            const std::int16_t vg[4] = {qg.a, qg.b, qg.c, qg.d}, vh[4] = {qh.a, qh.b, qh.c, qh.d};
            const Spans sg = spans_of(f, g), sh = spans_of(f, h);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    if (!(vg[i] == vh[(j + 1) % 4] && vg[(i + 1) % 4] == vh[j])) continue;
                    const EdgeRows e = walk_edge(f.solid.sommet[vg[i]].ecran,
                                                 f.solid.sommet[vg[(i + 1) % 4]].ecran);
                    for (std::size_t k = 0; k < e.xs.size(); ++k) {
                        const int y = e.top + int(k), x = e.xs[k];
                        auto [gl, gr] = sg.rows[std::size_t(y - sg.top)];
                        auto [hl, hr] = sh.rows[std::size_t(y - sh.top)];
                        ++edge_rows;
                        if ((gr == x && hl == x) || (gl == x && hr == x)) {
                            ++meeting;
                            continue;
                        }
                        if (!crossed_row(f, g, y) && !crossed_row(f, h, y))
                            disagree("faces that share an edge fail to meet on a row where "
                                     "neither face's sides cross");
                    }
                }
        }
    f.fields["shared_edge_rows"] = whole(edge_rows);
    f.fields["shared_meeting_rows"] = whole(meeting);
    f.fields["shared_table"] = table(rows);
    f.fields["shared_here"] = here == 1 ? "one pixel is" : whole(here) + " pixels are";
    f.fields["shared_link"] = "angle=" + whole(f.angle) + "&paused=1&step=" + whole(face_count) +
                              "&pixel=" + whole(first % cubes::largeur_ecran) + "," +
                              whole(first / cubes::largeur_ecran);
    f.fields["shared_pixel"] = point(first % cubes::largeur_ecran, first / cubes::largeur_ecran);

    // Over the whole turn.
    int angles = 0;
    long most = 0;
    Cover cover;
    int cover_angle = -1;
    // From this frame's angle on, so that the face painting over a nearer one is this frame's
    // when it has one.
    for (int k = 0; k < 360; ++k) {
        const int a = (f.angle + k) % 360;
        Frame other;
        prepare(other, std::int16_t(a));
        const Writers v = writers(other);
        long n = 0;
        for (std::uint8_t by : v.faces) n += bits(by & v.towards) >= 2;
        angles += n > 0;
        most = std::max(most, n);
        const Cover c = cover_angle < 0 ? first_cover(v) : Cover{};
        if (c.face >= 0) cover = c, cover_angle = a;
    }
    if (cover_angle < 0) disagree("no face of facecube paints over a nearer one in the turn");
    f.fields["shared_angles"] = whole(angles);
    f.fields["shared_most"] = count(int(most), "pixel");
    const int cx = cover.pixel % cubes::largeur_ecran, cy = cover.pixel / cubes::largeur_ecran;
    f.fields["cover_face"] = whole(cover.face);
    f.fields["cover_under"] = whole(cover.under);
    f.fields["cover_angle"] = whole(cover_angle);
    f.fields["cover_pixel"] = point(cx, cy);
    f.fields["cover_link"] = "angle=" + whole(cover_angle) +
                             "&paused=1&step=" + whole(cover.face + 1) + "&pixel=" + whole(cx) +
                             "," + whole(cy);
    // The frame's own corners again: the frames of the turn reset the tables and the matrix.
    prepare(f, f.angle);
}

} // namespace

void polygon_fill(Frame& f) {
    cubes::_2D corners[4];
    if (!cubes::coins_de_face(&f.solid, filled_face, corners)) disagree("a face without corners");
    if (!facing(f)[filled_face]) disagree("the face shown filled is not one cullcube fills");
    const std::uint8_t grey = std::uint8_t(cubes::premier_gris_cullcube + filled_face);
    const Spans spans = spans_of(f, filled_face);
    std::vector<std::uint8_t> frame = frame_copy();
    const int top = spans.top, bottom = spans.bottom;

    // Rows no edge reached keep the values every row is given before the polygon.
    const cubes::TScan untouched = cubes::scanline[top > 0 ? 0 : cubes::hauteur_ecran - 1];
    for (int y = 0; y < cubes::hauteur_ecran; ++y)
        if ((y < top || y >= bottom) && (cubes::scanline[y].gauche != untouched.gauche ||
                                         cubes::scanline[y].droite != untouched.droite))
            disagree("a row outside the polygon with a span of its own");
    f.fields["reset_left"] = whole(untouched.gauche);
    f.fields["reset_right"] = whole(untouched.droite);

    // The two sides as the walk takes them, and each row's x from each side.
    const std::string side = sides_of(corners);
    std::vector<int> side_x[2];
    for (auto& xs : side_x) xs.assign(std::size_t(cubes::hauteur_ecran), 0);
    Rows edges{{"edge", "from", "to", "side", "rows walked", "x added per row"}};
    for (int i = 0; i < 4; ++i) {
        cubes::_2D p = corners[i], q = corners[(i + 1) % 4];
        std::string rows = "none: horizontal", step = "", which = "none";
        if (p.y != q.y) {
            if (p.y > q.y) std::swap(p, q);
            rows = whole(p.y) + " to " + whole(q.y - 1);
            step = rounded((double(q.x) - double(p.x)) / (double(q.y) - double(p.y)), 3);
            which = side[std::size_t(i)] == 'a' ? "a" : "b";
            EdgeRows e = walk_edge(p, q);
            for (std::size_t k = 0; k < e.xs.size(); ++k)
                side_x[which == "a" ? 0 : 1][std::size_t(e.top) + k] = e.xs[k];
        }
        edges.push_back({whole(i), point(corners[i].x, corners[i].y),
                         point(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y), which, rows, step});
    }
    f.fields["fill_edges"] = table(edges);

    Rows rows{{"row", "side a's x", "side b's x", "left end (filled)", "right end (not filled)",
               "pixels filled"}};
    int crossed = 0;
    for (int y = top; y < bottom; ++y) {
        auto [left, right] = spans.rows[std::size_t(y - top)];
        const int xa = side_x[0][std::size_t(y)], xb = side_x[1][std::size_t(y)];
        if (std::min(xa, xb) != left || std::max(xa, xb) != right)
            disagree("a row's span is not the smaller and the larger of its two sides' x");
        if (xa > xb && crossed++ == 0)
            f.fields["meet_example"] = "; row " + whole(y) + " of face " + whole(filled_face) +
                                       " above is one, where side a's x, " + whole(xa) +
                                       ", lies right of side b's, " + whole(xb);
        rows.push_back(
            {whole(y), whole(xa), whole(xb), whole(left), whole(right), whole(right - left)});
    }
    rows.push_back({whole(bottom), "–", "–", "–", "–", "0: the bottom row is left out"});
    f.fields["fill_spans"] = table(rows);
    if (!crossed) f.fields["meet_example"] = "";
    f.fields["fill_crossed"] = crossed == 0
                                   ? "on every row of this face side a's x is the smaller"
                                   : "side a's x is the larger on " + count(crossed, "row") +
                                         " of this face, where the fill swaps the two";

    // Every face of the frame, walked edge after edge as above, leaves the table dessine_poly
    // leaves.
    long compared = 0;
    for (int face = 0; face < face_count; ++face) {
        cubes::_2D c[4];
        if (!cubes::coins_de_face(&f.solid, std::int16_t(face), c))
            disagree("a face without corners");
        sides_of(c);
        const Table t = edge_by_edge(c);
        clear_frame();
        cubes::dessine_poly(c, 4, 1);
        if (t.top != cubes::miny || t.bottom != cubes::maxy)
            disagree("the two-sides walk covers other rows than the edge-by-edge walk");
        for (int y = 0; y < cubes::hauteur_ecran; ++y)
            if (t.left[y] != cubes::scanline[y].gauche || t.right[y] != cubes::scanline[y].droite)
                disagree("the two-sides walk leaves another table than the edge-by-edge walk");
        compared += t.bottom - t.top;
    }
    f.fields["same_table_rows"] = whole(compared);
    shared_pixels(f);
    f.fields["fill_face"] = whole(filled_face);
    f.fields["fill_grey"] = whole(grey);
    f.fields["fill_top"] = whole(top);
    f.fields["fill_bottom"] = whole(bottom);
    f.fields["fill_corners"] =
        point(corners[0].x, corners[0].y) + ", " + point(corners[1].x, corners[1].y) + ", " +
        point(corners[2].x, corners[2].y) + " and " + point(corners[3].x, corners[3].y);
    const cubes::_quad& q = f.solid.poly[filled_face];
    f.fields["fill_vertices"] =
        whole(q.a) + ", " + whole(q.b) + ", " + whole(q.c) + " and " + whole(q.d);

    std::vector<int> xs, ys;
    for (const cubes::_2D& c : corners) xs.push_back(c.x), ys.push_back(c.y);
    std::string in, out;
    for (const cubes::_2D& c : corners) {
        std::string& list = frame[c.y * cubes::largeur_ecran + c.x] == grey ? in : out;
        list += (list.empty() ? "" : ", ") + point(c.x, c.y);
    }
    f.fields["fill_corners_in"] = in.empty() ? "none" : in;
    f.fields["fill_corners_out"] = out.empty() ? "none" : out;
    const int middle = (top + bottom) / 2;
    f.fields["fill_live"] =
        "angle=" + whole(f.angle) + "&paused=1&overlay=magnifier,spans&face=" + whole(filled_face) +
        "&lens=" + whole(spans.rows[std::size_t(middle - top)].second) + "," + whole(middle);

    View view{around(xs, ys, 1), 7, 36, true};
    Picture p = show(view, frame.data());
    for (int y = top; y < bottom; ++y) {
        fill_cell(p, view, spans.rows[std::size_t(y - top)].first, y, light_green);
        fill_cell(p, view, spans.rows[std::size_t(y - top)].second, y, light_red);
    }
    for (const cubes::_2D& c : corners) outline_cell(p, view, c.x, c.y, yellow, 2);
    for (int y : {top, bottom})
        label(p, view.border - text_width(whole(y), 2) - 6, cell_y(view, y) - 2, whole(y), white,
              2);
    save(p, f.pictures + "/polygon-fill.png");
    f.fields["fill_picture"] = f.link + "/polygon-fill.png";
}

} // namespace walkthrough
