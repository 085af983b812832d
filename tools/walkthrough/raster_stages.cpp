// The two rasterisers at work: one edge walked pixel by pixel, one face's span table filled.
#include <algorithm>
#include <cstdlib>

#include "display/virtuel.h"
#include "programs/coins.h"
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
    const std::uint8_t grey = std::uint8_t(face + 21);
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

void polygon_fill(Frame& f) {
    cubes::_2D corners[4];
    if (!cubes::coins_de_face(&f.solid, filled_face, corners)) disagree("a face without corners");
    if (!facing(f)[filled_face]) disagree("the face shown filled is not one cullcube fills");
    const std::uint8_t grey = std::uint8_t(filled_face + 21);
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

    Rows edges{{"edge", "from", "to", "rows walked", "x added per row"}};
    for (int i = 0; i < 4; ++i) {
        cubes::_2D p = corners[i], q = corners[(i + 1) % 4];
        std::string rows = "none: horizontal", step = "";
        if (p.y != q.y) {
            if (p.y > q.y) std::swap(p, q);
            rows = whole(p.y) + " to " + whole(q.y - 1);
            step = rounded((double(q.x) - double(p.x)) / (double(q.y) - double(p.y)), 3);
        }
        edges.push_back({whole(i), point(corners[i].x, corners[i].y),
                         point(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y), rows, step});
    }
    f.fields["fill_edges"] = table(edges);

    Rows rows{{"row", "left end (filled)", "right end (not filled)", "pixels filled"}};
    for (int y = top; y < bottom; ++y) {
        auto [left, right] = spans.rows[std::size_t(y - top)];
        rows.push_back({whole(y), whole(left), whole(right), whole(right - left)});
    }
    rows.push_back({whole(bottom), "–", "–", "0: the bottom row is left out"});
    f.fields["fill_spans"] = table(rows);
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
