// The scan-line polygon filler that every face of the cube goes through, in the order it works:
// the span table reset, the outline taken as its two sides, the two sides walked down into the
// table, every row filled from its left end up to its right end. A polygon that this path does
// not take, with a point off the frame or an outline that is not two sides, is handed at one
// place to hors_cadre.cpp.
#include "raster/poly.h"

#include <cstring>

#include "display/virtuel.h"
#include "raster/hors_cadre.h"

namespace cubes {

TScan scanline[200];
std::uint16_t miny;
std::uint16_t maxy;

namespace {

// 1. The reset. Every polygon starts from a table whose every row is 32000, -32000: ends that
// any edge on the screen replaces. The whole table is reset, whatever the polygon's height, by
// one block copy of the reset rows: where each row's two stores would cost a loop of their own
// (four instructions a row on a 386), the copy moves a doubleword a repetition.
struct _table {
    TScan lignes[200];
};
constexpr _table vierge = [] {
    _table t{};
    for (TScan& s : t.lignes) s = {32000, -32000};
    return t;
}();

void reinitialise() {
    miny = 200;
    maxy = 0;
    std::memcpy(scanline, vierge.lignes, sizeof scanline);
}

// The points the path below takes: inside the frame, the right column and the bottom row
// included as ends that are not filled.
bool dans_bornes(const _2D* points, int n) {
    for (int i = 0; i < n; i++)
        if (points[i].x < 0 || points[i].x > largeur_ecran || points[i].y < 0 ||
            points[i].y > hauteur_ecran)
            return false;
    return true;
}

// 2. The outline as two sides. True when the outline runs down from its first topmost point
// haut to a point bas and back up to haut, never the other way: every face of the cube does, as
// does every convex polygon. It is then two sides from haut to bas, and each row between them
// is crossed by exactly one edge of each side, the horizontal edges crossing none.
std::int16_t suivant(std::int16_t i, std::int16_t nbcotes) {
    return std::int16_t(i + 1 < nbcotes ? i + 1 : 0);
}

std::int16_t precedent(std::int16_t i, std::int16_t nbcotes) {
    return std::int16_t(i > 0 ? i - 1 : nbcotes - 1);
}

bool deux_cotes(const _2D* l, std::int16_t nbcotes, std::int16_t& haut, std::int16_t& bas) {
    haut = 0;
    for (std::int16_t i = 1; i < nbcotes; i++)
        if (l[i].y < l[haut].y) haut = i;
    std::int16_t i = haut;
    while (suivant(i, nbcotes) != haut && l[suivant(i, nbcotes)].y >= l[i].y)
        i = suivant(i, nbcotes);
    bas = i;
    while (i != haut && l[suivant(i, nbcotes)].y <= l[i].y) i = suivant(i, nbcotes);
    return i == haut;
}

// 3. The two sides walked down. One edge of a side made ready: its x on its first row, its
// step, and the row below its last.
struct _cote {
    double x;
    double Xinc;
    std::int16_t bas;
};

// The edge from its upper end haut down to its lower end bas, the two on different rows. The
// step is the x difference over the y difference, in double precision, and the x recorded for a
// row is where the edge crosses the row below it: the first row gets the upper end's x plus one
// step.
void prepare_cote(const _2D& haut, const _2D& bas, _cote& c) {
    float x1 = haut.x, y1 = haut.y, x2 = bas.x, y2 = bas.y;
    c.Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    c.x = double(x1) + c.Xinc;
    c.bas = bas.y;
}

// Each edge is walked from its upper end down with its own additions, one row at a time, the
// truncated x stored for each row from the edge's top row down to the row before its bottom
// row; a flat edge is skipped. The two sides are walked together, one row of each at a time, so
// that the additions of one side need not wait for those of the other: in DOSBox, with the edges
// walked one after another and each row's ends widened as they come, facecube needs 5,800 fixed
// cycles and cullcube 4,300 to hold 70 frames a second; with this walk 4,500 and 3,500. Each row
// gets the two x that cross it, side a's as gauche and side b's as droite, whichever is smaller:
// the fill puts them in order. Side a follows the outline backwards from the top: on the faces a
// cube shows, which all turn the same way on the screen, it is the left side, and the fill finds
// their spans in order.
void parcourt_cotes(const _2D* l, std::int16_t nbcotes, std::int16_t haut, std::int16_t bas) {
    std::int16_t y = l[haut].y;
    std::int16_t fin = l[bas].y;
    miny = std::uint16_t(y);
    maxy = std::uint16_t(fin);
    std::int16_t ia = haut, ib = haut; // the upper ends of the edges in hand on each side
    _cote a = {0.0, 0.0, y}, b = {0.0, 0.0, y};
    do { // the bottom lies below the top: dessine_poly walks no polygon on one row
        while (a.bas == y) {
            std::int16_t j = precedent(ia, nbcotes);
            if (l[j].y > l[ia].y) prepare_cote(l[ia], l[j], a);
            ia = j;
        }
        while (b.bas == y) {
            std::int16_t j = suivant(ib, nbcotes);
            if (l[j].y > l[ib].y) prepare_cote(l[ib], l[j], b);
            ib = j;
        }
        std::int16_t jusque = a.bas < b.bas ? a.bas : b.bas;
        double xa = a.x, xb = b.x;
        for (; y < jusque; y++) {
            scanline[y].gauche = std::int32_t(xa);
            xa = xa + a.Xinc;
            scanline[y].droite = std::int32_t(xb);
            xb = xb + b.Xinc;
        }
        a.x = xa;
        b.x = xb;
    } while (y < fin);
}

// 4. The fill: every row from miny down to the row before maxy, from its left end (filled) up
// to its right end (not filled), one block fill a row. A row whose two ends came the other way
// round is put in order first. The row's byte is y·320 = (y << 8) + (y << 6). The frame's
// address is read once for the polygon: a byte stored could, for all the compiler knows, be the
// pointer itself. The rows and their ends lie in 0..320 here; counted without sign they make a
// row's address without a widening each time.
void remplit(std::uint8_t coul) {
    std::uint8_t* const image = virtuel;
    std::size_t fin = maxy;
    for (std::size_t y = miny; y < fin; y++) {
        std::size_t g = std::size_t(scanline[y].gauche), d = std::size_t(scanline[y].droite);
        std::uint8_t* rang = image + (y << 8) + (y << 6);
        if (d > g) {
            std::memset(rang + g, coul, d - g);
        } else if (g > d) {
            scanline[y].gauche = std::int32_t(d);
            scanline[y].droite = std::int32_t(g);
            std::memset(rang + d, coul, g - d);
        }
    }
}

} // namespace

void dessine_poly(_2D* listesommet, std::int16_t nbcotes, std::uint8_t coul) {
    reinitialise();
    // With no point, the only edge would join the first point to itself: nothing to fill.
    if (nbcotes < 1) return;
    std::int16_t haut, bas;
    if (!dans_bornes(listesommet, nbcotes) || !deux_cotes(listesommet, nbcotes, haut, bas))
        [[unlikely]] {
        poly_hors_cadre(listesommet, nbcotes, coul);
        return;
    }
    if (listesommet[bas].y == listesommet[haut].y) return; // every point on one row
    parcourt_cotes(listesommet, nbcotes, haut, bas);
    remplit(coul);
}

} // namespace cubes
